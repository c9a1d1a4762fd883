/*
 * Converts the master gain parameter from decibels to linear gain and applies it to a block, first
 * following the smoother's ramp and then multiplying by the constant target.
 */
#include "core/MasterGain.h"

#include <cmath>

namespace vdr
{
float masterGainFromDecibels (float decibels) noexcept
{
    // The comparison is false for NaN, so NaN also gives silence.
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

int masterGainRampSteps (double sampleRate) noexcept
{
    const double steps = std::floor (sampleRate * 0.02);

    // The negated test also catches NaN: a negative or NaN rate gives no ramp, while 48000 Hz
    // gives 960 steps.
    if (! (steps >= 0.0))
        return 0;
    if (steps > 1.0e9)
        return 1000000000;
    return static_cast<int> (steps);
}

void applyMasterGain (juce::SmoothedValue<float>& gain, float targetDecibels, juce::AudioBuffer<float>& buffer) noexcept
{
    gain.setTargetValue (masterGainFromDecibels (targetDecibels));

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    int sample = 0;

    for (; sample < numSamples && gain.isSmoothing(); ++sample)
    {
        const float value = gain.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[sample] *= value;
    }

    // Past the ramp the gain is constant: one vector multiply per channel.
    const float steady = gain.getTargetValue();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        // A steady gain of exactly 1 leaves the samples as they are and skips the multiply.
        if (sample < numSamples && steady != 1.0f)
            juce::FloatVectorOperations::multiply (samples + sample, steady, numSamples - sample);
    }
}
} // namespace vdr
