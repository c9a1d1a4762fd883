#pragma once

#include "data/presets/PresetJson.h"

#include <juce_core/juce_core.h>

namespace vdr
{
/** The preset as the processor keeps and saves it: written on several lines with at most 15
    decimal places. */
inline juce::String presetJsonText (const ProgramRecord& record)
{
    return juce::JSON::toString (presets::writePreset (record), false, 15);
}

/** A sample mapping as a saved state stores it beside a preset that does not hold it: on one line
    with at most 15 decimal places (the numbers as the preset text writes them). */
inline juce::String sampleMappingJsonText (const SampleMapping& mapping)
{
    return juce::JSON::toString (presets::writeSampleMapping (mapping), true, 15);
}

/** The sample-mapping text a save stores beside a preset text: `describedForm` (the text that
    already gives `described`, empty when the preset text or the bank id gives it) when `mapping`
    reads back as `described` would, else the mapping's own text. Two mappings read back the
    same when their texts are equal: the texts carry every field the reader takes. */
inline juce::String savedMappingJsonText (const SampleMapping& mapping, const SampleMapping& described,
                                          const juce::String& describedForm)
{
    auto own = sampleMappingJsonText (mapping);
    return own == sampleMappingJsonText (described) ? describedForm : own;
}
} // namespace vdr
