#pragma once

#include <juce_core/juce_core.h>

namespace vdr::presets
{
/** Forgiving readers for members of stored preset and sample-mapping objects.

    A member that is missing or null gives the fallback. Values are never range-checked here:
    anything that cannot be represented is pushed to a value that the later validation rejects,
    so a damaged file fails validation instead of silently turning into a plausible sound.
    Pure functions; any thread.
*/

/** A whole number in the signed 32-bit range as it is; any other value (fractions, values out
    of range, infinities) gives the smallest 32-bit integer when negative and the largest
    otherwise; not-a-number gives the largest. */
int getIntOr (const juce::DynamicObject& object, const juce::Identifier& key, int fallback);

/** The member converted to a number and stored as a 32-bit float. Magnitudes beyond the float
    range become infinities (never an undefined conversion), so validation rejects them. */
float getFloatOr (const juce::DynamicObject& object, const juce::Identifier& key, float fallback);

/** The member converted to a boolean with juce::var's own conversion. */
bool getBoolOr (const juce::DynamicObject& object, const juce::Identifier& key, bool fallback);

/** Missing or null gives an empty text; any other value is converted to text. */
juce::String getTextOr (const juce::DynamicObject& object, const juce::Identifier& key);

/** True when a member read from JSON counts as absent: missing, null or undefined. */
bool isAbsent (const juce::var& value) noexcept;

/** The lenient integer rule applied to a value that is already known to be present. */
int toLenientInt (const juce::var& value) noexcept;

/** The lenient float rule applied to a value that is already known to be present. */
float toLenientFloat (const juce::var& value) noexcept;
} // namespace vdr::presets
