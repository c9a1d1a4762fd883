#pragma once

#include "data/presets/PresetJson.h"
#include "data/project/SampleGroups.h"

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

/** Whether a program selection after a restore keeps the restored state's preset text (and its
    mapping text, if any): only when there is one and the program plays the mapping the state
    restored. Otherwise it saves the program's own text, which holds the program's mapping. */
inline bool keepsRestoredPresetText (const juce::String& restoredPresetJson, const SampleMapping& restoredMapping,
                                     const SampleMapping& programMapping)
{
    return restoredPresetJson.isNotEmpty() && sampleMappingEquals (programMapping, restoredMapping);
}
} // namespace vdr
