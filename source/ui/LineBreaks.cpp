/*
 * Lays text out into lines no wider than a width by inserting '\n'. splitIntoUnits first cuts the
 * text into word, space and newline pieces, and a line may only break before a word piece. Latin
 * letters gather into one word. Each CJK character becomes its own word unless punctuation rules
 * glue it to its neighbour. insertLineBreaks then fills lines greedily, measuring each piece with
 * the font. A space is held back and written only when the next word stays on the same line. For
 * example, "ab cd", where "ab" fits but "ab cd" does not, becomes "ab\ncd".
 */
#include "ui/LineBreaks.h"

#include <vector>

namespace vdr
{
namespace
{
/** Scripts written without spaces, where a line may break between any two characters. */
bool isCjk (juce::juce_wchar c) noexcept
{
    return (c >= 0x2e80 && c <= 0x9fff)     // radicals, CJK punctuation, kana, ideographs
        || (c >= 0xac00 && c <= 0xd7af)     // Hangul syllables
        || (c >= 0xf900 && c <= 0xfaff)     // compatibility ideographs
        || (c >= 0xfe30 && c <= 0xfe4f)     // vertical forms
        || (c >= 0xff00 && c <= 0xffef);    // full-width and half-width forms
}

bool startsNoLine (juce::juce_wchar c) noexcept
{
    return juce::String (juce::CharPointer_UTF8 (
               "\xef\xbc\x8c\xe3\x80\x82\xe3\x80\x81\xef\xbc\x9b\xef\xbc\x9a\xef\xbc\x81\xef\xbc\x9f\xef\xbc\x89"   // ，。、；：！？）
               "\xe3\x80\x8d\xe3\x80\x8f\xe3\x80\x91\xe3\x80\x95\xe2\x80\x9d\xe2\x80\x99\xe2\x80\xa6\xe3\x83\xbc"   // 」』】〕”’…ー
               "\xe3\x83\xbb\xe3\x80\x85\xe3\x81\x81\xe3\x81\x83\xe3\x81\x85\xe3\x81\x87\xe3\x81\x89\xe3\x81\xa3"   // ・々ぁぃぅぇぉっ
               "\xe3\x82\x83\xe3\x82\x85\xe3\x82\x87\xe3\x82\xa1\xe3\x82\xa3\xe3\x82\xa5\xe3\x82\xa7\xe3\x82\xa9"   // ゃゅょァィゥェォ
               "\xe3\x83\x83\xe3\x83\xa3\xe3\x83\xa5\xe3\x83\xa7.,;:!?)%"))                                        // ッャュョ and ASCII
        .containsChar (c);
}

bool endsNoLine (juce::juce_wchar c) noexcept
{
    return juce::String (juce::CharPointer_UTF8 (
               "\xef\xbc\x88\xe3\x80\x8c\xe3\x80\x8e\xe3\x80\x90\xe3\x80\x94\xe2\x80\x9c\xe2\x80\x98("))        // （「『【〔“‘(
        .containsChar (c);
}

enum class UnitKind { word, space, newLine };

struct Unit
{
    UnitKind kind;
    juce::String text;
};

/** The text cut into the pieces a line may break between. */
std::vector<Unit> splitIntoUnits (const juce::String& text)
{
    std::vector<Unit> units;
    bool joinNext = false;   // the previous piece ended with opening punctuation

    // ownUnit asks for a new piece; without it, consecutive Latin characters are appended to the
    // current word so that they never split.
    auto addToWord = [&] (juce::juce_wchar c, bool ownUnit)
    {
        // A character joins the previous word piece if that piece ended with opening punctuation,
        // if the character may not start a line, or if it is not asked to stand alone. A space or
        // newline piece in between always forces a new piece.
        const bool attach = ! units.empty() && units.back().kind == UnitKind::word
                            && (joinNext || startsNoLine (c) || ! ownUnit);
        if (attach)
            units.back().text << juce::String::charToString (c);
        else
            units.push_back ({ UnitKind::word, juce::String::charToString (c) });

        // Set from this character so that the next character glues to it, keeping opening
        // punctuation on the same line as what follows.
        joinNext = endsNoLine (c);
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Tested before the whitespace branch, since '\n' is whitespace too and would otherwise be
        // merged into a space piece and lost as a hard break.
        if (c == '\n')
        {
            units.push_back ({ UnitKind::newLine, {} });
            joinNext = false;
        }
        else if (juce::CharacterFunctions::isWhitespace (c))
        {
            // Runs of whitespace merge into one space piece, so a break drops the whole run.
            if (! units.empty() && units.back().kind == UnitKind::space)
                units.back().text << juce::String::charToString (c);
            else
                units.push_back ({ UnitKind::space, juce::String::charToString (c) });
            joinNext = false;
        }
        else
        {
            // A Latin letter right after a Chinese character starts a new piece, and the other way round.
            const bool previousIsCjk = ! units.empty() && units.back().kind == UnitKind::word
                                       && isCjk (units.back().text.getLastCharacter());
            // Two CJK characters, or a CJK character next to a Latin one, get separate pieces and
            // so a possible break between them. Two Latin letters share one piece.
            addToWord (c, isCjk (c) || previousIsCjk);
        }
    }

    return units;
}
} // namespace

juce::String insertLineBreaks (const juce::String& text, const juce::Font& font, float maxWidth)
{
    juce::String result;
    float lineWidth = 0.0f;
    juce::String pendingSpace;

    for (const auto& unit : splitIntoUnits (text))
    {
        switch (unit.kind)
        {
            case UnitKind::newLine:
                result << "\n";
                lineWidth = 0.0f;
                // Spaces just before a hard line break are dropped.
                pendingSpace.clear();
                break;

            case UnitKind::space:
                // Spaces at the start of a line (lineWidth 0) are dropped, as after '\n' or at the
                // start of the text.
                if (lineWidth > 0.0f)
                    pendingSpace = unit.text;
                break;

            case UnitKind::word:
            {
                const float spaceWidth = pendingSpace.isEmpty() ? 0.0f : font.getStringWidthFloat (pendingSpace);
                const float wordWidth = font.getStringWidthFloat (unit.text);

                // The lineWidth > 0 test keeps a word wider than maxWidth on its own line instead
                // of breaking before it on an empty line.
                if (lineWidth > 0.0f && lineWidth + spaceWidth + wordWidth > maxWidth)
                {
                    // The pending space is not written here, so the spaces at a break vanish.
                    result << "\n";
                    lineWidth = 0.0f;
                }
                else
                {
                    result << pendingSpace;
                    lineWidth += spaceWidth;
                }

                pendingSpace.clear();
                result << unit.text;
                lineWidth += wordWidth;
                break;
            }
        }
    }

    return result;
}
} // namespace vdr
