#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::wmc
{
/** Strict readers of one member of a catalog object. Each returns true with the value in out, or
    false with its message (a fixed text followed directly by the member's key) in error, leaving
    out as it was. JSON integers of 2^31 and above arrive as 64-bit values and are read exactly.
    Pure functions; any thread. */

/** A required number (integer or double) that is finite and within [minimum, maximum]. */
bool getNumberProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                        double minimum, double maximum, double& out, juce::String& error);

/** A required whole number within [minimum, maximum]. A number in range with a fractional part
    fails with nonIntegralMessage when one is given, else "Catalog property must be an integer: "
    and the key. */
bool getIntegerProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                         std::int64_t minimum, std::int64_t maximum, std::int64_t& out, juce::String& error,
                         const char* nonIntegralMessage = nullptr);

/** getIntegerProperty for members stored as 32-bit integers. */
bool getIntegerProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                         int minimum, int maximum, int& out, juce::String& error);

/** A required number that is a finite 32-bit float within [minimum, maximum], the ends compared
    as floats. */
bool getFloatProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                       float minimum, float maximum, float& out, juce::String& error);

/** As the required readers, except that a missing or null member keeps inOut unchanged. */
bool getOptionalIntProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                             int minimum, int maximum, int& inOut, juce::String& error);
bool getOptionalFloatProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                               float minimum, float maximum, float& inOut, juce::String& error);

/** A string of 1 to maxUtf8Bytes UTF-8 bytes. */
bool getStringProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                        std::size_t maxUtf8Bytes, juce::String& out, juce::String& error);

bool getBoolProperty (const juce::DynamicObject& object, const juce::Identifier& key, bool& out, juce::String& error);

/** The member's array, or null with "Missing catalog array: " and the key. */
const juce::Array<juce::var>* getArrayProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                                                juce::String& error);

/** The member's object, or null with "Missing catalog object: " and the key. */
juce::DynamicObject* getObjectProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                                        juce::String& error);
} // namespace vdr::wmc
