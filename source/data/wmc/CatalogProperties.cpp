/*
 * Typed readers for catalog JSON members. Each one checks presence, JSON type and an inclusive
 * range, and writes its output only on success. On failure it puts a message naming the key into
 * error and returns false. Integers accept JSON integers or whole-valued doubles, and floats are
 * read as doubles and then narrowed with a guard. The optional readers treat an absent key as
 * success and leave the value as it was.
 */
#include "data/wmc/CatalogProperties.h"

#include <cmath>
#include <limits>

namespace vdr::wmc
{
namespace
{
bool isNumber (const juce::var& v) noexcept
{
    // Booleans and strings count as non-numbers here, even though var can convert them.
    return v.isInt() || v.isInt64() || v.isDouble();
}

bool failWith (juce::String& error, const char* text, const juce::Identifier& key)
{
    // Each message ends with the key, for example "Missing numeric catalog property: frameCount".
    error = juce::String (text) + key.toString();
    return false;
}

bool missingNumber (juce::String& error, const juce::Identifier& key)
{
    return failWith (error, "Missing numeric catalog property: ", key);
}

bool invalidNumber (juce::String& error, const juce::Identifier& key)
{
    return failWith (error, "Invalid numeric catalog property: ", key);
}

/** Numbers that JSON stores as doubles beyond the float range must not be narrowed: that
    conversion is undefined, not infinite. */
bool toFiniteFloat (double value, float& out) noexcept
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    if (! std::isfinite (value) || value > largest || value < -largest)
        return false;

    out = (float) value;
    return std::isfinite (out);
}
} // namespace

bool getNumberProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                        double minimum, double maximum, double& out, juce::String& error)
{
    // Checking presence first separates a missing member from one that is present but invalid.
    if (! object.hasProperty (key))
        return missingNumber (error, key);

    const auto& v = object.getProperty (key);
    if (! isNumber (v))
        return invalidNumber (error, key);

    const auto value = (double) v;
    // NaN would pass both range comparisons, because every comparison with NaN is false; isfinite
    // rejects it.
    if (! std::isfinite (value) || value < minimum || value > maximum)
        return invalidNumber (error, key);

    out = value;
    return true;
}

bool getIntegerProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                         std::int64_t minimum, std::int64_t maximum, std::int64_t& out, juce::String& error,
                         const char* nonIntegralMessage)
{
    if (! object.hasProperty (key))
        return missingNumber (error, key);

    const auto& v = object.getProperty (key);

    // Integer vars are range-checked in int64 directly, so large values stay exact and never pass
    // through double.
    if (v.isInt() || v.isInt64())
    {
        const auto whole = (juce::int64) v;
        if (whole < minimum || whole > maximum)
            return invalidNumber (error, key);

        out = whole;
        return true;
    }

    if (! v.isDouble())
        return invalidNumber (error, key);

    const auto value = (double) v;
    if (! std::isfinite (value) || value < (double) minimum || value > (double) maximum)
        return invalidNumber (error, key);

    // A whole-valued double such as 3.0 is accepted as 3, while 3.5 fails. When a caller supplies
    // nonIntegralMessage, as plainCrc32 does, that message is used instead.
    if (value != std::floor (value))
    {
        if (nonIntegralMessage != nullptr)
        {
            error = nonIntegralMessage;
            return false;
        }

        return failWith (error, "Catalog property must be an integer: ", key);
    }

    // A maximum of 2^63 - 1 widens to 2^63 as a double; that one value would not convert back.
    if (value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return invalidNumber (error, key);

    const auto whole = (std::int64_t) value;
    if (whole < minimum || whole > maximum)
        return invalidNumber (error, key);

    out = whole;
    return true;
}

bool getIntegerProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                         int minimum, int maximum, int& out, juce::String& error)
{
    std::int64_t value = 0;
    // The int bounds are widened for the check, so the value narrowed back into out always lies
    // within them.
    if (! getIntegerProperty (object, key, (std::int64_t) minimum, (std::int64_t) maximum, value, error))
        return false;

    out = (int) value;
    return true;
}

bool getFloatProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                       float minimum, float maximum, float& out, juce::String& error)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    double value = 0.0;
    // First any finite double within the float range is accepted, then the narrowed value is
    // checked against the float bounds. For example, 1e39 fails at this step.
    if (! getNumberProperty (object, key, -largest, largest, value, error))
        return false;

    float narrowed = 0.0f;
    if (! toFiniteFloat (value, narrowed) || narrowed < minimum || narrowed > maximum)
        return invalidNumber (error, key);

    out = narrowed;
    return true;
}

bool getOptionalIntProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                             int minimum, int maximum, int& inOut, juce::String& error)
{
    // An absent key leaves inOut untouched; any value that is present must pass the full integer
    // check.
    if (object.getProperty (key).isVoid())
        return true;

    return getIntegerProperty (object, key, minimum, maximum, inOut, error);
}

bool getOptionalFloatProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                               float minimum, float maximum, float& inOut, juce::String& error)
{
    if (object.getProperty (key).isVoid())
        return true;

    return getFloatProperty (object, key, minimum, maximum, inOut, error);
}

bool getStringProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                        std::size_t maxUtf8Bytes, juce::String& out, juce::String& error)
{
    const auto& v = object.getProperty (key);
    // A missing member and a non-string member produce the same message.
    if (! v.isString())
        return failWith (error, "Missing or invalid string catalog property: ", key);

    auto text = v.toString();
    const auto bytes = text.getNumBytesAsUTF8();
    // The limit counts UTF-8 bytes, not characters, so multi-byte text reaches it sooner; an empty
    // string also fails.
    if (bytes == 0 || bytes > maxUtf8Bytes)
        return failWith (error, "Catalog string is empty or exceeds its limit: ", key);

    out = std::move (text);
    return true;
}

bool getBoolProperty (const juce::DynamicObject& object, const juce::Identifier& key, bool& out, juce::String& error)
{
    const auto& v = object.getProperty (key);
    if (! v.isBool())
        return failWith (error, "Missing or invalid boolean catalog property: ", key);

    out = (bool) v;
    return true;
}

const juce::Array<juce::var>* getArrayProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                                                juce::String& error)
{
    // getArray is null for anything but an array, including a missing key; in that case error is
    // set and null is returned.
    if (auto* array = object.getProperty (key).getArray())
        return array;

    failWith (error, "Missing catalog array: ", key);
    return nullptr;
}

juce::DynamicObject* getObjectProperty (const juce::DynamicObject& object, const juce::Identifier& key,
                                        juce::String& error)
{
    if (auto* found = object.getProperty (key).getDynamicObject())
        return found;

    failWith (error, "Missing catalog object: ", key);
    return nullptr;
}
} // namespace vdr::wmc
