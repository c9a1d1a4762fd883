/*
 * Implements the scoped counter by snapshotting this thread's hook counters and reporting
 * differences, so only calls made while the instance lives show up.
 */
#include "support/AllocationCounter.h"

#include "support/main/HookState.h"

namespace vdr::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : allocationsAtStart (hooks::threadAllocations()),
      locksAtStart (hooks::threadLocks()),
      wasCounting (hooks::setCounting (true))
{
}

// Restores the previous counting flag rather than switching counting off, so an enclosing counter
// keeps counting.
ScopedAllocationCounter::~ScopedAllocationCounter() noexcept { hooks::setCounting (wasCounting); }

std::int64_t ScopedAllocationCounter::allocations() const noexcept
{
    return hooks::threadAllocations() - allocationsAtStart;
}

std::int64_t ScopedAllocationCounter::locks() const noexcept { return hooks::threadLocks() - locksAtStart; }

bool ScopedAllocationCounter::lockingIsObserved() noexcept { return hooks::lockHookInstalled(); }
} // namespace vdr::test
