/*
 * Tests scanJsonStructure, a pass that reports the first structural fault in JSON text and its
 * byte offset before any parser sees it. A table covers depth, root type, quoting, bracket
 * matching, trailing data, truncation, number size and UTF-8 under both prologue modes. Further
 * tests cover the reported byte, optional control-character rejection, the cancel flag, and
 * whether juce::JSON reads every number the scan accepts as a double.
 */
#include <gtest/gtest.h>

#include "data/JsonTextFixtures.h"
#include "data/JsonPreflight.h"

#include <juce_core/juce_core.h>

#include <string>

using vdr::JsonPrologue;
using vdr::JsonScanFault;

namespace
{
// Control-character rejection stays off unless a test asks for it, which is why a raw tab inside a
// string scans clean by default.
vdr::JsonScanResult scan (const std::string& text, JsonPrologue prologue, bool controls = false)
{
    vdr::JsonScanOptions options;
    options.prologue = prologue;
    options.rejectControlCharactersInStrings = controls;
    return vdr::scanJsonStructure (text.data(), text.size(), options);
}
} // namespace

TEST (JsonPreflight, FindsTheFirstStructuralFaultWithoutRecursing)
{
    using P = JsonPrologue;
    struct Row { const char* name; std::string text; P prologue; JsonScanFault fault; std::size_t offset; };
    // Offsets are zero-based. Number rows fault on the digit that takes the value out of range: in
    // {"a":9223372036854775808} the digits start at 5, so 23 is the nineteenth digit, and
    // 1E+1000000000 is flagged at its tenth exponent digit, 17. Truncated input reports the text's
    // length, and bad UTF-8 reports the first byte that cannot continue the sequence, so a
    // surrogate led at 2 is reported at 3.
    const Row rows[] = {
        { "plain object", " {\"a\": [1, {\"b\": \"}\"}]}\r\n\t ", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "escaped quote and backslash", "{\"a\":\"x\\\"y\\\\\"}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "64 levels", vdr::test::jsonNestedLevels (64), P::whitespaceOnly, JsonScanFault::none, 0 },
        { "65 levels", vdr::test::jsonNestedLevels (65), P::whitespaceOnly, JsonScanFault::tooDeep, 68 },
        { "empty", "", P::whitespaceOnly, JsonScanFault::empty, 0 },
        { "NUL inside a string", std::string ("{\"a\":\"x\0\"}", 10), P::whitespaceOnly, JsonScanFault::nulByte, 7 },
        { "array root", "[1]", P::whitespaceOnly, JsonScanFault::rootNotObject, 0 },
        { "text before root", "x{}", P::whitespaceOnly, JsonScanFault::rootNotObject, 0 },
        { "single quote", "{'a':1}", P::whitespaceOnly, JsonScanFault::singleQuote, 1 },
        { "array closed by brace", "{\"a\":[1}", P::whitespaceOnly, JsonScanFault::mismatchedBrackets, 7 },
        { "byte after root", "{} x", P::whitespaceOnly, JsonScanFault::dataAfterRoot, 3 },
        { "second object", "{}{}", P::whitespaceOnly, JsonScanFault::dataAfterRoot, 2 },
        { "ends inside a string", "{\"a", P::whitespaceOnly, JsonScanFault::incomplete, 3 },
        { "ends on an escape", "{\"a\\", P::whitespaceOnly, JsonScanFault::incomplete, 4 },
        { "unclosed root", "{\"a\":{}", P::whitespaceOnly, JsonScanFault::incomplete, 7 },
        { "only white space", "  ", P::whitespaceOnly, JsonScanFault::incomplete, 2 },
        { "lenient prologue leaves text to the parser", "x{}", P::bracketsOnly, JsonScanFault::none, 0 },
        { "lenient prologue still wants an object", "x[]", P::bracketsOnly, JsonScanFault::rootNotObject, 1 },
        { "lenient prologue, closer first", "]{}", P::bracketsOnly, JsonScanFault::mismatchedBrackets, 0 },
        { "lenient prologue, quote first", "'{}", P::bracketsOnly, JsonScanFault::singleQuote, 0 },
        { "largest 64-bit integer", "{\"a\":-9223372036854775807}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "integer one past 64 bits", "{\"a\":9223372036854775808}", P::whitespaceOnly, JsonScanFault::unsafeNumber, 23 },
        { "long integer part before a fraction", "{\"a\":12345678901234567890.5}", P::whitespaceOnly, JsonScanFault::unsafeNumber, 24 },
        { "long fraction", "{\"a\":0.12345678901234567890123456789}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "largest exponent", "{\"a\":1e999999999}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "exponent of ten digits", "{\"a\":1E+1000000000}", P::whitespaceOnly, JsonScanFault::unsafeNumber, 17 },
        { "exponent with leading zeros", "{\"a\":1.5e-0000000000000005}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "digits inside strings", "{\"99999999999999999999999\":\"99999999999999999999999\"}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "minus sign before white space", "{\"a\":- 5}", P::whitespaceOnly, JsonScanFault::unsafeNumber, 6 },
        { "minus sign before a letter", "{\"a\":[-x]}", P::whitespaceOnly, JsonScanFault::unsafeNumber, 7 },
        { "negative exponent", "{\"a\":-1.5E-7}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "two-, three- and four-byte characters", "{\"\xc3\xa9\xe5\xb0\x8f\xf0\x9f\x8e\xb9\":1}", P::whitespaceOnly, JsonScanFault::none, 0 },
        { "stray continuation byte that would decode as a quote", "{\"a\":\"x\xa2}\"}", P::whitespaceOnly, JsonScanFault::invalidUtf8, 7 },
        { "overlong brace", "{\"a\":\xc1\xbb}", P::whitespaceOnly, JsonScanFault::invalidUtf8, 5 },
        { "UTF-16 surrogate", "{\"\xed\xa0\x80\":1}", P::whitespaceOnly, JsonScanFault::invalidUtf8, 3 },
        { "beyond U+10FFFF", "{\"\xf4\x90\x80\x80\":1}", P::whitespaceOnly, JsonScanFault::invalidUtf8, 3 },
        { "sequence cut by the end", "{\"\xe5\xb0", P::whitespaceOnly, JsonScanFault::invalidUtf8, 4 },
        { "long number before the root", "99999999999999999999{}", P::bracketsOnly, JsonScanFault::unsafeNumber, 18 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = scan (row.text, row.prologue);
        EXPECT_EQ (result.fault, row.fault);
        // Only faulting rows compare the offset; a clean scan's offset is left unchecked.
        if (row.fault != JsonScanFault::none)
            EXPECT_EQ (result.offset, row.offset);
    }
}

TEST (JsonPreflight, ReportsTheByteAfterTheRootAndControlCharactersOnRequest)
{
    // Even the lenient prologue faults on a value after the root, and byte holds the offending
    // character, here the quote opening the string after {}.
    const auto after = scan ("{}\"x\"", JsonPrologue::bracketsOnly);
    EXPECT_EQ (after.fault, JsonScanFault::dataAfterRoot);
    EXPECT_EQ (after.byte, '"');

    EXPECT_TRUE (scan ("{\"a\":\"tab\there\"}", JsonPrologue::whitespaceOnly).ok());
    // The string's content starts at 6, so t, a, b put the raw tab at offset 9.
    const auto control = scan ("{\"a\":\"tab\there\"}", JsonPrologue::whitespaceOnly, true);
    EXPECT_EQ (control.fault, JsonScanFault::controlCharacterInString);
    EXPECT_EQ (control.offset, 9u);
}

TEST (JsonPreflight, ChecksTheCancelFlagAtEveryIntervalStartingAtTheFirstByte)
{
    std::string text = "{\"a\":\"" + std::string (10000, 'x') + "\"}";
    // The flag is already set when the scan starts, so cancelling at offset 0 shows it is read
    // before the first byte is consumed.
    vdr::CancelFlag cancel { true };
    vdr::JsonScanOptions options;
    options.cancelFlag = &cancel;

    auto result = vdr::scanJsonStructure (text.data(), text.size(), options);
    EXPECT_EQ (result.fault, JsonScanFault::cancelled);
    EXPECT_EQ (result.offset, 0u);

    // The options still point at the same flag, so clearing it lets the identical call run to the
    // end.
    cancel = false;
    EXPECT_TRUE (vdr::scanJsonStructure (text.data(), text.size(), options).ok());
}

// The framework's number reader adds to the exponent for long integer parts, unchecked: whatever
// the scan lets through must read without overflowing there (the sanitizer build aborts if not).
TEST (JsonPreflight, TheFrameworkReadsEveryNumberLetThroughWithoutOverflow)
{
    // Both rejected literals have a ten-digit exponent, while every nine-digit exponent passes
    // whatever the mantissa, sign or leading zeros.
    const struct
    {
        const char* literal;
        bool accepted;
    } rows[] = {
        { "1000000000000000000e2147483647", false },
        { "1000000000000000000e999999999", true },
        { "-9223372036854775807e+999999999", true },
        { "9223372036854775807.99999999999999999999e999999999", true },
        { "0000000000000000000000000009223372036854775807E999999999", true },
        { "1000000000000000000e-999999999", true },
        { "0.000000000000000000001e-999999999", true },
        { "1e1000000000", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.literal);
        const auto text = std::string ("{\"x\":") + row.literal + "}";
        // The scan's verdict must match the row either way, and only literals it accepts are
        // handed to juce::JSON::parse, which must yield a double under key x.
        const auto letThrough = scan (text, JsonPrologue::whitespaceOnly).ok();
        EXPECT_EQ (letThrough, row.accepted);
        if (letThrough)
            EXPECT_TRUE (juce::JSON::parse (juce::String (text))["x"].isDouble());
    }
}
