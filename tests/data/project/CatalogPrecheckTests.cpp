/*
 * Drives precheckCatalogJson over raw byte ranges and checks that it either accepts each range or
 * fails with the one message that names its fault. The first test is table-driven. Each
 * PrecheckCase pairs a name and the bytes with the expected message minus its prefix, and
 * withPrefix rebuilds the full text before comparing. The second test feeds ranges that must be
 * refused by their pointer or size alone.
 */
#include <gtest/gtest.h>

#include "data/JsonTextFixtures.h"
#include "data/project/CatalogPrecheck.h"

#include <string>

namespace
{
struct PrecheckCase
{
    const char* name;
    // A std::string rather than a C string, so that cases built with an explicit length keep their
    // embedded NUL bytes and size() counts them.
    std::string text;
    const char* expected; // nullptr: accepted
};

juce::String withPrefix (const char* text)
{
    return juce::String ("VDR project: ") + text;
}
} // namespace

TEST (CatalogPrecheck, JudgesEachStructuralFaultWithItsOwnMessage)
{
    // Several rows fix which message wins when a text could fit more than one rule. A second
    // container after the root counts as a nesting fault, a quoted string after it counts as
    // content after the root, and a stray closer counts as mismatched brackets. The "sequence cut
    // short" bytes are the accepted multi-byte row with its last byte removed.
    const PrecheckCase cases[] = {
        { "object", "{\"a\":[1,{\"b\":\"x\"}]}", nullptr },
        { "object then space", "{} ", nullptr },
        { "object then line feed", "{}\n", nullptr },
        { "leading white space", " \r\n\t{}", nullptr },
        { "escaped tab and quote", "{\"a\":\"x\\t\\\"y\"}", nullptr },
        { "bytes above 0x7f in a string", "{\"a\":\"\xe9\x87\x87\"}", nullptr },
        { "64 levels", vdr::test::jsonNestedLevels (64), nullptr },
        { "65 levels", vdr::test::jsonNestedLevels (65), "catalog nesting is invalid or exceeds 64 levels" },
        { "second object", "{}{}", "catalog nesting is invalid or exceeds 64 levels" },
        { "second array", "{}[]", "catalog nesting is invalid or exceeds 64 levels" },
        { "quoted string after the root", "{}\"x\"", "catalog has content after its root object" },
        { "letter after the root", "{} x", "catalog has trailing non-whitespace data" },
        { "closer after the root", "{}}", "catalog has mismatched brackets" },
        { "single quote after the root", "{}'", "catalog uses a non-JSON single-quoted string" },
        { "single-quoted string", "{'a':1}", "catalog uses a non-JSON single-quoted string" },
        { "array at the root", "[1]", "catalog root must be an object" },
        { "array closed by a brace", "{\"a\":[1}}", "catalog has mismatched brackets" },
        { "closer before any root", "]", "catalog has mismatched brackets" },
        { "ends inside a string", "{\"a\":\"x", "catalog JSON is incomplete" },
        { "ends inside an escape", "{\"a\":\"\\", "catalog JSON is incomplete" },
        { "ends before the root closes", "{\"a\":1", "catalog JSON is incomplete" },
        { "no root at all", "   ", "catalog JSON is incomplete" },
        { "raw tab in a string", "{\"a\":\"x\ty\"}", "catalog contains an unescaped control character" },
        { "raw line feed in a string", "{\"a\":\"x\ny\"}", "catalog contains an unescaped control character" },
        { "integer beyond 64 bits", "{\"a\":9223372036854775808}", "catalog has a number outside the range of the JSON parser" },
        { "exponent beyond 32 bits", "{\"a\":1e2147483648}", "catalog has a number outside the range of the JSON parser" },
        { "lone minus sign", "{\"a\":-}", "catalog has a number outside the range of the JSON parser" },
        { "overlong quote in a string", "{\"a\":\"\xc0\xa2\"}", "catalog is not well-formed UTF-8" },
        { "sequence cut short", "{\"a\":\"\xe9\x87\"}", "catalog is not well-formed UTF-8" },
        { "NUL outside a string", std::string ("{}\0", 3), "catalog contains NUL" },
        { "NUL inside a string", std::string ("{\"\0\"}", 5), "catalog contains NUL" },
    };

    // The number rows sit just past common limits: 9223372036854775808 is 2^63, one more than the
    // largest signed 64-bit integer, and the exponent 2147483648 is 2^31, one more than the
    // largest signed 32-bit integer.
    for (const auto& c : cases)
    {
        // Passes size() instead of relying on a terminator, so the NUL rows reach the checker with
        // the NUL inside the range.
        const auto result = vdr::project::precheckCatalogJson (c.text.data(), c.text.size());
        // The message of an unexpectedly failed row is printed next to its name so that the
        // failing row identifies itself.
        if (c.expected == nullptr)
            EXPECT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        else
            EXPECT_EQ (result.getErrorMessage(), withPrefix (c.expected)) << c.name;
    }
}

TEST (CatalogPrecheck, RejectsAMissingOrEmptyOrOversizedRange)
{
    const char text[] = "{}";
    // The oversized range claims 2^31 bytes over a three-byte array, so it only passes if the size
    // is refused before any byte is read. The null-pointer range gives a non-zero size so that
    // only the pointer is at fault.
    for (const auto& [data, size] : { std::pair<const void*, std::uint64_t> { nullptr, 2 },
                                      { text, 0 },
                                      { text, std::uint64_t { 1 } << 31 } })
        EXPECT_EQ (vdr::project::precheckCatalogJson (data, size).getErrorMessage(),
                   withPrefix ("catalog size is invalid"));
}
