/*
 * Checks the design property readers on parsed JSON: colours, numbers, booleans, nested objects
 * and geometry. Each reader takes a dynamic object pointer (null allowed) or a var, plus a
 * fallback where it has one, and every row pins down when the fallback comes back instead of a
 * converted value.
 */
#include <gtest/gtest.h>

#include "ui/DesignProperties.h"

#include <limits>

namespace
{
juce::var parseObject (const char* json)
{
    return juce::JSON::parse (juce::String::fromUTF8 (json));
}
} // namespace

TEST (DesignProperties, ReadsColoursByTheDesignRuleNotByCss)
{
    // A fallback unlike any expected colour, so a row that returns it cannot pass by accident.
    const auto fallback = juce::Colour (0x12345678);
    struct Row { const char* json; juce::uint32 argb; };
    // After trimming and removing one leading "#", six characters give an opaque colour, eight put
    // alpha first, and any other length keeps only the hex digits with zero alpha; nothing left,
    // or a value that is not a string, gives the fallback.
    const Row rows[] = {
        { R"({"c":"#ff8000"})", 0xffff8000 },
        { R"({"c":"ff8000"})", 0xffff8000 },
        { R"({"c":"  #A0B0C0 \t"})", 0xffa0b0c0 },
        { R"({"c":"#80102030"})", 0x80102030 },
        { R"({"c":"#00000000"})", 0x00000000 },
        { R"({"c":"none"})", 0x0000000e },           // the designs' word for "no colour": transparent
        { R"({"c":"#fff"})", 0x00000fff },           // short form is not expanded: transparent
        { R"({"c":"##ff8000"})", 0x00ff8000 },       // only one "#" is removed, leaving seven characters
        { R"({"c":"#12-34-56"})", 0x00123456 },      // nine characters; non-digits are skipped
        { R"({"c":""})", 0x12345678 },
        { R"({"c":"   "})", 0x12345678 },
        { R"({"c":"#"})", 0x12345678 },
        { R"({"c":16777215})", 0x12345678 },
        { R"({"c":null})", 0x12345678 },
        { R"({"other":"#ffffff"})", 0x12345678 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        const auto object = parseObject (row.json);
        EXPECT_EQ (vdr::readColour (object.getDynamicObject(), "c", fallback).getARGB(), row.argb);
    }

    // A null object gives the fallback.
    EXPECT_EQ (vdr::readColour (nullptr, "c", fallback), fallback);
}

TEST (DesignProperties, NumbersBooleansAndObjectsKeepToTheirJsonTypes)
{
    const auto object = parseObject (R"({"int":7,"big":4294967296,"real":-2.5,"text":"5","yes":true,"no":false,
                                         "nil":null,"one":1,"obj":{"a":1},"arr":[1,2]})");
    const auto* o = object.getDynamicObject();
    ASSERT_NE (o, nullptr);

    struct NumberRow { const char* key; float expected; };
    // Integers, including one beyond 32 bits, and doubles convert; strings, booleans, null,
    // objects, a missing key and an empty key give the fallback.
    for (const auto& row : { NumberRow { "int", 7.0f }, NumberRow { "big", 4294967296.0f }, NumberRow { "real", -2.5f },
                             NumberRow { "text", 9.0f }, NumberRow { "yes", 9.0f }, NumberRow { "nil", 9.0f },
                             NumberRow { "obj", 9.0f }, NumberRow { "missing", 9.0f }, NumberRow { "", 9.0f } })
        EXPECT_EQ (vdr::readNumber (o, row.key, 9.0f), row.expected) << row.key;

    // A null key gives the fallback as well.
    EXPECT_EQ (vdr::readNumber (o, (const char*) nullptr, 9.0f), 9.0f);
    EXPECT_TRUE (vdr::readBool (o, "yes", false));
    EXPECT_FALSE (vdr::readBool (o, "no", true));
    EXPECT_TRUE (vdr::readBool (o, "one", true));
    EXPECT_FALSE (vdr::readBool (o, "text", false));
    // readObject returns the nested object only for a JSON object: an array or a number gives
    // null, as does a null owner.
    EXPECT_NE (vdr::readObject (o, "obj"), nullptr);
    EXPECT_EQ (vdr::readObject (o, "arr"), nullptr);
    EXPECT_EQ (vdr::readObject (o, "int"), nullptr);
    EXPECT_EQ (vdr::readObject (nullptr, "obj"), nullptr);
}

// A number counts only if it is finite and within float range: 1e39 is beyond it, while the
// largest float itself is kept exactly.
TEST (DesignProperties, NumbersNoFloatHoldsCountAsAbsent)
{
    struct Row { const char* name; juce::var stored; float expected; };
    const Row rows[] = {
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 9.0f },
        { "infinity", std::numeric_limits<double>::infinity(), 9.0f },
        { "minus infinity", -std::numeric_limits<double>::infinity(), 9.0f },
        { "beyond the float range", 1.0e39, 9.0f },
        { "below the float range", -1.0e39, 9.0f },
        { "1e10", 1.0e10, 1.0e10f },
        { "-1e10", -1.0e10, -1.0e10f },
        { "the largest float", (double) std::numeric_limits<float>::max(), std::numeric_limits<float>::max() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("n", row.stored);
        EXPECT_EQ (vdr::readNumber (object.get(), "n", 9.0f), row.expected);
    }
}

// A geometry object fills each missing or non-numeric field with x 0, y 0, width 1, height 1 and
// leaves rotation out of the rectangle; a geometry that is not an object, no geometry, or an
// element that is not an object gives an empty rectangle.
TEST (DesignProperties, GeometryDefaultsDependOnWhetherItIsPresent)
{
    struct Row { const char* json; juce::Rectangle<float> expected; };
    const Row rows[] = {
        { R"({"geometry":{"x":3,"y":4,"width":5.5,"height":6,"rotation":90}})", { 3.0f, 4.0f, 5.5f, 6.0f } },
        { R"({"geometry":{}})", { 0.0f, 0.0f, 1.0f, 1.0f } },
        { R"({"geometry":{"x":"3","width":null}})", { 0.0f, 0.0f, 1.0f, 1.0f } },
        { R"({"geometry":[3,4,5,6]})", {} },
        { R"({})", {} },
        { R"([{"geometry":{"x":3}}])", {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        EXPECT_EQ (vdr::readGeometry (parseObject (row.json)), row.expected);
    }
}
