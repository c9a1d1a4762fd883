/*
 * Tests how the preset catalogue is built. It checks the name normalisation that matches catalogue
 * entries to program names, and the grouping of the eleven factory programs into models from the
 * embedded translation file. It also checks how a hand-written catalogue's unmatched, duplicate
 * and empty entries are treated, and the single fallback category produced when the catalogue is
 * missing or malformed. Each test gives buildPresetCategoriesFrom a parsed JSON value and a list
 * of program names, then checks the categories, entries and program indices it returns.
 */
#include "editor/PresetCategories.h"
#include "editor/UiLanguage.h"

#include <gtest/gtest.h>

namespace
{
// Reads the bytes as UTF-8, so the escaped multibyte literals below compare as the same text the
// catalogue code produces.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Listed in program order, so an entry's program is its index here: "Model B Player" is 7 and
// "Classic Rack Piano J" is 10.
const juce::StringArray factoryProgramNames { "Classic Model X", "Model X Line Out", "Model X 440 Hz", "Model X Pro",
                                              "Childhood Core", "Gorgeous X", "Model X2", "Model B Player",
                                              "Model B Line Out", "Model B Short Videos", "Classic Rack Piano J" };

juce::var parse (const char* json) { return juce::JSON::parse (utf8 (json)); }
} // namespace

TEST (PresetCategories, ProgramNamesMatchWhateverTheirSpacingCaseAndPunctuation)
{
    struct Row { const char* name; const char* normalised; };
    // Spaces, hyphens and punctuation are dropped and ASCII is lowercased, so "model-x 440hz!"
    // becomes "modelx440hz". Non-ASCII letters in the third and fourth rows are kept, the third
    // row's trailing multibyte character is dropped, and a name made only of punctuation gives the
    // same empty result as an empty name.
    for (const auto row : { Row { "Model X 440 Hz", "modelx440hz" }, Row { "model-x 440hz!", "modelx440hz" },
                            Row { "\xe7\xbb\x8f\xe5\x85\xb8 Model X\xef\xbc\x81", "\xe7\xbb\x8f\xe5\x85\xb8modelx" },
                            Row { "\xe3\x82\xaf\xe3\x83\xa9\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf", "\xe3\x82\xaf\xe3\x83\xa9\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf" },
                            Row { " .,;", "" }, Row { "", "" } })
        EXPECT_EQ (vdr::normaliseProgramName (utf8 (row.name)), utf8 (row.normalised)) << row.name;
}

TEST (PresetCategories, TheCatalogueGroupsEveryFactoryProgramUnderItsModel)
{
    // The real embedded catalogue is matched against the factory names with no description
    // callback.
    const auto categories = vdr::buildPresetCategoriesFrom (vdr::parseEmbeddedJson ("PresetTranslations.json"),
                                                            factoryProgramNames, nullptr);

    struct Row { const char* name; const char* artwork; std::vector<int> programs; };
    // Categories keep catalogue order, and the last one's artwork differs from its name, so both
    // are checked. Program 10 lands in "Other".
    const std::vector<Row> expected { { "Model X", "Model X", { 0, 1, 2, 3, 4, 5 } }, { "Model X2", "Model X2", { 6 } },
                                      { "Model B", "Model B", { 7, 8, 9 } }, { "Other", "Classic Rack Piano", { 10 } } };
    ASSERT_EQ (categories.size(), expected.size());

    for (size_t c = 0; c < expected.size(); ++c)
    {
        EXPECT_EQ (categories[c].name, juce::String (expected[c].name));
        EXPECT_EQ (categories[c].artwork, juce::String (expected[c].artwork));
        std::vector<int> programs;
        for (const auto& entry : categories[c].entries)
        {
            programs.push_back (entry.program);
            // Every matched entry must carry a name and a description in all three languages.
            EXPECT_TRUE (entry.name.isNotEmpty() && entry.nameZh.isNotEmpty() && entry.nameJa.isNotEmpty());
            EXPECT_TRUE (entry.description.isNotEmpty() && entry.descriptionZh.isNotEmpty() && entry.descriptionJa.isNotEmpty());
        }
        EXPECT_EQ (programs, expected[c].programs) << expected[c].name;
    }

    // "Model X 440Hz" in the catalogue finds the program spelt "Model X 440 Hz".
    EXPECT_EQ (categories[0].entries[2].name, juce::String ("Model X 440 Hz"));
    // The last category's Chinese name comes from the catalogue's names list.
    EXPECT_EQ (categories[3].nameZh, utf8 ("\xe5\x85\xb6\xe4\xbb\x96"));
}

TEST (PresetCategories, UnmatchedPresetsAreSkippedEmptyCategoriesDroppedAndDuplicatesKept)
{
    // The first category's only preset matches no program, so that category is dropped. In the
    // second, "a" and "b" both normalise to "modelbplayer" and both map to program 7, while "c"
    // matches nothing and is skipped.
    const auto catalogue = parse (R"({ "categories": [
        { "artwork": "Model B", "names": ["B"], "presets": [ { "sourceName": "nothing like it" } ] },
        { "artwork": "", "names": ["Mixed", "zh"], "presets": [
            { "id": "a", "sourceName": "MODEL B PLAYER", "names": ["One"] },
            { "id": "b", "sourceName": "model b player", "names": ["Two"], "descriptions": ["d", "dz", "dj"] },
            { "id": "c", "sourceName": "Gone" } ] } ] })");

    const auto categories = vdr::buildPresetCategoriesFrom (catalogue, factoryProgramNames, nullptr);
    ASSERT_EQ (categories.size(), 1u);
    EXPECT_EQ (categories[0].name, juce::String ("Mixed"));
    EXPECT_EQ (categories[0].nameZh, juce::String ("zh"));
    // Only two category names are given, so the Japanese name stays empty.
    EXPECT_TRUE (categories[0].nameJa.isEmpty());
    ASSERT_EQ (categories[0].entries.size(), 2u);
    for (const auto& entry : categories[0].entries)
        EXPECT_EQ (entry.program, 7);
    // Duplicates keep catalogue order: entry 1 is "b", and its third description fills the
    // Japanese field.
    EXPECT_EQ (categories[0].entries[1].id, juce::String ("b"));
    EXPECT_EQ (categories[0].entries[1].descriptionJa, juce::String ("dj"));
    // "a" gives a single name, so its Chinese name is left empty.
    EXPECT_TRUE (categories[0].entries[0].nameZh.isEmpty());
}

TEST (PresetCategories, WithoutAUsableCatalogueOneCategoryListsEveryProgram)
{
    const juce::StringArray names { "First", "Second" };
    // Four unusable catalogues: no value, an array, a "categories" that is not an array, and a
    // category whose only preset matches neither program. Each must give the same one-category
    // fallback.
    for (const auto& catalogue : { juce::var(), parse ("[1, 2]"), parse (R"({ "categories": "none" })"),
                                   parse (R"({ "categories": [ { "presets": [ { "sourceName": "Third" } ] } ] })") })
    {
        // The callback names a collection per program: program 0 gets "Factory" and program 1 an
        // empty string.
        const auto categories = vdr::buildPresetCategoriesFrom (catalogue, names, [] (int program) {
            return program == 0 ? juce::String ("Factory") : juce::String();
        });

        ASSERT_EQ (categories.size(), 1u);
        EXPECT_EQ (categories[0].name, juce::String ("Presets"));
        EXPECT_TRUE (categories[0].artwork.isEmpty());
        ASSERT_EQ (categories[0].entries.size(), 2u);
        EXPECT_EQ (categories[0].entries[1].program, 1);
        EXPECT_EQ (categories[0].entries[1].name, juce::String ("Second"));
        // The fallback description embeds the collection name, and the empty name of program 1
        // appears as "Unavailable".
        EXPECT_EQ (categories[0].entries[0].description,
                   juce::String ("A carefully profiled sound from the Factory collection. Select a preset to audition it; "
                                 "Cancel restores your previous sound."));
        EXPECT_TRUE (categories[0].entries[1].description.contains ("the Unavailable collection"));
    }
}
