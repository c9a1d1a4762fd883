/*
 * Holds the per-thread allocation and lock counts that the replaced allocation and locking
 * functions bump, plus the flag that switches counting on.
 */
#include "support/main/HookState.h"

namespace vdr::test::hooks
{
namespace detail
{
// thread_local keeps counts from other threads out of a test's measurement, and counting starts
// off.
thread_local std::int64_t allocations = 0;
thread_local std::int64_t locks = 0;
thread_local bool counting = false;
} // namespace detail

std::int64_t threadAllocations() noexcept { return detail::allocations; }
std::int64_t threadLocks() noexcept { return detail::locks; }

bool setCounting (bool shouldCount) noexcept
{
    // Returns the old flag so that a caller can put it back.
    const auto previous = detail::counting;
    detail::counting = shouldCount;
    return previous;
}

void noteAllocation() noexcept
{
    if (detail::counting)
        ++detail::allocations;
}

void noteLock() noexcept
{
    if (detail::counting)
        ++detail::locks;
}

// Reports false under ThreadSanitizer, detected by the GCC macro or by Clang's feature test.
bool lockHookInstalled() noexcept
{
#if defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
  #if __has_feature(thread_sanitizer)
    return false;
  #else
    return true;
  #endif
#else
    return true;
#endif
}
} // namespace vdr::test::hooks
