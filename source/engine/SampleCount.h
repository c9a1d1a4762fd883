#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vdr
{
/** Rounds to the nearest whole number, ties to even, saturating at the signed 32-bit range.

    Host-supplied times and rates can be NaN or infinite, and converting those (or anything out of
    range) to an integer directly is undefined behaviour: NaN gives 0, infinities saturate.
*/
inline std::int32_t roundHalfEvenToInt32 (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    const auto rounded = std::nearbyint (value); // default rounding mode: nearest, ties to even
    if (rounded >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t> (rounded);
}

/** Samples in a segment of `milliseconds` at `sampleRate`: max(1, round(float(rate) x max(ms, 0) x 0.001)),
    formed in single precision from left to right and rounded with ties to even. A NaN time counts as 0.
*/
inline std::int32_t segmentSamplesForMs (double sampleRate, float milliseconds) noexcept
{
    const auto time = milliseconds > 0.0f ? milliseconds : 0.0f; // NaN fails the comparison
    const auto product = static_cast<float> (sampleRate) * time * 0.001f;
    const auto samples = roundHalfEvenToInt32 (product);
    return samples > 1 ? samples : 1;
}
} // namespace vdr
