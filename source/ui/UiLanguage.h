#pragma once

#include <juce_core/juce_core.h>

namespace vdr
{
/** The language the interface shows. Every text is written in English in the code and looked up
    in the embedded table "UiTranslations.json" for the other two; the numeric values are stored
    by nothing but kept stable anyway. */
enum class UiLanguage : int
{
    English = 0,
    Chinese = 1,
    Japanese = 2
};

/** The code stored in the settings file: "en", "zh-CN" or "ja" ("en" for any other value). */
juce::String getUiLanguageCode (UiLanguage language);

/** The language of a stored code: exactly "zh-CN" or "ja", letter case included; anything else
    is English. */
UiLanguage getUiLanguageForCode (const juce::String& code);

//==============================================================================
/** Parses the embedded UI resource whose original file name ends with fileName (compared without
    letter case, the first match in resource order): a void var when no resource matches, the
    match is empty, or its text is not a valid JSON object (every embedded table and design is
    one). Embedded text is our own, but it still passes the bounded structure scan before the
    framework's recursive parser sees it. */
juce::var parseEmbeddedJson (const char* fileName);

/** The element at index of an array var as text; empty when the var is not an array or the index
    is outside it. */
juce::String getArrayElementText (const juce::var& array, int index);

/** The text of an English key in the language. English returns the key untouched without
    touching the table; so does any key the table lacks, a row that is not an array or one too
    short for the language. The empty key is never looked up and gives "". The table is parsed
    once per process, on the first non-English call.

    Message thread in practice; safe from any thread (the one-time parse is a function-local
    static and the table is only read afterwards). */
juce::String translateUi (const juce::String& key, UiLanguage language);

//==============================================================================
/** The per-user settings file "KOLVAR Tonemark/Velnora Dravo Zazi/ui-settings.json" below the
    user's application-data folder (~/.config, following $HOME). A default-constructed (empty)
    File when that folder cannot be determined, for instance when HOME is set but empty or
    relative: the settings are then neither read nor written, never placed relative to the host's
    working folder. */
juce::File getUiSettingsFile();

/** The settings file below a given application-data folder; an empty File for an empty folder. */
juce::File getUiSettingsFileBelow (const juce::File& applicationDataFolder);

/** The language stored in the settings file; English when the file is missing, unreadable, not
    a regular file (a named pipe, a device, a folder), larger than maxUiSettingsFileBytes, too
    deeply nested, malformed, not an object, or holds no "language" string that is exactly a known
    code. Never waits for the file and never reports anything. */
UiLanguage loadUiLanguage();
UiLanguage loadUiLanguageFrom (const juce::File& settingsFile);

/** Stores the language in the settings file, keeping every other property of the existing
    object as long as the result stays a file that loading reads; otherwise, and when the file
    holds no readable object or is larger than maxUiSettingsFileBytes, it is replaced by one
    holding only "language". The text is UTF-8 without byte-order mark, with CR LF line ends,
    written to a hidden temporary file that replaces the target only when every write, the flush
    and the stream succeeded. Returns false, leaving anything in the file's place as it was, when
    the folder cannot be determined or created, when the thing in the file's place is not a
    regular file or cannot be opened, or when any step fails; the caller decides how to report
    that. */
bool saveUiLanguage (UiLanguage language);
bool saveUiLanguageTo (const juce::File& settingsFile, UiLanguage language);

/** The language a new window opens in: one chosen earlier in this process that could not be
    saved to the settings file now in use, otherwise loadUiLanguage(). Message thread only. */
UiLanguage loadChosenUiLanguage();

/** Saves a language chosen in the window with saveUiLanguage. When that fails, the choice still
    holds for every window this process opens later on the same settings file; a later successful
    save hands that back to the file. Returns whether it was saved. Message thread only. */
bool saveChosenUiLanguage (UiLanguage language);

/** Settings files above this size are not read (they are treated as holding no object), and
    the writer never writes one. */
inline constexpr juce::int64 maxUiSettingsFileBytes = 256 * 1024;
} // namespace vdr
