#include "data/presets/PresetText.h"

#include "data/JsonPreflight.h"
#include "data/presets/PresetJson.h"

namespace vdr::presets
{
namespace
{
/** The parsed text, or a void value when its structure is refused before parsing. */
juce::var parseScannedJson (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    JsonScanOptions options;
    options.maxDepth = maxJsonScanDepth;

    if (! scanJsonStructure (bytes, size, options).ok())
        return {};

    return juce::JSON::parse (text);
}
} // namespace

juce::Result readPresetText (const juce::String& text, ProgramRecord& out)
{
    return readPreset (parseScannedJson (text), out);
}

juce::Result readSampleMappingText (const juce::String& text, SampleMapping& out)
{
    return readSampleMapping (parseScannedJson (text), out);
}
} // namespace vdr::presets
