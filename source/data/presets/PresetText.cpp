#include "data/presets/PresetText.h"

#include "data/ScannedJson.h"
#include "data/presets/PresetJson.h"

namespace vdr::presets
{
namespace
{
/** The parsed text, or a void value when its structure is refused before parsing. */
juce::var parseScannedPresetJson (const juce::String& text)
{
    JsonScanOptions options;
    options.maxDepth = maxJsonScanDepth;
    return parseScannedJson (text, options);
}
} // namespace

juce::Result readPresetText (const juce::String& text, ProgramRecord& out)
{
    return readPreset (parseScannedPresetJson (text), out);
}

juce::Result readSampleMappingText (const juce::String& text, SampleMapping& out)
{
    return readSampleMapping (parseScannedPresetJson (text), out);
}
} // namespace vdr::presets
