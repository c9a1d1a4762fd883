#include "engine/effects/ReverbProcessor.h"

#include "engine/effects/SilentRun.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : fallback;
}

bool sameSettings (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel && a.dryLevel == b.dryLevel
           && a.width == b.width && a.freezeMode == b.freezeMode;
}
juce::Reverb::Parameters parametersFor (float mix, float roomSize, float damping, float width, bool freeze) noexcept
{
    const auto amount = finiteOr (mix, 0.0f);

    juce::Reverb::Parameters parameters;
    parameters.roomSize = finiteOr (roomSize, 0.5f);
    parameters.damping = finiteOr (damping, 0.5f);
    parameters.width = finiteOr (width, 1.0f);
    parameters.freezeMode = freeze ? 1.0f : 0.0f;
    parameters.wetLevel = amount / 3.0f;
    parameters.dryLevel = (1.0f - amount) / 2.0f;
    return parameters;
}
} // namespace

bool ReverbProcessor::passesSilenceOver (float mix, float roomSize, float damping, float width, bool freeze) const noexcept
{
    return holdsOnlySilence && settlingSamples == 0 && sameSettings (parametersFor (mix, roomSize, damping, width, freeze), lastParameters);
}

void ReverbProcessor::prepare (double sampleRate)
{
    juce::Reverb::Parameters neutral;
    neutral.roomSize = 0.5f;
    neutral.damping = 0.5f;
    neutral.wetLevel = 0.0f;
    neutral.dryLevel = 0.5f;
    neutral.width = 1.0f;
    neutral.freezeMode = 0.0f;

    // Parameters first: setting the rate afterwards snaps the gain ramps to them.
    reverb.setParameters (neutral);
    reverb.setSampleRate (std::max (sampleRate, 1.0));
    preparedRate = std::max (sampleRate, 1.0);
    lastParameters = neutral;
    settlingSamples = 0;
    reset();
}

void ReverbProcessor::process (juce::AudioBuffer<float>& buffer,
                               float mix,
                               float roomSize,
                               float damping,
                               float width,
                               bool freeze) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    const auto parameters = parametersFor (mix, roomSize, damping, width, freeze);
    // The framework's reverb moves to new settings over 10 ms: a change keeps it running at least
    // that long, so that a pause never leaves a ramp behind.
    if (! sameSettings (parameters, lastParameters))
    {
        lastParameters = parameters;
        settlingSamples = static_cast<int> (std::ceil (0.01 * preparedRate)) + 1;
    }

    reverb.setParameters (parameters);

    // Delay lines that hold only zeros, fed zeros with settings at rest, give zeros: the silent
    // block stays as it is.
    const auto silent = isSilentRun (buffer);
    if (holdsOnlySilence && silent && settlingSamples == 0)
        return;

    holdsOnlySilence = holdsOnlySilence && silent;
    settlingSamples = std::max (0, settlingSamples - numSamples);

    if (numChannels >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else
        reverb.processMono (buffer.getWritePointer (0), numSamples);
}

void ReverbProcessor::reset() noexcept
{
    reverb.reset();
    holdsOnlySilence = true;
}

double ReverbProcessor::tailSeconds (float roomSize, bool freeze) noexcept
{
    if (freeze)
        return 120.0;

    const auto room = std::isfinite (roomSize) ? std::clamp (static_cast<double> (roomSize), 0.0, 1.0) : 0.5;
    return 0.5 + 19.5 * room;
}
} // namespace vdr
