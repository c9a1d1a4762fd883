#pragma once

#include "data/presets/ProgramRecord.h"

#include <juce_core/juce_core.h>

namespace vdr::presets
{
/** Reads a preset object leniently and then validates it; `out` is replaced only when both
    succeed. Pure; any thread (the message thread in practice). */
juce::Result readPreset (const juce::var& json, ProgramRecord& out);

/** Writes the preset object with its members in their fixed order. */
juce::var writePreset (const ProgramRecord& record);

/** The checks every record passes before it is used: schema, ids, mapping, tone ranges. */
juce::Result validatePreset (const ProgramRecord& record);
} // namespace vdr::presets
