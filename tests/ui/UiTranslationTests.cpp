/*
 * Tests the embedded interface translation table and the code around it. The first test reads the
 * "ui" object of the embedded JSON and compares its keys with expectedKeys by position, so a key
 * that is added, removed or moved in the JSON also needs the same change in that array. Later
 * tests check several other pieces: translateUi, the look-and-feel's translate, the mapping
 * between languages and codes, the suffix lookup of embedded JSON, reading array elements, and the
 * embedded resource table. Both English and any text that is not a key come back from translateUi
 * unchanged.
 */
#include "ui/UiLanguage.h"
#include "ui/UiResources.h"
#include "ui/VdrLookAndFeel.h"

#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace vdr
{
namespace
{
// Every text the interface passes through the table, in the table's order.
const char* const expectedKeys[] = {
    "No IR", "Custom", "Key down (red)", "Key up (white)", "Voices", "1 cycle / ",
    "DAC -> Reverb -> Speaker IR -> Saturation", "Presets", "Preset info", "CONFIRM", "CANCEL", "Close", "Far",
    "Distance", "Other", "Classic Rack Piano", "BASIC", "AMP / VOICE", "FILTER", "LFO", "FX / OUTPUT", "Pitch",
    "Velocity", "Speaker", "Type", "Curve", "Tune", "Sensitivity", "Mix", "Cents", "A4 Hz", "Crystal kHz",
    "Linear", "Exponential", "Logarithmic", "Sine", "Triangle", "Bypass", "Low-pass", "High-pass", "Band-pass",
    "Soft", "Hard", "Fixed", "Zero order", "Linear / FIR", "Smooth", "Hold + 1-pole", "ON", "OFF", "Continuous",
    "Output", "Polyphony", "Attack", "Decay", "Sustain", "Release", "Volume steps", "Release floor",
    "Repeated-note cutoff", "Cutoff time", "Trigger delay", "Envelope", "Voice / Trigger", "Filter", "Cutoff",
    "Resonance", "Envelope amount", "Velocity minimum", "Response / Velocity", "Pitch depth", "Amplitude depth",
    "Speed", "Delay", "Pitch quantization", "Reverb", "Dry / Wet", "Room size", "Damping", "Stereo width",
    "Freeze", "Speaker IR", "Near IR index", "Far IR index", "Wet mix", "Bit depth", "Source transition",
    "FIR order", "DAC degradation", "Output rate", "Output transition", "Nyquist filter", "Start above Nyquist",
    "Slope", "Saturation", "Drive", "Source / DAC", "Amplitude", "Note behavior",
    "Velocity curve and sensitivity stay linked to Basic.", "Control how each new note starts.",
    "Curve follows the amplitude envelope.", "Soft notes scale the complete cutoff envelope.",
    "Before the speaker", "Reverb -> Speaker IR -> Saturation -> DAC", "Source sample",
    "Source and output transitions are independent.", "Independent from DAC degradation.",
    "Global ADSR / hold shown: 1 s / ", " s total", "Velocity 1 - 127 / cutoff ratio", "2 cycles / ",
    "Transfer curve / output range +/-", "Room illustration / not a measured response", "About", "Version",
    "Build", "A little keyboard. A lot of memories.",
    "Chinese toy and beginner keyboards, recreated as a sample instrument.", "Project & use",
    "An independently developed sound engine, created to share familiar sounds and introduce KOLVAR Tonemark "
    "to more musicians.",
    "Credits & notice",
    "Instrument illustrations are for identification and explanatory purposes only. Related names and "
    "trademarks belong to their respective owners; no affiliation or endorsement is implied.",
    "The plugin is provided as-is, without a guarantee of suitability or uninterrupted operation. Save your "
    "projects regularly and monitor at a safe level.",
    "Made with JUCE. Embedded fonts: Arimo and Noto Sans (SIL OFL). Native vector interface; no SVG runtime."
};

using test::utf8;

// Each key holds an array of exactly two texts, one for each of the two non-English languages the
// later cases check. Neither text may be a number or empty, so a missing translation fails here
// instead of showing up as blank text in the interface.
TEST (UiTranslationTable, HoldsEveryKeyOnceInOrderWithTwoNonEmptyTexts)
{
    // The file is found by the end of its name, ignoring letter case. A name that is not found
    // gives a void var, so table["ui"] has no object and the assertion below stops the test.
    const auto table = parseEmbeddedJson ("UiTranslations.json");
    auto* ui = table["ui"].getDynamicObject();
    ASSERT_NE (ui, nullptr);

    const auto& properties = ui->getProperties();
    // The count is checked first so the index loop below never reads past the end of expectedKeys
    // when the JSON has extra properties.
    ASSERT_EQ (properties.size(), (int) std::size (expectedKeys));

    for (int i = 0; i < properties.size(); ++i)
    {
        // A DynamicObject keeps its properties in the order they were parsed, which is what makes
        // comparing by index meaningful.
        const auto key = properties.getName (i).toString();
        // Every failure in this iteration is labelled with the key, which makes a bad row easy to
        // find.
        SCOPED_TRACE (key);
        EXPECT_EQ (key, utf8 (expectedKeys[i]));

        const auto* texts = properties.getValueAt (i).getArray();
        ASSERT_NE (texts, nullptr);
        // Because this is an ASSERT inside the loop, the whole test ends at the first key whose
        // value has the wrong shape.
        ASSERT_EQ (texts->size(), 2);

        for (const auto& text : *texts)
        {
            EXPECT_TRUE (text.isString());
            EXPECT_TRUE (text.toString().isNotEmpty());
        }
    }
}

TEST (UiTranslationTable, FragmentsComposedWithNumbersKeepTheirOuterSpaces)
{
    // These keys are glued to a number on one side; their texts must keep the gap on that side.
    for (auto language : { UiLanguage::Chinese, UiLanguage::Japanese })
    {
        // English is not checked here because it returns the key itself, which already has the
        // space. For example, a total composed as "3" followed by this translation must keep the
        // space after the 3.
        EXPECT_TRUE (translateUi (" s total", language).startsWithChar (' '));

        for (const auto* prefix : { "1 cycle / ", "2 cycles / ", "Global ADSR / hold shown: 1 s / " })
            EXPECT_TRUE (translateUi (prefix, language).endsWithChar (' ')) << prefix;
    }
}

// One lookup row. Both strings are UTF-8 literals and pass through utf8 before they are compared.
struct TranslationCase
{
    const char* key;
    UiLanguage language;
    const char* expected;
};

TEST (UiTranslation, LooksUpKeysInEachLanguage)
{
    // Matching is exact: "close" and "Close " differ from "Close" only by letter case or a
    // trailing space, and both come back untranslated. The empty key stays empty in every
    // language.
    const TranslationCase cases[] = {
        // English is the key itself, whether or not the table knows it.
        { "Close", UiLanguage::English, "Close" },
        { "Model B", UiLanguage::English, "Model B" },
        { "", UiLanguage::English, "" },
        // Rows other parts of the interface rely on, exactly.
        { "Close", UiLanguage::Chinese, "近" },
        { "Close", UiLanguage::Japanese, "近距離" },
        { "Far", UiLanguage::Chinese, "远" },
        { "Far", UiLanguage::Japanese, "遠距離" },
        { "Distance", UiLanguage::Chinese, "距离" },
        { "Distance", UiLanguage::Japanese, "距離" },
        { "Presets", UiLanguage::Chinese, "预设" },
        { "Presets", UiLanguage::Japanese, "プリセット" },
        { "Preset info", UiLanguage::Chinese, "预设介绍" },
        { "Preset info", UiLanguage::Japanese, "プリセット情報" },
        { "CONFIRM", UiLanguage::Chinese, "确认" },
        { "CONFIRM", UiLanguage::Japanese, "適用" },
        { "CANCEL", UiLanguage::Chinese, "取消" },
        { "CANCEL", UiLanguage::Japanese, "キャンセル" },
        { "About", UiLanguage::Chinese, "关于" },
        { "About", UiLanguage::Japanese, "このプラグインについて" },
        { "Version", UiLanguage::Chinese, "版本" },
        { "Version", UiLanguage::Japanese, "バージョン" },
        { "Build", UiLanguage::Chinese, "构建" },
        { "Build", UiLanguage::Japanese, "ビルド" },
        { "Classic Rack Piano", UiLanguage::Chinese, "经典机架钢琴" },
        // Texts that are not keys pass through: model names, other letter case, the empty text.
        { "Model B", UiLanguage::Japanese, "Model B" },
        { "Model X2", UiLanguage::Chinese, "Model X2" },
        { "close", UiLanguage::Chinese, "close" },
        { "Close ", UiLanguage::Japanese, "Close " },
        { "", UiLanguage::Chinese, "" },
        { "", UiLanguage::Japanese, "" },
        // Properties of the table outside "ui" are not keys.
        { "schemaVersion", UiLanguage::Chinese, "schemaVersion" },
        // A value outside the enumeration has no column: the key stays.
        { "Close", static_cast<UiLanguage> (7), "Close" },
    };

    // The failure message prints the language as its integer, so the out-of-range row 7 can be
    // told apart from the others.
    for (const auto& c : cases)
        EXPECT_EQ (translateUi (utf8 (c.key), c.language), utf8 (c.expected))
            << "key \"" << c.key << "\", language " << (int) c.language;
}

// translate reads the public uiLanguage field at each call, so assigning the field switches the
// language at once with no other step.
TEST (UiTranslation, TheLookAndFeelTranslatesInItsLanguage)
{
    VdrLookAndFeel lookAndFeel;
    // A new look-and-feel starts in English, so translate returns its input unchanged until the
    // field is set.
    EXPECT_EQ (lookAndFeel.uiLanguage, UiLanguage::English);
    EXPECT_EQ (lookAndFeel.translate ("Far"), "Far");

    lookAndFeel.uiLanguage = UiLanguage::Japanese;
    EXPECT_EQ (lookAndFeel.translate ("Far"), utf8 ("遠距離"));

    lookAndFeel.uiLanguage = UiLanguage::Chinese;
    EXPECT_EQ (lookAndFeel.translate ("Far"), utf8 ("远"));
}

// Converting an out-of-range language to a code falls back to "en". Converting a code back is
// case-sensitive and does no trimming, so "JA", "zh-cn", "zh", "ja ", "" and "fr" all give
// English.
TEST (UiLanguageCodes, MapBothWaysAndOnlyExactCodesAreKnown)
{
    EXPECT_EQ (getUiLanguageCode (UiLanguage::English), "en");
    EXPECT_EQ (getUiLanguageCode (UiLanguage::Chinese), "zh-CN");
    EXPECT_EQ (getUiLanguageCode (UiLanguage::Japanese), "ja");
    EXPECT_EQ (getUiLanguageCode (static_cast<UiLanguage> (-1)), "en");

    const std::pair<const char*, UiLanguage> codes[] = {
        { "en", UiLanguage::English }, { "zh-CN", UiLanguage::Chinese }, { "ja", UiLanguage::Japanese },
        { "JA", UiLanguage::English }, { "zh-cn", UiLanguage::English }, { "zh", UiLanguage::English },
        { "ja ", UiLanguage::English }, { "", UiLanguage::English }, { "fr", UiLanguage::English },
    };

    // Each pair is a code and the language it must map to; the code is printed when a pair fails.
    for (const auto& [code, language] : codes)
        EXPECT_EQ (getUiLanguageForCode (code), language) << code;
}

//==============================================================================
TEST (EmbeddedJson, ParsesByFileNameSuffixWithoutLetterCase)
{
    EXPECT_TRUE (parseEmbeddedJson ("UiTranslations.json")["ui"].getDynamicObject() != nullptr);
    // The name is compared without letter case, so both the stem and the extension may be written
    // in any case.
    EXPECT_TRUE (parseEmbeddedJson ("uitranslations.JSON")["ui"].getDynamicObject() != nullptr);
    // A name with directories in front does not match, so the query is compared with the end of
    // the stored name, not the stored name with the end of the query.
    EXPECT_TRUE (parseEmbeddedJson ("resources/ui/UiTranslations.json").isVoid());
    EXPECT_TRUE (parseEmbeddedJson ("Missing.json").isVoid());
    // The empty name finds nothing, even though "" is the end of every name.
    EXPECT_TRUE (parseEmbeddedJson ("").isVoid());
    // A null name gives a void var rather than being dereferenced.
    EXPECT_TRUE (parseEmbeddedJson (nullptr).isVoid());
    // A font matches by name but is no JSON text.
    EXPECT_TRUE (parseEmbeddedJson ("Arimo-Regular.ttf").isVoid());
}

// An element is turned into text with toString, so the number 2 gives "2". A void element, an
// index outside the array (3 or -1), an empty array, a string, a void var and an object all give
// "".
TEST (EmbeddedJson, ArrayElementTextIsEmptyOutsideAnArray)
{
    juce::Array<juce::var> elements { juce::var ("first"), juce::var (2), juce::var() };
    const juce::var array (elements);

    EXPECT_EQ (getArrayElementText (array, 0), "first");
    EXPECT_EQ (getArrayElementText (array, 1), "2");
    EXPECT_EQ (getArrayElementText (array, 2), "");
    EXPECT_EQ (getArrayElementText (array, 3), "");
    EXPECT_EQ (getArrayElementText (array, -1), "");
    EXPECT_EQ (getArrayElementText (juce::var (juce::Array<juce::var>()), 0), "");
    EXPECT_EQ (getArrayElementText (juce::var ("text"), 0), "");
    EXPECT_EQ (getArrayElementText (juce::var(), 0), "");
    // A DynamicObject var is not an array, so it gives "" just as a plain string does.
    EXPECT_EQ (getArrayElementText (juce::var (new juce::DynamicObject()), 0), "");
}

// Lookup ignores letter case, so two names that differ only in case would make the second
// unreachable. The lowercased name set rejects that, and every entry must carry bytes.
TEST (EmbeddedUiResources, EveryFileIsEmbeddedOnceWithItsBytes)
{
    std::set<juce::String> names;

    for (const auto& resource : getEmbeddedUiResources())
    {
        EXPECT_TRUE (resource.hasData()) << resource.fileName;
        // set::insert returns false in second when the lowercased name is already present, which
        // means a duplicate.
        EXPECT_TRUE (names.insert (juce::String (resource.fileName).toLowerCase()).second) << resource.fileName;
    }

    // Each file the interface needs must appear exactly once in the table.
    for (const auto* name : { "UiTranslations.json", "Arimo-Regular.ttf", "NotoSans-Light.ttf",
                              "NotoSans-Medium.ttf", "NotoSansSC-Medium.ttf" })
        EXPECT_EQ (names.count (juce::String (name).toLowerCase()), 1u) << name;
}

// Runs findUiResourceIn over a local table. firstMatch returns the first entry whose name ends
// with the query, even one with no bytes. firstWithData skips entries with a null pointer or a
// size of zero. For example, "Empty.json" gives entry 0 with firstMatch but entry 1,
// "deeper/Empty.json", with firstWithData. "Zero.json" with firstWithData finds nothing, because
// its size is 0 even though its pointer is set.
TEST (EmbeddedUiResources, LookupTakesTheFirstMatchOrTheFirstWithBytes)
{
    // The bytes are static so the table's pointers stay valid for the whole test.
    static const char bytes[] = "{}";
    const std::vector<EmbeddedUiResource> table {
        { "Empty.json", nullptr, 0 },
        { "deeper/Empty.json", bytes, 2 },
        { "Zero.json", bytes, 0 },
        { "Other.JSON", bytes, 2 },
    };

    // A negative expectedIndex means the lookup must find nothing.
    struct Case { const char* name; EmbeddedUiMatch match; int expectedIndex; };
    const Case cases[] = {
        { "Empty.json", EmbeddedUiMatch::firstMatch, 0 },
        { "Empty.json", EmbeddedUiMatch::firstWithData, 1 },
        { "empty.JSON", EmbeddedUiMatch::firstWithData, 1 },
        { "Zero.json", EmbeddedUiMatch::firstMatch, 2 },
        { "Zero.json", EmbeddedUiMatch::firstWithData, -1 },
        { "other.json", EmbeddedUiMatch::firstWithData, 3 },
        { ".json", EmbeddedUiMatch::firstMatch, 0 },
        { "Missing.json", EmbeddedUiMatch::firstMatch, -1 },
        { "", EmbeddedUiMatch::firstMatch, -1 },
    };

    for (const auto& c : cases)
    {
        // ".json" matches entry 0 by the end of its name, while "" finds nothing, which is the
        // same rule the embedded JSON test checks.
        const auto found = findUiResourceIn (table, c.name, c.match);

        if (c.expectedIndex < 0)
            EXPECT_FALSE (found.found()) << c.name;
        else
            EXPECT_EQ (found.fileName, table[(size_t) c.expectedIndex].fileName) << c.name;
    }
}
} // namespace
} // namespace vdr
