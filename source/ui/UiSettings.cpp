#include "ui/UiLanguage.h"

#include "data/ScannedJson.h"

#include <cstdlib>

namespace vdr
{
namespace
{
constexpr const char* settingsRelativePath = "KOLVAR Tonemark/Velnora Dravo Zazi/ui-settings.json";
constexpr int settingsMaxDepth = 32;
constexpr size_t settingsWriteBufferBytes = 16384;

/** The user's application-data folder, or an empty File when it cannot be trusted. The framework
    builds it from $HOME, and turns an empty or relative HOME into "/.config" or a folder below
    the host's working directory: neither is the user's, so both count as unknown. */
juce::File getApplicationDataFolder()
{
    if (const char* home = std::getenv ("HOME"))
        if (! juce::File::isAbsolutePath (juce::String::fromUTF8 (home)))
            return {};

    if (juce::File::getSpecialLocation (juce::File::userHomeDirectory) == juce::File())
        return {};

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

/** The settings object in the file, or null when the file is missing, too large, unreadable,
    fails the bounded structure scan (which also refuses any root but an object) or the parser. */
juce::DynamicObject::Ptr readSettingsObject (const juce::File& settingsFile)
{
    if (settingsFile == juce::File() || ! settingsFile.existsAsFile()
        || settingsFile.getSize() > maxUiSettingsFileBytes)
        return nullptr;

    juce::MemoryBlock bytes;

    if (! settingsFile.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxUiSettingsFileBytes)
        return nullptr;

    // A byte-order mark written by some other editor is tolerated on reading.
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && (juce::uint8) data[0] == 0xef && (juce::uint8) data[1] == 0xbb && (juce::uint8) data[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    JsonScanOptions options;
    options.maxDepth = settingsMaxDepth;

    const auto parsed = parseScannedJson (data, size, options);

    // isObject() is also true for an array: only a DynamicObject holds properties.
    return parsed.getDynamicObject();
}

/** Writes text as UTF-8 with every bare line feed written as CR LF, stopping at the first
    failed write. */
bool writeWithCrLf (juce::OutputStream& out, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    size_t runStart = 0;

    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] != '\n' || (i > 0 && utf8[i - 1] == '\r'))
            continue;

        if (! out.write (utf8.data() + runStart, i - runStart) || ! out.write ("\r\n", 2))
            return false;

        runStart = i + 1;
    }

    return out.write (utf8.data() + runStart, utf8.size() - runStart);
}
} // namespace

juce::File getUiSettingsFileBelow (const juce::File& applicationDataFolder)
{
    if (applicationDataFolder == juce::File())
        return {};

    return applicationDataFolder.getChildFile (settingsRelativePath);
}

juce::File getUiSettingsFile()
{
    return getUiSettingsFileBelow (getApplicationDataFolder());
}

UiLanguage loadUiLanguage()
{
    return loadUiLanguageFrom (getUiSettingsFile());
}

UiLanguage loadUiLanguageFrom (const juce::File& settingsFile)
{
    const auto settings = readSettingsObject (settingsFile);

    if (settings == nullptr)
        return UiLanguage::English;

    const auto& language = settings->getProperty ("language");
    return language.isString() ? getUiLanguageForCode (language.toString()) : UiLanguage::English;
}

bool saveUiLanguage (UiLanguage language)
{
    return saveUiLanguageTo (getUiSettingsFile(), language);
}

bool saveUiLanguageTo (const juce::File& settingsFile, UiLanguage language)
{
    if (settingsFile == juce::File() || ! settingsFile.getParentDirectory().createDirectory())
        return false;

    auto settings = readSettingsObject (settingsFile);

    if (settings == nullptr)
        settings = new juce::DynamicObject();

    settings->setProperty ("language", getUiLanguageCode (language));

    const auto text = juce::JSON::toString (juce::var (settings.get()), false, 15);

    juce::TemporaryFile temporary (settingsFile, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temporary.getFile(), settingsWriteBufferBytes);

        if (out.openedOk() && out.getPosition() == 0)
        {
            written = writeWithCrLf (out, text);
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    return written && temporary.overwriteTargetFileWithTemporary();
}
} // namespace vdr
