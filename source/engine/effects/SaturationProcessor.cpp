#include "engine/effects/SaturationProcessor.h"

#include "engine/effects/EffectTiming.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
void SaturationProcessor::prepare (double sampleRate) noexcept
{
    rampSteps = twentyMillisecondRampSteps (sampleRate);
    driveGain.reset (rampSteps);
    mix.reset (rampSteps);
    outputGain.reset (rampSteps);
    reset();
}

void SaturationProcessor::reset() noexcept
{
    driveGain.setCurrentAndTargetValue (1.0f);
    mix.setCurrentAndTargetValue (0.0f);
    outputGain.setCurrentAndTargetValue (1.0f);
}

void SaturationProcessor::setTargets (float driveDb, float mixAmount, float outputDb) noexcept
{
    driveGain.setTargetValue (std::pow (10.0f, std::clamp (driveDb, 0.0f, 30.0f) * 0.05f));
    mix.setTargetValue (std::clamp (mixAmount, 0.0f, 1.0f));
    outputGain.setTargetValue (std::pow (10.0f, std::clamp (outputDb, -24.0f, 6.0f) * 0.05f));
}

void SaturationProcessor::advanceSilently (int numSamples, float driveDb, float mixAmount, float outputDb) noexcept
{
    setTargets (driveDb, mixAmount, outputDb);

    if (numSamples <= 0)
        return;

    driveGain.skip (numSamples);
    mix.skip (numSamples);
    outputGain.skip (numSamples);
}

void SaturationProcessor::process (juce::AudioBuffer<float>& buffer, float driveDb, float mixAmount, float outputDb) noexcept
{
    setTargets (driveDb, mixAmount, outputDb);

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    auto* const* channelData = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        // One step of each ramp per frame: stepping per channel would halve the ramp time.
        const auto g = driveGain.getNextValue();
        const auto m = mix.getNextValue();
        const auto o = outputGain.getNextValue();
        const auto normalise = 1.0f / std::tanh (g);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = channelData[ch][i];
            channelData[ch][i] = (std::tanh (x * g) * normalise * m + x * (1.0f - m)) * o;
        }
    }
}
} // namespace vdr
