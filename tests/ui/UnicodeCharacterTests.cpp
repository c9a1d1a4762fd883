/*
 * Checks that isUnicodeLetterOrDigit accepts Latin, Greek, CJK, kana and full-width letters and
 * digits. It must reject spaces, punctuation, symbols, a surrogate and a code point beyond the
 * Unicode range, and it must do so while LC_CTYPE is "C".
 */
#include "ui/UnicodeCharacters.h"

#include <gtest/gtest.h>

#include <clocale>

namespace vdr
{
namespace
{
TEST (UnicodeCharacters, LettersAndDigitsOfEveryScriptCountWhateverTheProcessLocale)
{
    // Hosts run plug-ins in the "C" locale, where the C library knows no letter above ASCII.
    const auto* previous = std::setlocale (LC_CTYPE, nullptr);
    // The string setlocale returns may be overwritten by the next call, so it is copied before
    // switching; a null result falls back to "C".
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale (LC_CTYPE, "C");

    const std::pair<juce::juce_wchar, bool> cases[] = {
        { 'a', true }, { 'Z', true }, { '7', true },
        { U'é', true }, { U'Ω', true }, { U'ß', true },
        { U'中', true }, { U'钢', true }, { U'琴', true }, { U'あ', true }, { U'プ', true }, { U'ー', true },
        { U'々', true }, { U'３', true }, { U'Ａ', true },
        { ' ', false }, { '-', false }, { '_', false }, { '.', false }, { '/', false }, { '\0', false },
        { U'\u00a0', false }, { U'·', false }, { U'×', false }, { U'—', false },
        { U'\u3000', false }, { U'，', false }, { U'。', false }, { U'、', false }, { U'（', false }, { U'」', false },
        { U'・', false }, { U'！', false },
        { (juce::juce_wchar) 0xd800, false }, { (juce::juce_wchar) 0x110000, false },
    };

    for (const auto& [character, expected] : cases)
        EXPECT_EQ (isUnicodeLetterOrDigit (character), expected) << "U+" << std::hex << (juce::uint32) character;

    // EXPECT failures do not stop the test, so this line always runs and the locale change never
    // reaches the tests that follow.
    std::setlocale (LC_CTYPE, saved.c_str());
}
} // namespace
} // namespace vdr
