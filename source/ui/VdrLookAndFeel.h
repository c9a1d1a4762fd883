#pragma once

#include "ui/UiLanguage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vdr
{
/** The face argument of getUiFont. Any other value behaves like NotoSansMedium. */
enum class UiFontFace : int
{
    NotoSansMedium = 0,
    NotoSansLight = 1,
    Arimo = 2,
    SystemDefault = 3,   ///< no embedded typeface: the framework's default font
    NotoSansSC = 4
};

/** One line of text as the interface drew it: the text asked for, the text shown (elided when it
    could not fit), the font it was shown in and its box, in the drawing's own units. */
struct DrawnText
{
    juce::String requested, shown;
    juce::Font font;
    juce::Rectangle<float> box;
};

/** The look-and-feel every part of the interface shares: the framework's V4 drawing untouched,
    plus the current interface language and the four embedded typefaces, loaded once per
    instance. The editor owns the one instance and hands it to its children.

    Message thread only. */
class VdrLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** English; loads "NotoSans-Medium.ttf", "NotoSans-Light.ttf", "Arimo-Regular.ttf" and
        "NotoSansSC-Medium.ttf" and makes Noto Sans Medium the default sans-serif typeface when it
        loaded. A typeface that did not load stays null and getUiFont falls back around it. */
    VdrLookAndFeel();

    /** translateUi of the key in uiLanguage. */
    juce::String translate (const juce::String& key) const;

    UiLanguage uiLanguage = UiLanguage::English;

    juce::Typeface::Ptr notoSansMediumTypeface, notoSansLightTypeface, arimoTypeface, notoSansScTypeface;

    /** Called for every line of text drawn fitted into a box (see TextFit.h); empty unless a
        check of the layout wants to see them. */
    std::function<void (const DrawnText&)> onTextDrawn;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VdrLookAndFeel)
};

/** The font for one piece of interface text, at height (ascent plus descent, already in pixels):

    - the face's embedded typeface; under Chinese or Japanese every face but SystemDefault takes
      the embedded CJK typeface instead (JUCE 7 has no per-glyph fallback, so that face carries
      ASCII as well); a typeface that is not loaded becomes Noto Sans Medium;
    - text in the CJK typeface is sized so that its em equals the em of Arimo at that height
      (when Arimo is loaded), whatever the CJK face's own ascent and descent;
    - bold and italic apply to SystemDefault only: the framework would drop an embedded typeface
      to look for a styled system font of its name, and the embedded faces have no styled
      variants, so they keep their one weight.

    JUCE 7 fonts carry no fallback list; uiFontFallbackFamilies documents the preferred order for
    a framework that has one. */
juce::Font getUiFont (const VdrLookAndFeel& lookAndFeel, UiFontFace face, float height, bool bold, bool italic);

/** The em size per unit of font height of the font's typeface when it is one of the
    look-and-feel's embedded typefaces (so that text can be sized by its em, as a point size);
    0 for any other typeface, whose tables the framework does not expose. */
float getUiFontEmPerHeight (const VdrLookAndFeel& lookAndFeel, const juce::Font& font);

/** The typeface made from the first embedded UI resource whose file name ends with fileName
    (without letter case) and that holds bytes; null when none does or the bytes are no font. */
juce::Typeface::Ptr loadEmbeddedTypeface (const char* fileName);

/** The preferred fallback families, in order, the same for every face and language. */
inline constexpr std::array<const char*, 5> uiFontFallbackFamilies {
    "Noto Sans SC", "Yu Gothic UI", "Meiryo", "Microsoft YaHei UI", "Microsoft YaHei"
};

/** The factor from font height to em size (units per em over ascender minus descender, the
    scale FreeType outlines are drawn at) read from the 'head' and 'hhea' tables of a TrueType or
    OpenType font; 0 when the bytes are not such a font or the tables are implausible. */
float readFontEmPerHeight (const void* fontData, std::size_t size) noexcept;
} // namespace vdr
