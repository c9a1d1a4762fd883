/*
 * Tests the lenient getters getIntOr, getFloatOr and getBoolOr, reading property "v" of an object
 * built by objectWithValue. A null or absent value gives the fallback. For integers, only whole
 * numbers within 32-bit range pass unchanged; fractions, NaN and out-of-range values saturate to
 * the int limits so that range validation later rejects them, while booleans and numeric text
 * convert.
 */
#include <gtest/gtest.h>

#include "data/presets/LenientValues.h"

#include <cmath>
#include <limits>

namespace
{
// Builds an object whose only property is "v".
juce::DynamicObject::Ptr objectWithValue (const juce::var& value)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("v", value);
    return object;
}
} // namespace

TEST (LenientValues, WholeNumbersPassAndEverythingElseSaturatesSoValidationRejectsIt)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();

    struct Row { const char* name; juce::var value; int expected; };
    // A fraction saturates toward its sign: 2.5 gives intMax, -2.5 gives intMin, and NaN gives
    // intMax.
    const Row rows[] = {
        { "null keeps the fallback", juce::var(), 77 },
        { "integer", 42, 42 },
        { "whole double", -3.0, -3 },
        { "fraction", 2.5, intMax },
        { "negative fraction", -2.5, intMin },
        { "largest 32-bit", juce::var (static_cast<juce::int64> (intMax)), intMax },
        { "smallest 32-bit", juce::var (static_cast<juce::int64> (intMin)), intMin },
        { "one beyond the largest", juce::var (static_cast<juce::int64> (intMax) + 1), intMax },
        { "one below the smallest", juce::var (static_cast<juce::int64> (intMin) - 1), intMin },
        { "huge 64-bit", juce::var (std::numeric_limits<juce::int64>::max()), intMax },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), intMax },
        { "minus infinity", -std::numeric_limits<double>::infinity(), intMin },
        { "true", true, 1 },
        { "numeric text", "12", 12 },
        { "other text", "abc", 0 },
    };

    // The fallback is 77 for every row, so only the null row should return it.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (vdr::presets::getIntOr (*objectWithValue (row.value), "v", 77), row.expected);
    }

    // An object without the property also gives the fallback.
    EXPECT_EQ (vdr::presets::getIntOr (juce::DynamicObject(), "v", 77), 77);
}

TEST (LenientValues, FloatsAndBooleansFollowTheVarConversions)
{
    struct Row { const char* name; juce::var value; float expected; };
    // Doubles beyond the float range become infinities of the same sign rather than the fallback.
    const Row rows[] = {
        { "null keeps the fallback", juce::var(), 0.25f },
        { "double", 1.5, 1.5f },
        { "integer", 3, 3.0f },
        { "beyond the float range", 1e39, std::numeric_limits<float>::infinity() },
        { "below the float range", -1e39, -std::numeric_limits<float>::infinity() },
        { "text", "2.75", 2.75f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (vdr::presets::getFloatOr (*objectWithValue (row.value), "v", 0.25f), row.expected);
    }

    // NaN is returned as NaN, not replaced by the fallback; it is tested with isnan because NaN
    // compares unequal to itself.
    EXPECT_TRUE (std::isnan (vdr::presets::getFloatOr (*objectWithValue (std::numeric_limits<double>::quiet_NaN()), "v", 0.0f)));

    // Null keeps the fallback, and the number 1 reads as true while 0.0 reads as false.
    EXPECT_TRUE (vdr::presets::getBoolOr (*objectWithValue (juce::var()), "v", true));
    EXPECT_FALSE (vdr::presets::getBoolOr (*objectWithValue (false), "v", true));
    EXPECT_TRUE (vdr::presets::getBoolOr (*objectWithValue (1), "v", false));
    EXPECT_FALSE (vdr::presets::getBoolOr (*objectWithValue (0.0), "v", true));
}
