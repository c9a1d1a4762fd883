#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

namespace vdr
{
/** Positions, in the speaker stage's response list, of the standard responses
    {near X, far X, near B, far B}; an entry below 1 means that response is missing.
    Called on the message thread. */
using SpeakerPairProvider = std::function<std::array<int, 4>()>;

/** When both speaker indices are 0 (nothing chosen yet), selects the default pair: X when both
    of its responses exist, else B when both of its responses exist. Each index is written in its
    own change gesture, near first. Message thread only. */
void syncSpeakerPairDefaults (juce::AudioProcessorValueTreeState& state, const SpeakerPairProvider& provider);

/** Selects the responses at nearPosition and farPosition, each index in its own change gesture,
    near first. Writes nothing and returns false when either position is below 1 (that response
    is missing). Message thread only. */
bool writeSpeakerPair (juce::RangedAudioParameter& nearParameter, juce::RangedAudioParameter& farParameter,
                       int nearPosition, int farPosition);
} // namespace vdr
