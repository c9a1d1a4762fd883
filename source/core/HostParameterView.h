#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** What a host reads of each parameter around a save and a restore: the same normalised value,
    bit for bit, and so the same value text.

    A continuous parameter holds its value in its own range, converted from the normalised value
    the host wrote. The parameter state keeps (and saves) that value converted to normalised and
    back once more, and a plain restore converts it twice again; neither trip is exact in single
    precision, so every save and restore would move the value by an ulp or two, and its text in
    the seventh digit. The saved state therefore records the value each parameter holds, and a
    restore installs exactly that value. Message thread (a host's save or restore). */

/** Writes into a copy of the parameter state the value each continuous parameter holds. The
    others (switches, choices, whole numbers) hold their legal values and are left as copied. */
void recordHeldValues (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& parameterCopy);

/** After `replaceState`: brings every parameter to hold exactly the value in a copy of the tree
    made before the replacement (the parameter state adopts the tree it is given and writes its
    own converted values into it), notifying the host where anything changes.

    The framework's replacement writes a parameter only when its value in its own range differs
    from the tree's, and then through the inexact conversion. An on/off switch also keeps whatever
    normalised value the host wrote (0.3 reads as "off"), so a switch left at 0.3 and a tree that
    says 0 count as equal: the host would keep showing a value the state does not hold. */
void installSavedValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& replacedTree);

/** A normalised value that makes the parameter hold exactly `value`: its plain normalised form
    when that converts back exactly, otherwise the nearest one that does (searched around the plain
    form, then by bisection), or the plain form for a value the parameter cannot hold. Pure. */
float normalisedValueHolding (const juce::RangedAudioParameter& parameter, float value) noexcept;
} // namespace vdr
