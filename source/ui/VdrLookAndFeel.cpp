/*
 * Loads the four embedded font files into typefaces, then chooses and sizes the font for each
 * piece of interface text. readFontEmPerHeight walks the sfnt table directory to reach 'head' and
 * 'hhea' and returns units per em over ascender minus descender. loadEmbeddedTypeface uses that
 * check to refuse bytes that are no font, and getEmPerHeight keeps the factor of each embedded
 * face. getUiFont takes a face's typeface from the look-and-feel and swaps in the CJK face for any
 * language but English. It then rescales that face so its em matches Arimo's at the requested
 * height, and getUiFontEmPerHeight maps a font back to its factor by typeface identity.
 */
#include "ui/VdrLookAndFeel.h"

#include "ui/UiResources.h"

#include <cstring>

namespace vdr
{
namespace
{
constexpr const char* notoSansMediumFileName = "NotoSans-Medium.ttf";
constexpr const char* notoSansLightFileName = "NotoSans-Light.ttf";
constexpr const char* arimoFileName = "Arimo-Regular.ttf";
constexpr const char* cjkFileName = "NotoSansSC-Medium.ttf";

// 0 when the resource has no bytes or when readFontEmPerHeight rejects them.
float getEmbeddedFontEmPerHeight (const char* fileName)
{
    const auto resource = findEmbeddedUiResource (fileName);
    return resource.hasData() ? readFontEmPerHeight (resource.data, resource.size) : 0.0f;
}

/** The embedded faces whose em sizes the sizing rules need. */
enum class EmbeddedFace { notoSansMedium, notoSansLight, arimo, cjk };

/** Em size per unit of font height of an embedded face. Embedded bytes never change, so they
    are read once. */
float getEmPerHeight (EmbeddedFace face)
{
    // A function-local static, so the four reads happen once, on the first call. The array follows
    // the order of EmbeddedFace, which the index on the return line relies on.
    static const std::array<float, 4> values { getEmbeddedFontEmPerHeight (notoSansMediumFileName),
                                               getEmbeddedFontEmPerHeight (notoSansLightFileName),
                                               getEmbeddedFontEmPerHeight (arimoFileName),
                                               getEmbeddedFontEmPerHeight (cjkFileName) };
    return values[(std::size_t) face];
}

/** A font whose em is pointHeight pixels, for a typeface whose em is emPerHeight of its font
    height: what a point-height setter does in frameworks that have one. */
juce::Font withPointHeight (const juce::Font& font, float pointHeight, float emPerHeight)
{
    // For example, an em of 14 pixels in a face whose emPerHeight is 0.8 gives a font height of
    // 17.5, and 17.5 * 0.8 is 14 again.
    return font.withHeight (pointHeight / emPerHeight);
}

// The returned pointer may be null when that face's file did not load. SystemDefault gives null on
// purpose, and NotoSansMedium or any value outside the enum falls through to the return below.
juce::Typeface::Ptr getTypefaceForFace (const VdrLookAndFeel& lookAndFeel, UiFontFace face)
{
    switch (face)
    {
        case UiFontFace::NotoSansLight:  return lookAndFeel.notoSansLightTypeface;
        case UiFontFace::Arimo:          return lookAndFeel.arimoTypeface;
        case UiFontFace::NotoSansSC:     return lookAndFeel.notoSansScTypeface;
        case UiFontFace::SystemDefault:  return nullptr;
        case UiFontFace::NotoSansMedium: break;
    }

    return lookAndFeel.notoSansMediumTypeface;
}

juce::uint16 readBigEndian16 (const juce::uint8* p) noexcept   { return (juce::uint16) ((p[0] << 8) | p[1]); }
juce::uint32 readBigEndian32 (const juce::uint8* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

/** The bytes of one table of an sfnt font, or null when it is missing or runs past the end. */
const juce::uint8* findSfntTable (const juce::uint8* bytes, std::size_t size, const char* tag, std::size_t minimumLength) noexcept
{
    // The sfnt header is 12 bytes with the table count at byte 4. One 16-byte record per table
    // follows it, holding the offset at byte 8 and the length at byte 12. The caller has already
    // checked that the 12 header bytes are there.
    constexpr std::size_t headerBytes = 12, recordBytes = 16;
    const auto tableCount = (std::size_t) readBigEndian16 (bytes + 4);

    // The whole record directory must fit before any record is read; for example, 10 tables need
    // 12 + 160 = 172 bytes.
    if (size < headerBytes + tableCount * recordBytes)
        return nullptr;

    for (std::size_t i = 0; i < tableCount; ++i)
    {
        const auto* record = bytes + headerBytes + i * recordBytes;

        if (std::memcmp (record, tag, 4) != 0)
            continue;

        const auto offset = (std::size_t) readBigEndian32 (record + 8);
        const auto length = (std::size_t) readBigEndian32 (record + 12);

        // Only the first record with the tag counts. The caller reads only its first minimumLength
        // bytes, so those must lie inside the data. Testing offset > size first keeps size -
        // offset from wrapping.
        if (length < minimumLength || offset > size || size - offset < minimumLength)
            return nullptr;

        return bytes + offset;
    }

    return nullptr;
}
} // namespace

float readFontEmPerHeight (const void* fontData, std::size_t size) noexcept
{
    if (fontData == nullptr || size < 12)
        return 0.0f;

    const auto* bytes = static_cast<const juce::uint8*> (fontData);
    const auto version = readBigEndian32 (bytes);

    // Takes the TrueType version 0x00010000 and the 'OTTO' and 'true' tags; anything else, such as
    // a font collection, gives 0.
    if (version != 0x00010000u && std::memcmp (bytes, "OTTO", 4) != 0 && std::memcmp (bytes, "true", 4) != 0)
        return 0.0f;

    const auto* head = findSfntTable (bytes, size, "head", 54);
    const auto* hhea = findSfntTable (bytes, size, "hhea", 36);

    if (head == nullptr || hhea == nullptr)
        return 0.0f;

    // unitsPerEm is at byte 18 of 'head', and the ascender and descender are at bytes 4 and 6 of
    // 'hhea'. The two hhea values are read as signed, so a stored 0xFF0C becomes -244. The minimum
    // lengths of 54 and 36 cover these reads.
    const auto unitsPerEm = (int) readBigEndian16 (head + 18);
    const auto ascender = (int) (juce::int16) readBigEndian16 (hhea + 4);
    const auto descender = (int) (juce::int16) readBigEndian16 (hhea + 6);

    // The format allows 16 to 16384 units per em.
    if (unitsPerEm < 16 || unitsPerEm > 16384 || ascender - descender <= 0)
        return 0.0f;

    // For example, 1000 units per em with an ascender of 1069 and a descender of -293 gives 1000 /
    // 1362, about 0.734.
    return (float) unitsPerEm / (float) (ascender - descender);
}

juce::Typeface::Ptr loadEmbeddedTypeface (const char* fileName)
{
    const auto resource = findEmbeddedUiResource (fileName, EmbeddedUiMatch::firstWithData);

    // The framework would wrap bytes that are no font in a typeface without glyphs.
    if (! resource.hasData() || readFontEmPerHeight (resource.data, resource.size) <= 0.0f)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (resource.data, resource.size);
}

VdrLookAndFeel::VdrLookAndFeel()
{
    // Each typeface stays null when its file is missing or fails the font check. Only a loaded
    // Noto Sans Medium replaces the default sans-serif typeface.
    notoSansMediumTypeface = loadEmbeddedTypeface (notoSansMediumFileName);
    notoSansLightTypeface = loadEmbeddedTypeface (notoSansLightFileName);
    arimoTypeface = loadEmbeddedTypeface (arimoFileName);
    notoSansScTypeface = loadEmbeddedTypeface (cjkFileName);

    if (notoSansMediumTypeface != nullptr)
        setDefaultSansSerifTypeface (notoSansMediumTypeface);
}

juce::String VdrLookAndFeel::translate (const juce::String& key) const
{
    return translateUi (key, uiLanguage);
}

juce::Font getUiFont (const VdrLookAndFeel& lookAndFeel, UiFontFace face, float height, bool bold, bool italic)
{
    // This is the only branch that applies bold and italic.
    if (face == UiFontFace::SystemDefault)
    {
        juce::Font font (height);
        font.setBold (bold);
        font.setItalic (italic);
        return font;
    }

    auto typeface = getTypefaceForFace (lookAndFeel, face);

    // Any language but English replaces every embedded face with the CJK one, even when that
    // typeface is null. The next step then turns a null into Noto Sans Medium.
    if (lookAndFeel.uiLanguage != UiLanguage::English)
        typeface = lookAndFeel.notoSansScTypeface;

    if (typeface == nullptr)
        typeface = lookAndFeel.notoSansMediumTypeface;

    // Without any embedded typeface the framework's default font is the only one left.
    if (typeface == nullptr)
        return juce::Font (height);

    const juce::Font font (typeface);

    // Only a CJK font is rescaled, and only when Arimo loaded and both factors read above 0. For
    // example, height 20 with Arimo at 0.9 and CJK at 0.8 gives an em of 18 and a font height of
    // 22.5.
    if (typeface == lookAndFeel.notoSansScTypeface && lookAndFeel.arimoTypeface != nullptr
        && getEmPerHeight (EmbeddedFace::arimo) > 0.0f && getEmPerHeight (EmbeddedFace::cjk) > 0.0f)
    {
        const auto arimoPointHeight = height * getEmPerHeight (EmbeddedFace::arimo);
        return withPointHeight (font, arimoPointHeight, getEmPerHeight (EmbeddedFace::cjk));
    }

    return font.withHeight (height);
}
float getUiFontEmPerHeight (const VdrLookAndFeel& lookAndFeel, const juce::Font& font)
{
    // Matching is by pointer to the look-and-feel's own typeface objects. Any other typeface
    // object, even one of the same family, gives 0.
    const auto* typeface = font.getTypefacePtr().get();

    if (typeface == nullptr)
        return 0.0f;

    if (typeface == lookAndFeel.notoSansMediumTypeface.get())  return getEmPerHeight (EmbeddedFace::notoSansMedium);
    if (typeface == lookAndFeel.notoSansLightTypeface.get())   return getEmPerHeight (EmbeddedFace::notoSansLight);
    if (typeface == lookAndFeel.arimoTypeface.get())           return getEmPerHeight (EmbeddedFace::arimo);
    if (typeface == lookAndFeel.notoSansScTypeface.get())      return getEmPerHeight (EmbeddedFace::cjk);

    return 0.0f;
}
} // namespace vdr
