#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace vdr
{
/** True when every sample of the run is zero (of either sign). Any thread. */
inline bool isSilentRun (const float* samples, int numSamples) noexcept
{
    return std::all_of (samples, samples + std::max (numSamples, 0), [] (float x) { return x == 0.0f; });
}

/** True when the first numSamples of the first numChannels channels are all zero. */
inline bool isSilentRun (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        if (! isSilentRun (buffer.getReadPointer (ch), numSamples))
            return false;
    return true;
}

/** True when the whole buffer is zero. */
inline bool isSilentRun (const juce::AudioBuffer<float>& buffer) noexcept
{
    return isSilentRun (buffer, buffer.getNumChannels(), buffer.getNumSamples());
}
} // namespace vdr
