/*
 * Tests the field readers that pull typed values out of a parsed JSON object. getInteger,
 * getNumber and getString check the type and an inclusive range or UTF-8 byte limit. They return a
 * bool, write the value only on success and otherwise put an error naming the key into error.
 * getArray returns a pointer, or null with the same kind of error. isStableId checks that an id is
 * non-blank and at most 256 bytes. Every error text carries the "VDR project: " prefix that
 * prefixed adds here.
 */
#include <gtest/gtest.h>

#include "data/project/CatalogFields.h"

namespace vdr::project
{

namespace
{
// JUCE returns a null pointer when the parsed value is not an object. Every case here passes an
// object.
juce::DynamicObject::Ptr parseObject (const char* json)
{
    auto v = juce::JSON::parse (json);
    return v.getDynamicObject();
}

juce::String prefixed (const juce::String& text)
{
    return "VDR project: " + text;
}
} // namespace

TEST (CatalogFields, IntegerReaderAcceptsWholeNumbersOnly)
{
    struct Case
    {
        const char* json;
        const char* expectedError; // nullptr: accepted as 1
    };
    // The range is 1 to 1, so only the value 1 passes. 1.0 counts as a whole number. 1.5, 2 and
    // 1e300 give the range error. Strings, booleans, null and a missing key give the type error.
    const Case cases[] = {
        { "{\"v\":1}", nullptr },
        { "{\"v\":1.0}", nullptr },
        { "{\"v\":1.5}", "v is outside its integer range" },
        { "{\"v\":2}", "v is outside its integer range" },
        { "{\"v\":1e300}", "v is outside its integer range" },
        { "{\"v\":\"1\"}", "v must be an integer" },
        { "{\"v\":true}", "v must be an integer" },
        { "{\"v\":null}", "v must be an integer" },
        { "{}", "v must be an integer" },
    };

    for (const auto& c : cases)
    {
        auto o = parseObject (c.json);
        std::int64_t value = -7;
        auto error = juce::Result::ok();
        const auto ok = getInteger (*o, "v", 1, 1, value, error);
        if (c.expectedError == nullptr)
        {
            EXPECT_TRUE (ok) << c.json;
            EXPECT_EQ (value, 1) << c.json;
        }
        else
        {
            EXPECT_FALSE (ok) << c.json;
            EXPECT_EQ (value, -7) << c.json << ": the value is written only on success";
            EXPECT_EQ (error.getErrorMessage(), prefixed (c.expectedError)) << c.json;
        }
    }
}

TEST (CatalogFields, IntegerReaderTakesSixtyFourBitValuesExactly)
{
    // 4294967295 is 2^32 - 1, which is read exactly into a 64-bit value. Lowering the maximum by
    // one rejects it, so the maximum is inclusive.
    auto o = parseObject ("{\"v\":4294967295}");
    std::int64_t value = 0;
    auto error = juce::Result::ok();
    ASSERT_TRUE (getInteger (*o, "v", 0, 4294967295LL, value, error));
    EXPECT_EQ (value, 4294967295LL);
    EXPECT_FALSE (getInteger (*o, "v", 0, 4294967294LL, value, error));
}

TEST (CatalogFields, NumberReaderRejectsNonNumbersAndOutOfRangeValues)
{
    struct Case
    {
        const char* json;
        const char* expectedError;
    };
    const Case cases[] = {
        { "{\"v\":48000.5}", nullptr },
        { "{\"v\":999.9}", "v is outside its numeric range" },
        { "{\"v\":false}", "v must be numeric" },
        { "{\"v\":[1]}", "v must be numeric" },
    };

    for (const auto& c : cases)
    {
        auto o = parseObject (c.json);
        double value = 0.0;
        auto error = juce::Result::ok();
        // The range is 1000 to 768000. Unlike the integer reader, this one accepts the fractional
        // value 48000.5.
        const auto ok = getNumber (*o, "v", 1000.0, 768000.0, value, error);
        EXPECT_EQ (ok, c.expectedError == nullptr) << c.json;
        if (! ok)
            EXPECT_EQ (error.getErrorMessage(), prefixed (c.expectedError)) << c.json;
    }
}

TEST (CatalogFields, StringReaderCountsUtf8BytesAndKeepsTheUntrimmedText)
{
    const auto threeByteChar = juce::String::fromUTF8 ("\xe9\x87\x87");
    struct Case
    {
        juce::var value;
        bool allowEmpty;
        const char* expectedError;
    };
    // The limit is 256 bytes. 85 three-byte characters make 255 bytes and pass, while 86 make 258
    // and fail. Blanks fail unless allowEmpty is set, so emptiness is judged after trimming, while
    // the stored value is not trimmed.
    const Case cases[] = {
        { juce::String::repeatedString ("a", 256), false, nullptr },
        { juce::String::repeatedString ("a", 257), false, "k is empty or exceeds its UTF-8 limit" },
        { juce::String::repeatedString (threeByteChar, 85), false, nullptr },
        { juce::String::repeatedString (threeByteChar, 86), false, "k is empty or exceeds its UTF-8 limit" },
        { "   ", false, "k is empty or exceeds its UTF-8 limit" },
        { "   ", true, nullptr },
        { "", true, nullptr },
        { 5, true, "k must be a string" },
        { juce::var(), true, "k must be a string" },
    };

    for (const auto& c : cases)
    {
        juce::DynamicObject o;
        o.setProperty ("k", c.value);
        juce::String value = "untouched";
        auto error = juce::Result::ok();
        const auto ok = getString (o, "k", 256, value, c.allowEmpty, error);
        EXPECT_EQ (ok, c.expectedError == nullptr) << c.value.toString();
        if (ok)
            EXPECT_EQ (value, c.value.toString());
        else
        {
            EXPECT_EQ (value, "untouched");
            EXPECT_EQ (error.getErrorMessage(), prefixed (c.expectedError));
        }
    }

    juce::DynamicObject o;
    o.setProperty ("k", " padded ");
    juce::String value;
    auto error = juce::Result::ok();
    ASSERT_TRUE (getString (o, "k", 256, value, false, error));
    EXPECT_EQ (value, " padded ");
}

TEST (CatalogFields, ArrayReaderNamesTheKey)
{
    auto o = parseObject ("{\"list\":[1,2],\"object\":{}}");
    auto error = juce::Result::ok();
    // The first call succeeds and leaves error unchanged. The call on an object member returns
    // null and names the key in the error.
    ASSERT_NE (getArray (*o, "list", error), nullptr);
    EXPECT_EQ (getArray (*o, "list", error)->size(), 2);
    EXPECT_EQ (getArray (*o, "object", error), nullptr);
    EXPECT_EQ (error.getErrorMessage(), prefixed ("object must be an array"));
}

TEST (CatalogFields, StableIdsAreNonBlankAndAtMost256Bytes)
{
    EXPECT_TRUE (isStableId ("preset.1"));
    // A leading blank is allowed as long as the id is not entirely blank. Whitespace-only and
    // empty ids fail, as does anything over 256 bytes.
    EXPECT_TRUE (isStableId (" x"));
    EXPECT_TRUE (isStableId (juce::String::repeatedString ("a", 256)));
    EXPECT_FALSE (isStableId (juce::String::repeatedString ("a", 257)));
    EXPECT_FALSE (isStableId (" \t "));
    EXPECT_FALSE (isStableId ({}));
}
} // namespace vdr::project
