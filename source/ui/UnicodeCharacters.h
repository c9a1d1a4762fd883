#pragma once

#include <juce_core/juce_core.h>

namespace vdr
{
/** True for a letter or digit of any script: Latin, accented Latin, Greek, kana, CJK ideographs,
    full-width digits. Spaces, punctuation and symbols (ASCII or full-width) are false.

    The C library's iswalnum (and juce::CharacterFunctions::isLetterOrDigit, which calls it)
    follows the process locale, and in the "C" locale a host usually runs in it rejects every
    character above U+007F; this asks a UTF-8 character-type locale of its own instead. On a
    system without one, every character above U+007F counts as a letter, so Chinese and Japanese
    names still keep their characters.

    Pure function; any thread. */
bool isUnicodeLetterOrDigit (juce::juce_wchar character) noexcept;
} // namespace vdr
