#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vdr
{
/** The whole number a stored value holds, read as the framework's conversion of a value to an
    integer reads it: a double truncated toward zero, a boolean as 0 or 1, text by its leading
    white space, an optional sign and the digits that follow (none reads as 0). Unlike that
    conversion it never narrows: a value beyond the 64-bit range (an infinity, a long digit
    string) saturates at that range's end, so a caller can judge the real size, and no step has
    undefined behaviour. Nothing for NaN and for values that are neither numbers nor text
    (void, arrays, objects, binary data).
    Pure function; any thread. */
std::optional<juce::int64> storedWholeNumber (const juce::var& value) noexcept;
} // namespace vdr
