#pragma once

#include <cstddef>
#include <cstdint>

namespace vdr::test
{
/** Counts heap allocations and mutex locks made by the current thread while an instance is alive.

    The counting hooks are the replaced global operator new family and pthread_mutex_lock of the
    test program (support/main/AllocationHooks.cpp). Under ThreadSanitizer the lock hook is off,
    because the sanitizer owns those symbols; lockingIsObserved() tells a test whether locks count.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    std::int64_t allocations() const noexcept;
    std::int64_t locks() const noexcept;

    static bool lockingIsObserved() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::int64_t allocationsAtStart;
    std::int64_t locksAtStart;
    bool wasCounting;
};
} // namespace vdr::test
