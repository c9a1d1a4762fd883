/*
 * Turns preset or sample-mapping JSON text into records: the text is first structure-scanned, then
 * the value goes to the matching reader.
 */
#include "data/presets/PresetText.h"

#include "data/ScannedJson.h"
#include "data/presets/PresetJson.h"

namespace vdr::presets
{
juce::var parsePresetJsonText (const juce::String& text)
{
    // Only the nesting depth is set here; every other scan option keeps its default.
    JsonScanOptions options;
    options.maxDepth = maxJsonScanDepth;
    return parseScannedJson (text, options);
}

juce::Result readPresetText (const juce::String& text, ProgramRecord& out)
{
    return readPreset (parsePresetJsonText (text), out);
}

juce::Result readSampleMappingText (const juce::String& text, SampleMapping& out)
{
    return readSampleMapping (parsePresetJsonText (text), out);
}
} // namespace vdr::presets
