#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::project
{
/** Strict readers of catalog members. Each judges one member of `object`; on success it writes
    the value and returns true, on failure it leaves the value alone, sets `error` to a message
    made of the key followed by a fixed text, and returns false. A missing member fails like a
    value of the wrong type; booleans are never numbers. Pure; any thread. */

/** A string; unless allowEmpty, its trimmed form must not be empty. Its untrimmed UTF-8 length
    is limited to maxBytes either way. The untrimmed text is stored. */
bool getString (const juce::DynamicObject& object, const juce::Identifier& key, std::uint64_t maxBytes,
                juce::String& value, bool allowEmpty, juce::Result& error);

/** A finite number (32- or 64-bit integer or double) within [minimum, maximum]. */
bool getNumber (const juce::DynamicObject& object, const juce::Identifier& key, double minimum, double maximum,
                double& value, juce::Result& error);

/** A whole number within [minimum, maximum]; a fractional value is out of its integer range. */
bool getInteger (const juce::DynamicObject& object, const juce::Identifier& key, std::int64_t minimum,
                 std::int64_t maximum, std::int64_t& value, juce::Result& error);

/** The member's array, or null with `error` set when the member is not an array. */
const juce::Array<juce::var>* getArray (const juce::DynamicObject& object, const juce::Identifier& key,
                                        juce::Result& error);

/** Not empty after trimming and at most 256 UTF-8 bytes. */
bool isStableId (const juce::String& id);

/** UTF-8 length of a text, the unit of every text limit of the project format. */
std::uint64_t utf8Bytes (const juce::String& text);

/** Not empty after trimming and at most maxBytes UTF-8 bytes (of the untrimmed text). */
bool isBoundedNonEmpty (const juce::String& text, std::uint64_t maxBytes);
} // namespace vdr::project
