#pragma once

#include <cstdint>

namespace vdr::samplecount
{
/** max(1, round(float(rate) x ms x 0.001)): the product in single precision, ties to even (so
    5 ms at 44.1 kHz is 221 samples). A time that is not a number gives 1. */
std::int32_t fromMilliseconds (double sampleRate, float milliseconds) noexcept;

/** round(clamp(ms, 0, 20000) x rate x 0.001) in double precision, halves away from zero.
    A delay that is not a number gives 0. */
std::uint64_t triggerDelay (float milliseconds, double sampleRate) noexcept;
} // namespace vdr::samplecount
