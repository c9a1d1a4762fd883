#include "ui/UnicodeCharacters.h"

#include <cwctype>
#include <locale.h>

namespace vdr
{
namespace
{
/** A character-type locale that knows Unicode, made once and kept for the process (glibc's
    built-in "C.UTF-8" first). Null when the system has none. */
locale_t getUnicodeCharacterLocale() noexcept
{
    static const locale_t locale = []
    {
        for (const auto* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
            if (auto handle = ::newlocale (LC_CTYPE_MASK, name, static_cast<locale_t> (nullptr)))
                return handle;

        return static_cast<locale_t> (nullptr);
    }();

    return locale;
}

bool isAsciiLetterOrDigit (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
} // namespace

bool isUnicodeLetterOrDigit (juce::juce_wchar character) noexcept
{
    if (character < 0x80)
        return isAsciiLetterOrDigit (character);

    if (character > 0x10ffff)
        return false;

    if (auto locale = getUnicodeCharacterLocale())
        return ::iswalnum_l ((wint_t) character, locale) != 0;

    // Without a Unicode locale, keep every non-ASCII character rather than drop CJK text.
    return true;
}
} // namespace vdr
