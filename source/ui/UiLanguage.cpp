/*
 * Converts UiLanguage to and from the stored codes, parses embedded JSON resources, and translates
 * UI keys. It looks each English key up in the "ui" object of the translation table, whose rows
 * are arrays with the Chinese text at 0 and the Japanese text at 1.
 */
#include "ui/UiLanguage.h"

#include "data/ScannedJson.h"
#include "ui/UiResources.h"

namespace vdr
{
namespace
{
/** The column of a language in the table's rows; -1 for English, which has none. */
int getTranslationColumn (UiLanguage language) noexcept
{
    switch (language)
    {
        case UiLanguage::Chinese:   return 0;
        case UiLanguage::Japanese:  return 1;
        case UiLanguage::English:   break;
    }

    // English has no column, and translateUi uses this -1 to return the key without parsing the
    // table.
    return -1;
}

const juce::var& getTranslationTable()
{
    // Parsed on the first call only, so the table's cost is paid once per process and never for
    // English.
    static const juce::var table = parseEmbeddedJson ("UiTranslations.json");
    return table;
}
} // namespace

juce::String getUiLanguageCode (UiLanguage language)
{
    switch (language)
    {
        case UiLanguage::Chinese:   return "zh-CN";
        case UiLanguage::Japanese:  return "ja";
        case UiLanguage::English:   break;
    }

    return "en";
}

UiLanguage getUiLanguageForCode (const juce::String& code)
{
    // The comparison is case-sensitive: "zh-cn" yields English.
    if (code == "zh-CN")
        return UiLanguage::Chinese;

    if (code == "ja")
        return UiLanguage::Japanese;

    return UiLanguage::English;
}

juce::var parseEmbeddedJson (const char* fileName)
{
    const auto resource = findEmbeddedUiResource (fileName, EmbeddedUiMatch::firstMatch);

    if (! resource.hasData())
        return {};

    JsonScanOptions options;
    options.prologue = JsonPrologue::whitespaceOnly;

    return parseScannedJson (resource.data, resource.size, options);
}

juce::String getArrayElementText (const juce::var& array, int index)
{
    // isPositiveAndBelow rejects negative indices as well as indices at or past the end.
    if (const auto* elements = array.getArray())
        if (juce::isPositiveAndBelow (index, elements->size()))
            return elements->getReference (index).toString();

    return {};
}

juce::String translateUi (const juce::String& key, UiLanguage language)
{
    const auto column = getTranslationColumn (language);

    // An empty string is not a valid identifier; there is nothing to translate in it anyway.
    if (column < 0 || key.isEmpty())
        return key;

    // A key absent from the table, or a table that failed to parse, gives a void var, which is not
    // an array and so falls through to return the key.
    const auto row = getTranslationTable()["ui"][juce::Identifier (key)];

    if (const auto* texts = row.getArray())
        if (column < texts->size())
            return texts->getReference (column).toString();

    return key;
}
} // namespace vdr
