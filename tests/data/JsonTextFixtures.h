#pragma once

// JSON texts for the readers' tests: values in their stored form, and documents nested deeply.

#include <juce_core/juce_core.h>

#include <string>

namespace vdr::test
{
/** A value as the writers store it: compact, floats with full precision. */
inline juce::String storedJsonText (const juce::var& value)
{
    return juce::JSON::toString (value, false, 15);
}

/** An object whose member holds arrays nested so that the document is `depth` levels deep. */
inline std::string jsonNestedLevels (int depth)
{
    return std::string ("{\"a\":") + std::string ((std::size_t) depth - 1, '[') + std::string ((std::size_t) depth - 1, ']') + "}";
}
} // namespace vdr::test
