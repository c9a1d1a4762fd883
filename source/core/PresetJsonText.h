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
} // namespace vdr
