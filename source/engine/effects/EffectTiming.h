#pragma once

#include <cmath>
#include <limits>

namespace vdr
{
/** Steps of a 20 ms linear ramp: the sample count is floored, as the framework's smoothed values
    do it. A rate that is not a finite positive number gives no ramp at all, because converting a
    NaN or an infinity to an integer is undefined. */
inline int twentyMillisecondRampSteps (double sampleRate) noexcept
{
    const auto steps = std::floor (sampleRate * 0.02);

    if (! (steps >= 0.0))
        return 0;

    if (steps >= static_cast<double> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();

    return static_cast<int> (steps);
}

/** Samples of a 20 ms cross-fade: the single-precision product rounded to the nearest whole
    number with ties to even, and never below one sample. */
inline int twentyMillisecondCrossfadeSamples (double sampleRate) noexcept
{
    const auto samples = std::nearbyint (static_cast<float> (sampleRate) * 0.02f);

    if (! (samples >= 1.0f))
        return 1;

    if (samples >= static_cast<float> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();

    return static_cast<int> (samples);
}

/** Moves a ramp on by numSamples steps exactly as stepping it sample by sample would: the
    framework's skip() jumps with one multiplication, which rounds differently, so that a stage
    passing silence over would come out of it with a ramp a rounding away from a stage that ran.
    Costs a step per sample only while the ramp moves. */
template <typename Ramp>
void stepRampOver (Ramp& ramp, int numSamples) noexcept
{
    for (int i = 0; i < numSamples && ramp.isSmoothing(); ++i)
        ramp.getNextValue();
}
} // namespace vdr
