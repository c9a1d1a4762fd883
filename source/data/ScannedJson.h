#pragma once

#include "data/JsonPreflight.h"

#include <juce_core/juce_core.h>

namespace vdr
{
/** Parses untrusted JSON only after scanJsonStructure has accepted it, so that the framework's
    recursive parser never sees text it could overflow on. Returns a void value when the scan
    refuses the bytes or the parser fails. Pure function of its inputs; safe on any thread. */
juce::var parseScannedJson (const void* data, std::size_t size, const JsonScanOptions& options);

/** The same for text already held as a string: its UTF-8 bytes are scanned, the string parsed. */
juce::var parseScannedJson (const juce::String& text, const JsonScanOptions& options);
} // namespace vdr
