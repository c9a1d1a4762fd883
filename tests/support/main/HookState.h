#pragma once

#include <cstdint>

// Per-thread counters shared by the replaced allocation and lock functions and the counter class.
namespace vdr::test::hooks
{
std::int64_t threadAllocations() noexcept;
std::int64_t threadLocks() noexcept;
bool setCounting (bool shouldCount) noexcept; // returns the previous setting
bool lockHookInstalled() noexcept;
} // namespace vdr::test::hooks
