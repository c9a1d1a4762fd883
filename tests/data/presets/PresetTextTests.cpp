/*
 * Tests the text entry points against deeply nested input. A member nested to a chosen depth is
 * inserted into a written built-in preset: 64 levels are read, while 65 and more are refused with
 * the root-object message. Malformed text is refused with that same message, and the record keeps
 * its sentinel id.
 */
#include <gtest/gtest.h>

#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"
#include "data/presets/PresetText.h"

namespace
{
juce::String nestedArrays (int depth)
{
    return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
}

/** A valid preset text with one extra (ignored) member nested `depth` levels below the root. */
juce::String presetWithExtraNesting (int depth)
{
    auto text = juce::JSON::toString (vdr::presets::writePreset (vdr::presets::makeBuiltInPresets().front()), true);
    // The inserted value has depth - 1 array levels inside the root object, so depth 3 gives
    // {"extra":[[]],...}.
    return text.replaceFirstOccurrenceOf ("{", "{\"extra\":" + nestedArrays (depth - 1) + ",");
}
} // namespace

TEST (PresetText, NestingIsBoundedBeforeTheRecursiveParserRuns)
{
    constexpr auto presetInvalid = "Preset JSON root must be an object";
    constexpr auto mappingInvalid = "Sample mapping JSON must be an object";

    struct Row { const char* name; juce::String text; bool accepted; };
    const Row rows[] = {
        { "written preset with a nested extra member", presetWithExtraNesting (3), true },
        { "64 levels", presetWithExtraNesting (64), true },
        { "65 levels", presetWithExtraNesting (65), false },
        { "100,000 levels inside the object", presetWithExtraNesting (100000), false },
        { "100,000 levels at the root", nestedArrays (100000), false },
        { "unbalanced", "{\"a\":[}", false },
        { "empty", "", false },
        { "not JSON", "{oops}", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        vdr::ProgramRecord record;
        record.id = "untouched";
        const auto result = vdr::presets::readPresetText (row.text, record);

        if (row.accepted)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (record.id, "builtin.classic-plastic");
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), presetInvalid);
            EXPECT_EQ (record.id, "untouched");
        }
    }

    vdr::SampleMapping mapping;
    // The mapping reader has the same bound and reports its own message, while a shallow mapping
    // still reads.
    EXPECT_EQ (vdr::presets::readSampleMappingText ("{\"regions\":" + nestedArrays (100000) + "}", mapping).getErrorMessage(),
               mappingInvalid);
    EXPECT_EQ (vdr::presets::readSampleMappingText (nestedArrays (100000), mapping).getErrorMessage(), mappingInvalid);
    ASSERT_TRUE (vdr::presets::readSampleMappingText (R"({"encryptedBankId":"b","regions":[{"keyLow":5}]})", mapping).wasOk());
    EXPECT_EQ (mapping.regions.at (0).keyLow, 5);
}
