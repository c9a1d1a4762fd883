#pragma once

// Header-only random playing of the real processor, as a restless host and player would: random
// values for every parameter and random notes with the sustain pedal. Shared with the benchmarks
// and the block cost tool.

#include "core/PluginProcessor.h"

#include <algorithm>
#include <random>
#include <vector>

namespace vdr::test
{
/** The processor's own parameters that take a value from the host. */
inline std::vector<juce::RangedAudioParameter*> rangedParameters (VelnoraDravoKeysAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            list.push_back (ranged);
    return list;
}

/** A random normalised value for each parameter of the list, as (index, value) pairs; the
    parameter with the id `keep`, if any, is left out. */
inline std::vector<std::pair<int, float>> randomValues (const std::vector<juce::RangedAudioParameter*>& list,
                                                        std::mt19937& random, const juce::String& keep = {})
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < (int) list.size(); ++i)
        if (keep.isEmpty() || list[(size_t) i]->getParameterID() != keep)
            values.push_back ({ i, unit (random) });
    return values;
}

/** A player striking and releasing random notes on channel 1, at most `maximumHeld` at once, one
    event every `shortestGap` to `longestGap` samples, and pressing or lifting the sustain pedal
    now and then in place of a note. */
class RandomNotes
{
public:
    RandomNotes (int maximumHeld, int shortestGap, int longestGap) noexcept
        : maximumHeld (maximumHeld), shortestGap (shortestGap), longestGap (longestGap)
    {
    }

    /** Adds the events that fall into the next `numSamples` samples. */
    void addEvents (juce::MidiBuffer& events, int numSamples, std::mt19937& random)
    {
        std::uniform_int_distribution<int> gap (shortestGap, longestGap), note (21, 108), velocity (1, 127), choice (0, 15);
        for (; untilEvent < numSamples; untilEvent += gap (random))
        {
            const int at = std::max (untilEvent, 0);
            const int pick = choice (random);
            if (pick == 0)
            {
                pedalDown = ! pedalDown;
                events.addEvent (juce::MidiMessage::controllerEvent (1, 64, pedalDown ? 127 : 0), at);
            }
            else if (! held.empty() && ((int) held.size() >= maximumHeld || pick < 8))
            {
                const auto which = (size_t) (choice (random) % (int) held.size());
                events.addEvent (juce::MidiMessage::noteOff (1, held[which]), at);
                held.erase (held.begin() + (std::ptrdiff_t) which);
            }
            else
            {
                const int struck = note (random);
                if (std::find (held.begin(), held.end(), struck) == held.end())
                    held.push_back (struck);
                events.addEvent (juce::MidiMessage::noteOn (1, struck, (juce::uint8) velocity (random)), at);
            }
        }
        untilEvent -= numSamples;
    }

private:
    int maximumHeld, shortestGap, longestGap;
    int untilEvent = 0;
    bool pedalDown = false;
    std::vector<int> held;
};
} // namespace vdr::test
