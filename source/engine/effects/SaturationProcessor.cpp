#include "engine/effects/SaturationProcessor.h"

#include "engine/effects/EffectTiming.h"
#include "engine/effects/FastTanh.h"
#include "engine/effects/SilentRun.h"
#include "engine/voice/WideClones.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vdr
{
namespace
{
/** The samples of one channel through the curve with settings that hold for the whole run. */
VDR_WIDE_EXACT_CLONES
void saturateSteady (float* samples, int numSamples, float drive, float normalise, float mix, float output) noexcept
{
    const auto dry = 1.0f - mix;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        samples[i] = (fastTanh (x * drive) * normalise * mix + x * dry) * output;
    }
}

/** The same with a value of each setting per sample. */
VDR_WIDE_EXACT_CLONES
void saturateRamped (float* samples, int numSamples, const float* drive, const float* normalise, const float* mix,
                     const float* output) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        samples[i] = (fastTanh (x * drive[i]) * normalise[i] * mix[i] + x * (1.0f - mix[i])) * output[i];
    }
}
} // namespace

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
    // The ramps land on the neutral settings whatever the rest would have stepped.
    rest.clear();
    driveGain.setCurrentAndTargetValue (1.0f);
    mix.setCurrentAndTargetValue (0.0f);
    outputGain.setCurrentAndTargetValue (1.0f);
    normaliseFor (1.0f);
}

void SaturationProcessor::startWith (float driveDb, float mixAmount, float outputDb) noexcept
{
    reset();
    setTargets (driveDb, mixAmount, outputDb);

    for (auto* ramp : { &driveGain, &mix, &outputGain })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    normaliseFor (driveGain.getTargetValue());
}

void SaturationProcessor::setTargets (float driveDb, float mixAmount, float outputDb) noexcept
{
    // Settings seldom change: the powers are paid once per change, not once per block.
    if (driveDb != targetDriveDb)
    {
        targetDriveDb = driveDb;
        targetDriveGain = std::pow (10.0f, std::clamp (driveDb, 0.0f, 30.0f) * 0.05f);
    }

    if (outputDb != targetOutputDb)
    {
        targetOutputDb = outputDb;
        targetOutputGain = std::pow (10.0f, std::clamp (outputDb, -24.0f, 6.0f) * 0.05f);
    }

    driveGain.setTargetValue (targetDriveGain);
    mix.setTargetValue (std::clamp (mixAmount, 0.0f, 1.0f));
    outputGain.setTargetValue (targetOutputGain);
}

float SaturationProcessor::normaliseFor (float drive) noexcept
{
    // Settings seldom change: the division and the library's tangent are paid once per change.
    if (drive != normalisedDrive)
    {
        normalisedDrive = drive;
        normalise = 1.0f / std::tanh (drive);
    }
    return normalise;
}

void SaturationProcessor::advanceSilently (int numSamples, float driveDb, float mixAmount, float outputDb) noexcept
{
    catchUpRest();
    setTargets (driveDb, mixAmount, outputDb);
    rest.allow (true);

    if (numSamples <= 0)
        return;

    for (auto* ramp : { &driveGain, &mix, &outputGain })
        stepRampOver (*ramp, numSamples);
}

bool SaturationProcessor::restFor (int numSamples) noexcept
{
    return rest.count (numSamples);
}

void SaturationProcessor::catchUpRest() noexcept
{
    // Ramps toward unchanged targets take the same steps in one pass as in many; once they stand
    // still the rest of the count costs nothing.
    rest.passOver ([this] (int n)
                   {
                       for (auto* ramp : { &driveGain, &mix, &outputGain })
                           stepRampOver (*ramp, n);
                   });
}

void SaturationProcessor::process (juce::AudioBuffer<float>& buffer, float driveDb, float mixAmount, float outputDb) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    catchUpRest();
    rest.allow (false);

    // The curve passes zero through as zero (of either sign): silence only moves the ramps on.
    if (isSilentRun (buffer))
    {
        advanceSilently (numSamples, driveDb, mixAmount, outputDb);
        return;
    }

    setTargets (driveDb, mixAmount, outputDb);
    auto* const* channelData = buffer.getArrayOfWritePointers();

    if (! driveGain.isSmoothing() && ! mix.isSmoothing() && ! outputGain.isSmoothing())
    {
        const auto g = driveGain.getTargetValue();
        const auto n = normaliseFor (g);

        for (int ch = 0; ch < numChannels; ++ch)
            saturateSteady (channelData[ch], numSamples, g, n, mix.getTargetValue(), outputGain.getTargetValue());

        return;
    }

    // One step of each ramp per frame, shared by every channel: stepping per channel would halve
    // the ramp time. The ramps are written out a run at a time and then applied channel by channel.
    constexpr int run = 64;
    std::array<float, run> g {}, n {}, m {}, o {};

    for (int start = 0; start < numSamples; start += run)
    {
        const auto length = std::min (run, numSamples - start);

        for (int i = 0; i < length; ++i)
        {
            g[(size_t) i] = driveGain.getNextValue();
            m[(size_t) i] = mix.getNextValue();
            o[(size_t) i] = outputGain.getNextValue();
            n[(size_t) i] = normaliseFor (g[(size_t) i]);
        }

        for (int ch = 0; ch < numChannels; ++ch)
            saturateRamped (channelData[ch] + start, length, g.data(), n.data(), m.data(), o.data());
    }
}
} // namespace vdr
