#pragma once

#include "parameters/ParameterSnapshot.h"

#include <juce_core/juce_core.h>

namespace vdr::wmc
{
/** The strict reader of a bank's "tone": member by member in layout order, required members
    must be present, every present member must have its JSON type and lie in range, and the
    finished tone must pass checkParameterSnapshot. Absent optional members keep the value that
    target holds when the read starts. On failure target is left as it was. Pure; any thread. */
juce::Result readToneObject (const juce::DynamicObject& tone, ParameterSnapshot& target);

/** The bank's "tone": all 66 members in layout order, with reducerSampleRateHz rounded to a
    whole number. */
juce::var writeToneObject (const ParameterSnapshot& tone);
} // namespace vdr::wmc

namespace vdr::presets
{
/** The lenient reader of a preset's "audio": a missing or null member keeps target's value, and
    nothing is range-checked (the preset validation does that afterwards). Integers that are not
    representable become the smallest or largest 32-bit integer so that the validation rejects
    them. Pure; any thread. */
void readAudioObject (const juce::DynamicObject& audio, ParameterSnapshot& target);

/** A preset's "audio": all 66 members in layout order, every value as it stands. */
juce::var writeAudioObject (const ParameterSnapshot& tone);
} // namespace vdr::presets
