/*
 * Turns loosely typed JSON members into ints, floats, booleans and text without any undefined
 * conversion. An absent member gives the caller's fallback. A number that cannot be represented is
 * pushed to an extreme (the int minimum or maximum, or a float infinity) that later validation
 * rejects.
 */
#include "data/presets/LenientValues.h"

#include <cmath>
#include <limits>

namespace vdr::presets
{
bool isAbsent (const juce::var& value) noexcept
{
    return value.isVoid() || value.isUndefined();
}

int toLenientInt (const juce::var& value) noexcept
{
    constexpr auto smallest = std::numeric_limits<int>::min();
    constexpr auto largest = std::numeric_limits<int>::max();

    // A 64-bit integer is judged exactly; converting it to double first could round a value
    // just outside the 32-bit range back into it.
    if (value.isInt64())
    {
        // The comparison is done in 64 bits. For example, 3000000000 gives INT_MAX and -3000000000
        // gives INT_MIN.
        const auto whole = static_cast<juce::int64> (value);
        return whole < smallest ? smallest : (whole > largest ? largest : static_cast<int> (whole));
    }

    // Every other type goes through var's double conversion. For example, 3.0 gives 3, 2.5 gives
    // INT_MAX, and -2.5 or -1e300 gives INT_MIN.
    const auto number = static_cast<double> (value);

    if (std::isnan (number))
        return largest;

    // The range test is done in double, where both int limits are exact. So 2147483647.0 passes,
    // while 2147483648.0 falls through to INT_MAX.
    if (number == std::floor (number) && number >= static_cast<double> (smallest)
        && number <= static_cast<double> (largest))
        return static_cast<int> (number);

    return number < 0.0 ? smallest : largest;
}

float toLenientFloat (const juce::var& value) noexcept
{
    const auto number = static_cast<double> (value);
    constexpr auto largestFloat = static_cast<double> (std::numeric_limits<float>::max());

    // The comparison happens in double before narrowing. For example, 1e39 becomes +infinity. A
    // NaN fails both tests and narrows to a float NaN.
    if (number > largestFloat)
        return std::numeric_limits<float>::infinity();

    if (number < -largestFloat)
        return -std::numeric_limits<float>::infinity();

    return static_cast<float> (number);
}

int getIntOr (const juce::DynamicObject& object, const juce::Identifier& key, int fallback)
{
    const auto& value = object.getProperty (key);
    // A present member of another type is converted, not refused. For example, a string goes
    // through var's own number conversion.
    return isAbsent (value) ? fallback : toLenientInt (value);
}

float getFloatOr (const juce::DynamicObject& object, const juce::Identifier& key, float fallback)
{
    const auto& value = object.getProperty (key);
    return isAbsent (value) ? fallback : toLenientFloat (value);
}

bool getBoolOr (const juce::DynamicObject& object, const juce::Identifier& key, bool fallback)
{
    const auto& value = object.getProperty (key);
    return isAbsent (value) ? fallback : static_cast<bool> (value);
}

juce::String getTextOr (const juce::DynamicObject& object, const juce::Identifier& key)
{
    const auto& value = object.getProperty (key);
    return isAbsent (value) ? juce::String() : value.toString();
}
} // namespace vdr::presets
