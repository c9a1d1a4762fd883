/*
 * Checks the embedded UI fonts from two sides. FreeType, opened directly on the embedded bytes,
 * confirms that each face has a glyph for every character that the text tables and vector designs
 * can show. The look-and-feel tests confirm which typeface getUiFont picks for each face and
 * language, at what size, and what it falls back to when typefaces are missing. Characters are
 * gathered into one std::set by walking parsed JSON resources, so each code point is checked once.
 * Rendering tests draw into an off-screen image and count pixels to tell real glyphs from
 * placeholder boxes, and a hand-built sfnt exercises readFontEmPerHeight on valid and malformed
 * tables.
 */
#include "ui/UiResources.h"
#include "ui/VdrLookAndFeel.h"

#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <set>

namespace vdr
{
namespace
{
// Walks a parsed JSON value depth-first and adds every code point of every string it reaches,
// object keys as well as values; numbers, booleans and null add nothing.
void collectCharacters (const juce::var& value, std::set<juce::juce_wchar>& characters)
{
    const auto addText = [&characters] (const juce::String& text)
    {
        // Decodes by code point rather than by byte, so a CJK ideograph enters the set as one
        // value.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            characters.insert (p.getAndAdvance());
    };

    if (value.isString())
        addText (value.toString());

    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            collectCharacters (element, characters);

    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            // Keys are text of their own: their characters go in before the value under them is
            // walked.
            addText (property.name.toString());
            collectCharacters (property.value, characters);
        }
    }
}

/** Reads the character map of a font with FreeType itself, independent of the framework. */
class FreeTypeFace
{
public:
    // Opens the face straight from memory. FreeType does not copy the buffer, so the data must
    // stay valid for the life of this object. If initialising the library fails, no face is opened
    // and isOpen reports false.
    FreeTypeFace (const void* data, size_t size)
    {
        if (FT_Init_FreeType (&library) == 0)
            FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face);
    }

    // The face belongs to the library, so it is released first.
    ~FreeTypeFace()
    {
        if (face != nullptr)
            FT_Done_Face (face);

        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    bool isOpen() const               { return face != nullptr; }
    // FreeType uses index 0 for a missing glyph, so any other index means the face maps the
    // character; call only when isOpen is true.
    bool hasGlyph (juce::juce_wchar c) const { return FT_Get_Char_Index (face, (FT_ULong) c) != 0; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

using test::utf8;

/** The texts the vector designs draw: every "content" string. */
void collectDrawnTexts (const juce::var& value, std::set<juce::juce_wchar>& characters)
{
    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            collectDrawnTexts (element, characters);

    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            // Only string values under a key named content are gathered, at any depth. A content
            // key that holds an object or array is searched further, and unlike collectCharacters
            // no key names are added.
            if (property.name.toString() == "content" && property.value.isString())
                collectCharacters (property.value, characters);
            else
                collectDrawnTexts (property.value, characters);
        }
    }
}

std::set<juce::juce_wchar> getPrintableAscii()
{
    std::set<juce::juce_wchar> characters;

    // The 95 printable characters, from space (0x20) through tilde (0x7e); 0x7f is left out.
    for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
        characters.insert (c);

    return characters;
}

/** The characters of every embedded resource whose name ends with the extension, gathered by
    the collector; counts the resources it read. */
template <typename Collector>
int collectFromEmbedded (const char* extension, Collector&& collect, std::set<juce::juce_wchar>& characters)
{
    // Counts every matching resource, whether or not it parsed as an object, so that a caller can
    // assert that at least one was seen.
    int resources = 0;

    for (const auto& resource : getEmbeddedUiResources())
    {
        // Case-insensitive, so .JSON and .json both match.
        if (! juce::String (resource.fileName).endsWithIgnoreCase (extension))
            continue;

        const auto parsed = parseEmbeddedJson (resource.fileName);
        // A resource that is not a JSON object fails the test, but it is still passed to the
        // collector and counted.
        EXPECT_TRUE (parsed.getDynamicObject() != nullptr) << resource.fileName;
        collect (parsed, characters);
        ++resources;
    }

    return resources;
}

// Returns an empty string when every character has a glyph, so a test compares it with an empty
// String and gets the list in its failure message. Each missing character is written as itself and
// its code; 0x4e2d, for example, reads U+4E2D, because the lowercase hex is upper-cased.
juce::String describeMissingGlyphs (const char* fontFileName, const std::set<juce::juce_wchar>& characters)
{
    const auto font = findEmbeddedUiResource (fontFileName);
    // The resource's bytes back the FreeType face for the whole function.
    FreeTypeFace face (font.data, font.size);

    // A face that cannot be opened yields a non-empty message, so the test fails instead of
    // passing with nothing checked.
    if (! face.isOpen())
        return "cannot open " + juce::String (fontFileName);

    juce::String missing;

    for (auto c : characters)
        if (! face.hasGlyph (c))
            missing << juce::String::charToString (c) << " (U+" << juce::String::toHexString ((int) c).toUpperCase() << ") ";

    return missing;
}

TEST (UiFonts, TheCjkFaceHasAGlyphForEveryCharacterOfEveryTextTable)
{
    // Printable ASCII (digits and Latin names inside translated texts use this face too), every
    // character of every embedded table, preset texts included once they are embedded, and the
    // texts the designs draw, which also take this face under Chinese and Japanese.
    auto characters = getPrintableAscii();
    // Stops the test if no .json resource was read, since an empty set would make the glyph check
    // pass trivially.
    ASSERT_GE (collectFromEmbedded (".json", collectCharacters, characters), 1);
    collectFromEmbedded (".vdrui", collectDrawnTexts, characters);
    // A lower bound against collectors that quietly gather almost nothing; printable ASCII alone
    // contributes 95.
    EXPECT_GT (characters.size(), 400u);

    EXPECT_EQ (describeMissingGlyphs ("NotoSansSC-Medium.ttf", characters), juce::String())
        << "run tools/fonts/subset-fonts.sh to regrow the face";
}

TEST (UiFonts, TheLatinFacesCoverAsciiAndTheDesignsTexts)
{
    auto characters = getPrintableAscii();
    // The Latin faces are checked against ASCII and the designs' content texts only, not against
    // the translated tables.
    collectFromEmbedded (".vdrui", collectDrawnTexts, characters);

    for (const auto* font : { "NotoSans-Medium.ttf", "NotoSans-Light.ttf", "Arimo-Regular.ttf" })
        EXPECT_EQ (describeMissingGlyphs (font, characters), juce::String()) << font;
}

TEST (UiFonts, EveryEmbeddedFaceLoadsAndTheLookAndFeelSharesThem)
{
    VdrLookAndFeel lookAndFeel;

    struct Face { juce::Typeface* typeface; const char* family; const char* style; };
    const Face faces[] = {
        { lookAndFeel.notoSansMediumTypeface.get(), "Noto Sans", "Medium" },
        { lookAndFeel.notoSansLightTypeface.get(), "Noto Sans", "Light" },
        { lookAndFeel.arimoTypeface.get(), "Arimo", "Regular" },
        { lookAndFeel.notoSansScTypeface.get(), "Noto Sans CJK SC", "Medium" },
    };

    for (const auto& face : faces)
    {
        // Leaves the test on a null typeface, so the name checks below never dereference it.
        ASSERT_NE (face.typeface, nullptr) << face.family << ' ' << face.style;
        EXPECT_EQ (face.typeface->getName(), face.family);
        EXPECT_EQ (face.typeface->getStyle(), face.style);
    }

    // Noto Sans Medium is what the framework's default sans-serif font resolves to.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (14.0f)).get(), lookAndFeel.notoSansMediumTypeface.get());

    // Lookup by name: an unknown name, an empty name and a resource whose bytes are no font all
    // give null, and the match ignores case, as the upper-case extension shows.
    EXPECT_EQ (loadEmbeddedTypeface ("Missing.ttf"), nullptr);
    EXPECT_EQ (loadEmbeddedTypeface (""), nullptr);
    EXPECT_EQ (loadEmbeddedTypeface ("UiTranslations.json"), nullptr);   // bytes that are no font
    EXPECT_NE (loadEmbeddedTypeface ("arimo-regular.TTF"), nullptr);
}

// Counts pixels that are more than half opaque (alpha above 128 of 255), so faint anti-aliased
// edges are ignored.
int countInkedPixels (const juce::Image& image)
{
    int inked = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                ++inked;

    return inked;
}

juce::Image renderText (const juce::Font& font, const juce::String& text)
{
    // A 240 by 60 ARGB image cleared to transparent, so only the drawn text carries alpha.
    juce::Image image (juce::Image::ARGB, 240, 60, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    // The final false turns off ellipses, so text too long for the box is cut rather than ended
    // with dots.
    g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

TEST (UiFonts, CjkTextDrawsDistinctGlyphsFromTheEmbeddedFace)
{
    VdrLookAndFeel lookAndFeel;
    lookAndFeel.uiLanguage = UiLanguage::Chinese;
    // Under Chinese, even a request for Noto Sans Medium must resolve to the CJK typeface; the
    // ASSERT stops here otherwise, since the pixel checks would then measure the wrong face.
    const auto font = getUiFont (lookAndFeel, UiFontFace::NotoSansMedium, 32.0f, false, false);
    ASSERT_EQ (font.getTypefacePtr().get(), lookAndFeel.notoSansScTypeface.get());

    const auto near = renderText (font, utf8 ("近"));
    const auto far = renderText (font, utf8 ("远"));
    // At 32 pixels one ideograph should ink well over 30 pixels; a blank image would mean that no
    // glyph was drawn.
    EXPECT_GT (countInkedPixels (near), 30);
    EXPECT_GT (countInkedPixels (renderText (font, utf8 ("预设 プリセット"))), 150);

    // Two characters give two shapes, not one placeholder box twice.
    int differing = 0;

    // A pixel counts as differing when one image inks it and the other does not (alpha apart by
    // more than 128); two identical placeholder boxes would give almost none.
    for (int y = 0; y < near.getHeight(); ++y)
        for (int x = 0; x < near.getWidth(); ++x)
            if (std::abs (near.getPixelAt (x, y).getAlpha() - far.getPixelAt (x, y).getAlpha()) > 128)
                ++differing;

    EXPECT_GT (differing, 20);
}

TEST (UiFonts, CjkTextTakesTheEmSizeOfArimoAtTheRequestedHeight)
{
    VdrLookAndFeel lookAndFeel;
    constexpr float height = 20.0f;

    // An Arimo em dash and a CJK ideograph are each one em wide.
    const auto arimoEm = juce::Font (lookAndFeel.arimoTypeface).withHeight (height).getStringWidthFloat (utf8 ("—"));
    // Sanity floor: an em dash narrower than 0.8 of the height would mean that Arimo's em was not
    // measured.
    ASSERT_GT (arimoEm, 0.8f * height);

    lookAndFeel.uiLanguage = UiLanguage::Chinese;

    // Every face, not only the CJK one, must resolve to the CJK typeface under Chinese and be
    // scaled so that one ideograph matches Arimo's em to within 0.01.
    for (auto face : { UiFontFace::Arimo, UiFontFace::NotoSansMedium, UiFontFace::NotoSansLight, UiFontFace::NotoSansSC })
    {
        const auto font = getUiFont (lookAndFeel, face, height, false, false);
        EXPECT_EQ (font.getTypefacePtr().get(), lookAndFeel.notoSansScTypeface.get()) << (int) face;
        EXPECT_NEAR (font.getStringWidthFloat (utf8 ("中")), arimoEm, 0.01f) << (int) face;
        EXPECT_GT (font.getHeight(), height);   // the CJK face's ascent and descent are the larger
    }

    // The same face under English keeps its own sizing.
    lookAndFeel.uiLanguage = UiLanguage::English;
    // An explicit CJK face under English is still expected to give the ideograph Arimo's em width.
    const auto english = getUiFont (lookAndFeel, UiFontFace::NotoSansSC, height, false, false);
    EXPECT_NEAR (english.getStringWidthFloat (utf8 ("中")), arimoEm, 0.01f);
}

TEST (UiFonts, EachFaceAndLanguageChoosesItsTypeface)
{
    VdrLookAndFeel lookAndFeel;
    const auto* medium = lookAndFeel.notoSansMediumTypeface.get();
    const auto* light = lookAndFeel.notoSansLightTypeface.get();
    const auto* arimo = lookAndFeel.arimoTypeface.get();
    const auto* cjk = lookAndFeel.notoSansScTypeface.get();

    struct Case { UiLanguage language; UiFontFace face; const juce::Typeface* expected; };
    // Out-of-range enum values, above and below, fall back to Noto Sans Medium under English and
    // to the CJK face under Japanese.
    const Case cases[] = {
        { UiLanguage::English, UiFontFace::NotoSansMedium, medium },
        { UiLanguage::English, UiFontFace::NotoSansLight, light },
        { UiLanguage::English, UiFontFace::Arimo, arimo },
        { UiLanguage::English, UiFontFace::NotoSansSC, cjk },
        { UiLanguage::English, static_cast<UiFontFace> (9), medium },
        { UiLanguage::English, static_cast<UiFontFace> (-1), medium },
        { UiLanguage::Japanese, UiFontFace::NotoSansLight, cjk },
        { UiLanguage::Japanese, UiFontFace::Arimo, cjk },
        { UiLanguage::Japanese, static_cast<UiFontFace> (9), cjk },
    };

    for (const auto& c : cases)
    {
        lookAndFeel.uiLanguage = c.language;
        const auto font = getUiFont (lookAndFeel, c.face, 15.0f, false, false);
        EXPECT_EQ (font.getTypefacePtr().get(), c.expected) << (int) c.language << " / " << (int) c.face;

        // Height is checked only for non-CJK picks, because the CJK face reports a larger height
        // than requested, as the previous test shows.
        if (c.expected != cjk)
            EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
    }

    // The framework's default font never takes an embedded face, in any language.
    for (auto language : { UiLanguage::English, UiLanguage::Chinese, UiLanguage::Japanese })
    {
        lookAndFeel.uiLanguage = language;
        const auto font = getUiFont (lookAndFeel, UiFontFace::SystemDefault, 15.0f, false, false);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
    }
}

TEST (UiFonts, MissingTypefacesFallBackToNotoSansMediumOrTheDefaultFont)
{
    VdrLookAndFeel lookAndFeel;
    const auto* medium = lookAndFeel.notoSansMediumTypeface.get();
    const auto* cjk = lookAndFeel.notoSansScTypeface.get();

    // Without Arimo the CJK face is used at the plain height.
    lookAndFeel.uiLanguage = UiLanguage::Chinese;
    lookAndFeel.arimoTypeface = nullptr;
    auto font = getUiFont (lookAndFeel, UiFontFace::Arimo, 15.0f, false, false);
    EXPECT_EQ (font.getTypefacePtr().get(), cjk);
    EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);

    // Without the CJK face, Noto Sans Medium stands in, at the plain height.
    lookAndFeel.arimoTypeface = loadEmbeddedTypeface ("Arimo-Regular.ttf");
    lookAndFeel.notoSansScTypeface = nullptr;
    font = getUiFont (lookAndFeel, UiFontFace::NotoSansSC, 15.0f, false, false);
    EXPECT_EQ (font.getTypefacePtr().get(), medium);
    EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);

    lookAndFeel.uiLanguage = UiLanguage::English;
    // Under English a missing Light face falls back to Medium.
    lookAndFeel.notoSansLightTypeface = nullptr;
    EXPECT_EQ (getUiFont (lookAndFeel, UiFontFace::NotoSansLight, 15.0f, false, false).getTypefacePtr().get(), medium);

    // With no embedded face at all, the framework's default font.
    lookAndFeel.notoSansMediumTypeface = nullptr;
    // With Medium gone as well, there is no embedded face left to fall back to.
    font = getUiFont (lookAndFeel, UiFontFace::NotoSansLight, 15.0f, false, false);
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
}

TEST (UiFonts, StyleFlagsApplyToTheDefaultFontAndEmbeddedFacesKeepTheirTypeface)
{
    VdrLookAndFeel lookAndFeel;

    // The plain false/false combination is left out, since it would not show a flag being applied.
    for (auto [bold, italic] : { std::pair { true, false }, std::pair { false, true }, std::pair { true, true } })
    {
        const auto system = getUiFont (lookAndFeel, UiFontFace::SystemDefault, 15.0f, bold, italic);
        EXPECT_EQ (system.isBold(), bold);
        EXPECT_EQ (system.isItalic(), italic);

        // The framework would drop the typeface and look for a styled system font of its name.
        const auto embedded = getUiFont (lookAndFeel, UiFontFace::Arimo, 15.0f, bold, italic);
        EXPECT_EQ (embedded.getTypefacePtr().get(), lookAndFeel.arimoTypeface.get());
    }
}

TEST (UiFonts, FallbackFamiliesAreTheSameFixedList)
{
    const std::vector<juce::String> expected { "Noto Sans SC", "Yu Gothic UI", "Meiryo", "Microsoft YaHei UI", "Microsoft YaHei" };
    // Order matters: the entries are compared position by position, after the size check keeps the
    // index in range.
    ASSERT_EQ (uiFontFallbackFamilies.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (juce::String (uiFontFallbackFamilies[i]), expected[i]);
}

//==============================================================================
/** A minimal sfnt with only the 'head' and 'hhea' tables the em reader looks at. */
std::vector<juce::uint8> makeSfnt (const char* version, int unitsPerEm, int ascender, int descender)
{
    // Layout: a 12-byte offset table, two 16-byte table records, then the 54-byte head table at
    // offset 44 and the 36-byte hhea table at offset 98, 134 bytes in all; every other byte stays
    // zero.
    std::vector<juce::uint8> bytes (12 + 2 * 16 + 54 + 36, 0);
    // Big-endian 16-bit write; a negative value lands as its two's-complement bytes, so -434
    // becomes 0xFE 0x4E.
    const auto put16 = [&bytes] (size_t at, int value) { bytes[at] = (juce::uint8) ((value >> 8) & 0xff); bytes[at + 1] = (juce::uint8) (value & 0xff); };
    const auto put32 = [&bytes] (size_t at, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + (size_t) i] = (juce::uint8) (value >> (24 - 8 * i));
    };

    std::memcpy (bytes.data(), version, 4);
    // numTables is 2; the search fields after it stay zero.
    put16 (4, 2);
    // Each record holds tag, checksum, offset and length at +0, +4, +8 and +12; the checksums stay
    // zero.
    std::memcpy (bytes.data() + 12, "head", 4);
    put32 (12 + 8, 44);
    put32 (12 + 12, 54);
    std::memcpy (bytes.data() + 28, "hhea", 4);
    put32 (28 + 8, 98);
    put32 (28 + 12, 36);
    // unitsPerEm sits 18 bytes into head, at offset 62.
    put16 (44 + 18, unitsPerEm);
    // The ascender and descender sit 4 and 6 bytes into hhea.
    put16 (98 + 4, ascender);
    put16 (98 + 6, descender);
    return bytes;
}

TEST (UiFonts, EmPerHeightIsReadFromTheFontTablesAndRefusesMalformedFonts)
{
    const char trueTypeVersion[] = { 0, 1, 0, 0 };

    struct Case { const char* name; std::vector<juce::uint8> bytes; float expected; };
    // The expected ratio is unitsPerEm over ascender minus descender: 2048 / (1854 + 434) = 2048 /
    // 2288 for TrueType, and 1000 / 1448 for OpenType. The rows that follow expect 0 for an
    // unrecognised version tag, a zero em, and a zero or negative span.
    std::vector<Case> cases {
        { "TrueType", makeSfnt (trueTypeVersion, 2048, 1854, -434), 2048.0f / 2288.0f },
        { "OpenType", makeSfnt ("OTTO", 1000, 1160, -288), 1000.0f / 1448.0f },
        { "unknown version", makeSfnt ("wOFF", 1000, 800, -200), 0.0f },
        { "zero units per em", makeSfnt ("OTTO", 0, 800, -200), 0.0f },
        { "no height", makeSfnt ("OTTO", 1000, 0, 0), 0.0f },
        { "inverted", makeSfnt ("OTTO", 1000, -300, 200), 0.0f },
    };

    auto truncated = makeSfnt ("OTTO", 1000, 800, -200);
    // At 120 bytes the buffer cuts into the hhea table, which ends at 134.
    truncated.resize (120);
    cases.push_back ({ "table past the end", truncated, 0.0f });

    auto manyTables = makeSfnt ("OTTO", 1000, 800, -200);
    // Sets the high byte of numTables, giving 0xff02 = 65282 records, a directory far longer than
    // the 134-byte buffer.
    manyTables[4] = 0xff;
    cases.push_back ({ "table directory past the end", manyTables, 0.0f });

    // Only the 4-byte version tag, too short even for the rest of the offset table.
    cases.push_back ({ "header only", std::vector<juce::uint8> (trueTypeVersion, trueTypeVersion + 4), 0.0f });

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (readFontEmPerHeight (c.bytes.data(), c.bytes.size()), c.expected) << c.name;

    // A null pointer with a non-zero size must also yield 0.
    EXPECT_EQ (readFontEmPerHeight (nullptr, 100), 0.0f);

    const auto arimo = findEmbeddedUiResource ("Arimo-Regular.ttf");
    // The embedded Arimo file must give the same ratio as the hand-made TrueType case.
    EXPECT_FLOAT_EQ (readFontEmPerHeight (arimo.data, arimo.size), 2048.0f / 2288.0f);
}
} // namespace
} // namespace vdr
