#pragma once

#include "data/presets/ProgramRecord.h"

#include <juce_core/juce_core.h>

namespace vdr::presets
{
/** Preset or sample-mapping JSON text parsed only after its structure scan (bounded nesting, an
    object at the root); a void value when the text is not such JSON. Pure; any thread. */
juce::var parsePresetJsonText (const juce::String& text);

/** Reads preset JSON text, such as the active preset kept in a saved host state. The text is
    scanned for its structure (bounded nesting, an object at the root) before the framework's
    recursive parser sees it; text that fails the scan or does not parse is an invalid preset
    like any other ("Preset JSON root must be an object"). `out` is replaced only on success. */
juce::Result readPresetText (const juce::String& text, ProgramRecord& out);

/** The same for sample-mapping JSON text; a failed scan or parse gives
    "Sample mapping JSON must be an object". */
juce::Result readSampleMappingText (const juce::String& text, SampleMapping& out);
} // namespace vdr::presets
