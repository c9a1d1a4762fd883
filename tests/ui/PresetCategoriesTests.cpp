/*
 * Checks how host program names are matched to the presets of a JSON catalogue and grouped into
 * categories for the preset window. normaliseProgramName reduces both sides to a comparable key.
 * buildPresetCategoriesFrom walks the catalogue's categories and presets in order, attaches each
 * preset to the first program whose key equals its sourceName's key, and drops presets that match
 * nothing and categories left empty. When the catalogue yields no category at all, it falls back
 * to one category listing every program, using the callback to name each program's collection.
 * getCurrentPresetName then picks the top-bar label for a program from the built categories.
 */
#include "core/PluginProcessor.h"
#include "ui/PresetCategories.h"
#include "ui/UiLanguage.h"

#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using vdr::test::utf8;

// The order here sets the program numbers that the expected categories refer to: index 0 is
// "Classic Model X" and index 10 is "Classic Rack Piano J".
const juce::StringArray factoryProgramNames { "Classic Model X", "Model X Line Out", "Model X 440 Hz", "Model X Pro",
                                              "Childhood Core", "Gorgeous X", "Model X2", "Model B Player",
                                              "Model B Line Out", "Model B Short Videos", "Classic Rack Piano J" };

juce::var parse (const char* json) { return juce::JSON::parse (utf8 (json)); }
} // namespace

TEST (PresetCategories, ProgramNamesMatchWhateverTheirSpacingCaseAndPunctuation)
{
    struct Row { const char* name; const char* normalised; };
    // Case is folded, and spaces and punctuation are removed while letters and digits are kept. So
    // "model-x 440hz!" and "Model X 440 Hz" both reduce to "modelx440hz". A name made only of
    // punctuation reduces to the empty string.
    for (const auto row : { Row { "Model X 440 Hz", "modelx440hz" }, Row { "model-x 440hz!", "modelx440hz" },
                            Row { "\xe7\xbb\x8f\xe5\x85\xb8 Model X\xef\xbc\x81", "\xe7\xbb\x8f\xe5\x85\xb8modelx" },
                            Row { "\xe3\x82\xaf\xe3\x83\xa9\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf", "\xe3\x82\xaf\xe3\x83\xa9\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf" },
                            Row { "Caf\xc3\xa9\xe3\x80\x80No.\xef\xbc\x91", "caf\xc3\xa9no\xef\xbc\x91" }, // ideographic space goes, accents and full-width digits stay
                            Row { "\xe3\x82\xaf\xe3\x83\xa9\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf\xe3\x83\xbb\xe3\x83\x94\xe3\x82\xa2\xe3\x83\x8e",
                                  "\xe3\x82\xaf\xe3\x83\xa9\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf\xe3\x83\x94\xe3\x82\xa2\xe3\x83\x8e" }, // the middle dot goes
                            Row { " .,;", "" }, Row { "", "" } })
        EXPECT_EQ (vdr::normaliseProgramName (utf8 (row.name)), utf8 (row.normalised)) << row.name;
}

TEST (PresetCategories, TheCatalogueGroupsEveryFactoryProgramUnderItsModel)
{
    const auto categories = vdr::buildPresetCategoriesFrom (vdr::parseEmbeddedJson ("PresetTranslations.json"),
                                                            factoryProgramNames, nullptr);

    struct Row { const char* name; const char* artwork; std::vector<int> programs; };
    // The categories come out in the catalogue's order. The last one shows that a category's
    // artwork need not equal its name.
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
            // The embedded catalogue supplies English, Chinese and Japanese texts for every preset
            // it matches here, so none of these fields is left empty.
            EXPECT_TRUE (entry.name.isNotEmpty() && entry.nameZh.isNotEmpty() && entry.nameJa.isNotEmpty());
            EXPECT_TRUE (entry.description.isNotEmpty() && entry.descriptionZh.isNotEmpty() && entry.descriptionJa.isNotEmpty());
        }
        EXPECT_EQ (programs, expected[c].programs) << expected[c].name;
    }

    // "Model X 440Hz" in the catalogue finds the program spelt "Model X 440 Hz".
    EXPECT_EQ (categories[0].entries[2].name, juce::String ("Model X 440 Hz"));
    EXPECT_EQ (categories[3].nameZh, utf8 ("\xe5\x85\xb6\xe4\xbb\x96"));
}

TEST (PresetCategories, UnmatchedPresetsAreSkippedEmptyCategoriesDroppedAndDuplicatesKept)
{
    // The first category's only preset matches no program, so that category is dropped entirely.
    // In the second, "a" and "b" both normalise to the key of "Model B Player" (program 7), so
    // both are kept, while "c" is skipped.
    const auto catalogue = parse (R"({ "categories": [
        { "artwork": "Model B", "names": ["B"], "presets": [ { "sourceName": "nothing like it" } ] },
        { "artwork": "", "names": ["Mixed", "zh"], "presets": [
            { "id": "a", "sourceName": "MODEL B PLAYER", "names": ["One"] },
            { "id": "b", "sourceName": "model b player", "names": ["Two"], "descriptions": ["d", "dz", "dj"] },
            { "id": "c", "sourceName": "Gone" } ] } ] })");

    const auto categories = vdr::buildPresetCategoriesFrom (catalogue, factoryProgramNames, nullptr);
    ASSERT_EQ (categories.size(), 1u);
    EXPECT_EQ (categories[0].name, juce::String ("Mixed"));
    // A category's names array is read as English, Chinese and Japanese in turn. A shorter array
    // leaves the missing languages empty rather than copying the English name.
    EXPECT_EQ (categories[0].nameZh, juce::String ("zh"));
    EXPECT_TRUE (categories[0].nameJa.isEmpty());
    ASSERT_EQ (categories[0].entries.size(), 2u);
    for (const auto& entry : categories[0].entries)
        EXPECT_EQ (entry.program, 7);
    EXPECT_EQ (categories[0].entries[1].id, juce::String ("b"));
    EXPECT_EQ (categories[0].entries[1].descriptionJa, juce::String ("dj"));
    // Entry "a" has only an English name. Its other languages stay empty here, and the English
    // fallback is applied only when a label is chosen for display.
    EXPECT_TRUE (categories[0].entries[0].nameZh.isEmpty());
}

TEST (PresetCategories, WithoutAUsableCatalogueOneCategoryListsEveryProgram)
{
    const juce::StringArray names { "First", "Second" };
    // These four cases are: no value, an array instead of an object, "categories" that is not an
    // array, and a category whose preset matches nothing. Every one leaves no category, so each
    // triggers the same fallback.
    for (const auto& catalogue : { juce::var(), parse ("[1, 2]"), parse (R"({ "categories": "none" })"),
                                   parse (R"({ "categories": [ { "presets": [ { "sourceName": "Third" } ] } ] })") })
    {
        // The callback names a program's collection. An empty result is shown as "Unavailable" in
        // the generated descriptions, as program 1 shows.
        const auto categories = vdr::buildPresetCategoriesFrom (catalogue, names, [] (int program) {
            return program == 0 ? juce::String ("Factory") : juce::String();
        });

        ASSERT_EQ (categories.size(), 1u);
        EXPECT_EQ (categories[0].name, juce::String ("Presets"));
        EXPECT_TRUE (categories[0].artwork.isEmpty());
        ASSERT_EQ (categories[0].entries.size(), 2u);
        EXPECT_EQ (categories[0].entries[1].program, 1);
        EXPECT_EQ (categories[0].entries[1].name, juce::String ("Second"));
        EXPECT_EQ (categories[0].entries[0].description,
                   juce::String ("A carefully profiled sound from the Factory collection. Select a preset to audition it; "
                                 "Cancel restores your previous sound."));
        EXPECT_TRUE (categories[0].entries[1].description.contains ("the Unavailable collection"));
        EXPECT_EQ (categories[0].nameZh, utf8 ("\xe5\x85\xa8\xe9\x83\xa8\xe9\x9f\xb3\xe8\x89\xb2"));
        EXPECT_TRUE (categories[0].nameJa.isEmpty());
        EXPECT_TRUE (categories[0].entries[1].descriptionZh.contains (utf8 ("\xe2\x80\x9cUnavailable\xe2\x80\x9d")));
        EXPECT_TRUE (categories[0].entries[0].nameZh.isEmpty());
    }
}

namespace vdr
{
namespace
{
// Collects the names the processor itself reports for its programs, so the test matches against
// the real program list rather than a copied one.
juce::StringArray getHostProgramNames (juce::AudioProcessor& processor)
{
    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.add (processor.getProgramName (i));
    return names;
}

juce::var parseCatalogue (const char* json)
{
    return juce::JSON::parse (juce::String::fromUTF8 (json));
}

std::vector<int> programsOf (const PresetCategory& category)
{
    std::vector<int> programs;
    for (const auto& entry : category.entries)
        programs.push_back (entry.program);
    return programs;
}

// Returns an empty collection name for every program. It only matters if the fallback category is
// built, and with these catalogues it never is.
const auto noCollection = [] (int) { return juce::String(); };
} // namespace

TEST (PresetCategories, TheFactoryLibraryFillsFourCategoriesAndEveryProgramHasItsPlace)
{
    VelnoraDravoKeysAudioProcessor processor;
    const auto names = getHostProgramNames (processor);
    ASSERT_EQ (names.size(), 11);

    // getPresetCatalogue supplies the built-in catalogue, so this checks that the shipped data
    // matches the shipped programs.
    const auto categories = buildPresetCategoriesFrom (getPresetCatalogue(), names, noCollection);

    struct Expected { const char* name; const char* artwork; std::vector<int> programs; };
    const Expected expected[] = {
        { "Model X", "Model X", { 0, 1, 2, 3, 4, 5 } },
        { "Model X2", "Model X2", { 6 } },
        { "Model B", "Model B", { 7, 8, 9 } },
        { "Other", "Classic Rack Piano", { 10 } },
    };

    ASSERT_EQ (categories.size(), std::size (expected));
    // A multiset rather than a set, so that a program listed twice shows up as a count of 2
    // instead of being hidden.
    std::multiset<int> listed;

    for (size_t c = 0; c < categories.size(); ++c)
    {
        EXPECT_EQ (categories[c].name, expected[c].name);
        EXPECT_EQ (categories[c].artwork, expected[c].artwork);
        EXPECT_EQ (programsOf (categories[c]), expected[c].programs) << expected[c].name;

        for (const auto& entry : categories[c].entries)
        {
            listed.insert (entry.program);
            // Every preset carries its own texts in all three languages.
            for (const auto* text : { &entry.name, &entry.nameZh, &entry.nameJa, &entry.description, &entry.descriptionZh,
                                      &entry.descriptionJa, &entry.id })
                EXPECT_TRUE (text->isNotEmpty()) << entry.name;
        }
    }

    // Each program exactly once: opening the window never has to pick a program to show a preset.
    for (int program = 0; program < names.size(); ++program)
        EXPECT_EQ (listed.count (program), 1u) << names[program];

    // The catalogue spells the tuning preset "Model X 440 Hz"; the library calls it "Model X 440Hz".
    EXPECT_EQ (categories[0].entries[2].name, "Model X 440 Hz");
    // The two spellings differ only by a space, and normalisation gives both the key
    // "modelx440hz", which is what lets the preset find program 2.
    EXPECT_EQ (names[2], "Model X 440Hz");
    EXPECT_EQ (categories[3].nameZh, juce::String (juce::CharPointer_UTF8 ("\xe5\x85\xb6\xe4\xbb\x96")));
}

TEST (PresetCategories, ASourceNameMatchesTheFirstProgramDifferingOnlyInSpacingCaseOrPunctuation)
{
    // "Model X 44" reduces to "modelx44", which equals no program key, so matching is whole-key
    // equality rather than a prefix test. The "empty" category loses its only preset and
    // disappears.
    const auto catalogue = parseCatalogue (R"({ "categories": [
        { "id": "x", "artwork": "Model X", "names": ["Model X", "", "X-ja"], "presets": [
            { "id": "a", "sourceName": "Model X 440Hz", "names": ["Model X 440 Hz"], "descriptions": ["tuned"] },
            { "id": "b", "sourceName": "model x 440 hz", "names": ["Twin"], "descriptions": [] },
            { "id": "c", "sourceName": "Model X 44", "names": ["Nothing"] } ] },
        { "id": "empty", "names": ["Empty"], "presets": [ { "sourceName": "Nowhere" } ] },
        { "id": "b", "artwork": "Model B", "names": ["Model B"], "presets": [
            { "id": "d", "sourceName": "Model B", "names": ["B", "B-zh", "B-ja"], "descriptions": ["d", "d-zh", "d-ja"] } ] } ] })");

    // Programs 1 and 2 both reduce to "modelx440hz", and program 3 reduces to "modelx4400hz". So
    // only the first of the two equal keys, program 1, receives matches.
    const juce::StringArray programs { "Model B", "MODEL-X 440 hz", "Model X 440 Hz", "Model X 4400Hz" };
    const auto categories = buildPresetCategoriesFrom (catalogue, programs, noCollection);

    ASSERT_EQ (categories.size(), 2u); // the category whose preset matched nothing is gone, order kept
    EXPECT_EQ (categories[0].name, "Model X");
    EXPECT_EQ (categories[0].nameZh, "");
    EXPECT_EQ (categories[0].nameJa, "X-ja");
    // Both presets that reduce to the same name point to the first program of that name.
    EXPECT_EQ (programsOf (categories[0]), (std::vector<int> { 1, 1 }));
    EXPECT_EQ (categories[0].entries[0].description, "tuned");
    // An empty descriptions array gives an empty description, with no text generated in its place.
    EXPECT_EQ (categories[0].entries[1].description, "");
    EXPECT_EQ (categories[0].entries[1].id, "b");

    const auto& b = categories[1].entries.at (0);
    EXPECT_EQ (b.program, 0);
    const std::vector<juce::String> fields { b.name, b.nameZh, b.description, b.descriptionZh, b.nameJa, b.descriptionJa, b.id };
    // A preset's names and descriptions arrays are each read as English, Chinese and Japanese, and
    // the entry's id is the preset's own id, not the category's.
    EXPECT_EQ (fields, (std::vector<juce::String> { "B", "B-zh", "d", "d-zh", "B-ja", "d-ja", "d" }));
}

TEST (PresetCategories, TheTopBarNamesTheCurrentProgramsPresetOrTheProgramItself)
{
    std::vector<PresetCategory> categories (2);
    // The braces fill program, name, nameZh, description, descriptionZh, nameJa, descriptionJa and
    // id in turn, so "San" is the Japanese name of program 3 and "Wu" the Chinese name of program
    // 5.
    categories[0].entries = { { 3, "Three", "", "", "", "San", "", "" } };
    categories[1].entries = { { 5, "Five", "Wu", "", "", "", "", "" }, { 3, "Three again", "San-zh", "", "", "", "", "" } };

    struct Case { int program; juce::String programName; UiLanguage language; const char* expected; };
    const Case cases[] = {
        { 3, "p3", UiLanguage::English, "Three" },
        { 3, "p3", UiLanguage::Chinese, "Three" },   // empty Chinese name: the English one, from the first listing
        { 3, "p3", UiLanguage::Japanese, "San" },
        { 5, "p5", UiLanguage::Chinese, "Wu" },
        { 5, "p5", UiLanguage::Japanese, "Five" },
        { 7, "Own Name", UiLanguage::Chinese, "Own Name" },   // in no category: never another preset's name
        { 7, "", UiLanguage::English, "Unavailable" },
    };

    // Program 3 is listed twice, and the first listing in category order supplies its label. A
    // program in no category shows its own name, or "Unavailable" when that name is empty.
    for (const auto& c : cases)
        EXPECT_EQ (getCurrentPresetName (categories, c.program, c.programName, c.language), c.expected) << c.program;

    // With no categories at all, every program falls through to its own name.
    EXPECT_EQ (getCurrentPresetName ({}, 0, "Solo", UiLanguage::English), "Solo");
}

} // namespace vdr
