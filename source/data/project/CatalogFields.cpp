/*
 * Strict readers for single members of catalog objects, all built on one pattern. Each fetches the
 * member by key, checks its var type, then checks its value against the limits, and writes the
 * output only once every check has passed. Every failure goes through failMember, which sets the
 * error and returns false, so callers can chain reads with && and stop at the first failure. Text
 * limits count UTF-8 bytes of the untrimmed string, while emptiness is judged after trimming.
 */
#include "data/project/CatalogFields.h"

#include "data/project/ProjectError.h"

#include <cmath>

namespace vdr::project
{
namespace
{
bool isNumeric (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

bool failMember (juce::Result& error, const juce::Identifier& key, const char* text)
{
    // The message begins with the key's name: key "frames" with " must be an integer" gives
    // "frames must be an integer".
    error = makeError (key.toString() + text);
    return false;
}
} // namespace

std::uint64_t utf8Bytes (const juce::String& text)
{
    return static_cast<std::uint64_t> (text.getNumBytesAsUTF8());
}

bool isBoundedNonEmpty (const juce::String& text, std::uint64_t maxBytes)
{
    // Trimming only decides emptiness. The byte limit counts the untrimmed text, so "  a  " counts
    // as 5 bytes.
    return text.trim().isNotEmpty() && utf8Bytes (text) <= maxBytes;
}

bool isStableId (const juce::String& id)
{
    // This is the same byte bound as presets::maxIdBytes.
    return isBoundedNonEmpty (id, 256);
}

bool getString (const juce::DynamicObject& object, const juce::Identifier& key, std::uint64_t maxBytes,
                juce::String& value, bool allowEmpty, juce::Result& error)
{
    const auto& member = object.getProperty (key);
    if (! member.isString())
        return failMember (error, key, " must be a string");

    auto text = member.toString();
    // Both failures share one message, so an empty required text and an oversized one cannot be
    // told apart from the error.
    if ((! allowEmpty && text.trim().isEmpty()) || utf8Bytes (text) > maxBytes)
        return failMember (error, key, " is empty or exceeds its UTF-8 limit");

    value = std::move (text);
    return true;
}

bool getNumber (const juce::DynamicObject& object, const juce::Identifier& key, double minimum, double maximum,
                double& value, juce::Result& error)
{
    const auto& member = object.getProperty (key);
    if (! isNumeric (member))
        return failMember (error, key, " must be numeric");

    const auto number = static_cast<double> (member);
    // NaN compares false against both bounds, so isfinite must reject it and the infinities
    // explicitly.
    if (! std::isfinite (number) || number < minimum || number > maximum)
        return failMember (error, key, " is outside its numeric range");

    value = number;
    return true;
}

bool getInteger (const juce::DynamicObject& object, const juce::Identifier& key, std::int64_t minimum,
                 std::int64_t maximum, std::int64_t& value, juce::Result& error)
{
    const auto& member = object.getProperty (key);
    if (! isNumeric (member))
        return failMember (error, key, " must be an integer");

    if (member.isDouble())
    {
        // Only a finite whole number inside the 64-bit range may be converted.
        const auto number = static_cast<double> (member);
        // 2^63 is exact as a double, so `>= twoPow63` rejects every value that would overflow
        // int64 on conversion, while -2^63 itself is accepted.
        constexpr double twoPow63 = 9223372036854775808.0;
        if (! std::isfinite (number) || number != std::floor (number) || number < -twoPow63 || number >= twoPow63)
            return failMember (error, key, " is outside its integer range");

        // The value is converted before the bounds check, so the int64 minimum and maximum are
        // compared exactly rather than as rounded doubles.
        const auto whole = static_cast<std::int64_t> (number);
        if (whole < minimum || whole > maximum)
            return failMember (error, key, " is outside its integer range");

        value = whole;
        return true;
    }

    // Ints and int64 values need no wholeness check and are compared directly.
    const auto whole = static_cast<juce::int64> (member);
    if (whole < minimum || whole > maximum)
        return failMember (error, key, " is outside its integer range");

    value = whole;
    return true;
}

const juce::Array<juce::var>* getArray (const juce::DynamicObject& object, const juce::Identifier& key,
                                        juce::Result& error)
{
    if (const auto* array = object.getProperty (key).getArray())
        return array;

    // The error is set here, but the caller learns of the failure only from the null return.
    failMember (error, key, " must be an array");
    return nullptr;
}
} // namespace vdr::project
