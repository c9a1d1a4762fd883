/*
 * Scans the UTF-8 bytes first, and passes the text to juce::JSON::parse only when the scan finds
 * no fault; a refused scan returns a void var without parsing.
 */
#include "data/ScannedJson.h"

namespace vdr
{
juce::var parseScannedJson (const void* data, std::size_t size, const JsonScanOptions& options)
{
    if (! scanJsonStructure (data, size, options).ok())
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
}

juce::var parseScannedJson (const juce::String& text, const JsonScanOptions& options)
{
    if (! scanJsonStructure (text.toRawUTF8(), text.getNumBytesAsUTF8(), options).ok())
        return {};

    return juce::JSON::parse (text);
}
} // namespace vdr
