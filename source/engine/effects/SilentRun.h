#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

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

/** How many samples from `offset` on, at most numSamples, are zero in each of the first
    numChannels channels. */
inline int leadingSilence (const juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples) noexcept
{
    auto silent = std::max (numSamples, 0);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch, offset);
        silent = (int) (std::find_if (samples, samples + silent, [] (float x) { return x != 0.0f; }) - samples);
    }
    return silent;
}

/** How many of the last samples before offset + numSamples, at most numSamples, are zero in each
    of the first numChannels channels. */
inline int trailingSilence (const juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples) noexcept
{
    auto silent = std::max (numSamples, 0);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* end = buffer.getReadPointer (ch, offset) + std::max (numSamples, 0);
        silent = (int) (std::find_if (std::make_reverse_iterator (end), std::make_reverse_iterator (end - silent),
                                      [] (float x) { return x != 0.0f; })
                        - std::make_reverse_iterator (end));
    }
    return silent;
}

/** True when the whole buffer is zero. */
inline bool isSilentRun (const juce::AudioBuffer<float>& buffer) noexcept
{
    return isSilentRun (buffer, buffer.getNumChannels(), buffer.getNumSamples());
}

/** Silence a resting stage was given but has not passed over yet: counted in constant time while
    the stage allows it, and handed back in one go when the stage next runs. Audio thread only;
    plain values. */
class CountedRest
{
public:
    /** Counts the silence when the stage allows it; false (counting nothing) otherwise. */
    bool count (int numSamples) noexcept
    {
        if (! allowed)
            return false;

        samples += std::max (numSamples, 0);
        return true;
    }

    bool isAllowed() const noexcept { return allowed; }
    void allow (bool shouldAllow) noexcept { allowed = shouldAllow; }

    /** Calls pass (n) over the whole count, in pieces an int holds, and starts counting afresh. */
    template <typename Pass>
    void passOver (Pass&& pass) noexcept
    {
        while (samples > 0)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (samples, std::int64_t { 1 } << 30));
            pass (n);
            samples -= n;
        }
    }

    /** Forgets the count and stops counting: the stage was reset. */
    void clear() noexcept
    {
        samples = 0;
        allowed = false;
    }

private:
    std::int64_t samples = 0;
    bool allowed = false;
};
} // namespace vdr
