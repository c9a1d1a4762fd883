#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** Brings what the host reads of each parameter in line with a parameter tree that has just
    replaced the parameter state.

    The framework's tree replacement writes a parameter only when its value in its own range
    differs from the tree's. An on/off switch keeps whatever normalised value the host wrote
    (0.3 reads as "off"), so a switch the host left at 0.3 and a tree that says 0 count as equal:
    the switch stays at 0.3 and the host keeps showing and recording a value the state does not
    hold. Every parameter whose normalised value differs from the normalised form of the tree's
    value is therefore set to it, notifying the host.

    Message thread, after `replaceState` with the same tree. The audio thread sees the values through
    the parameters' atomics as it does for any host write. */
void notifyHostOfReplacedValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& replacedTree);
} // namespace vdr
