#pragma once

#include <cstdint>

namespace vdr
{
/** Moves x on by up to n additions of d > 0, each rounded as `x += d` rounds it, and stops after
    the first addition whose result reaches limit. Returns the number of additions made.

    Within one binade of x the rounded sum moves x by the same whole number of units in the last
    place every time, so a run of additions that stays inside a binade and below limit is taken
    in one multiplication; the additions that cross a binade or come near limit are made one by
    one. The result is bit for bit that of the additions made one at a time.

    Any thread; never allocates, locks or throws. */
std::int64_t addRepeatedly (double& x, double d, std::int64_t n, double limit) noexcept;
} // namespace vdr
