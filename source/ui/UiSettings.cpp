#include "ui/UiLanguage.h"

#include "data/ScannedJson.h"

#include <cstdlib>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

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

/** What became of an attempt to read the settings file. */
enum class SettingsFileRead
{
    missing,  // nothing there: a save may create it
    read,     // a regular file of at most maxUiSettingsFileBytes, read whole
    tooLarge, // a regular file above that size: never read, so a save replaces it
    refused   // anything else (a pipe, a device, a folder, unreadable): never written over
};

/** Reads the settings file only when it is a regular file of sensible size. The checks are made
    on the opened file, and it is opened without waiting: a named pipe in its place must not hold
    the message thread until some other program writes to it. */
SettingsFileRead readSettingsBytes (const juce::File& settingsFile, juce::MemoryBlock& bytes)
{
   #if JUCE_WINDOWS
    if (! settingsFile.exists())
        return SettingsFileRead::missing;

    if (! settingsFile.existsAsFile())
        return SettingsFileRead::refused;

    if (settingsFile.getSize() > maxUiSettingsFileBytes)
        return SettingsFileRead::tooLarge;

    if (! settingsFile.loadFileAsData (bytes))
        return SettingsFileRead::refused;

    if ((juce::int64) bytes.getSize() > maxUiSettingsFileBytes)
        return SettingsFileRead::tooLarge;

    return SettingsFileRead::read;
   #else
    struct OpenFile
    {
        int descriptor;
        ~OpenFile() { if (descriptor >= 0) ::close (descriptor); }
    };

    const OpenFile file { ::open (settingsFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    const auto descriptor = file.descriptor;
    if (descriptor < 0)
        return errno == ENOENT ? SettingsFileRead::missing : SettingsFileRead::refused;

    struct stat info {};
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        return SettingsFileRead::refused;

    if (info.st_size > maxUiSettingsFileBytes)
        return SettingsFileRead::tooLarge;

    // One byte more than allowed tells a file that grew since the check.
    bytes.setSize ((size_t) maxUiSettingsFileBytes + 1);
    size_t total = 0;

    while (total < bytes.getSize())
    {
        const auto got = ::read (descriptor, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return SettingsFileRead::refused;
        }
        total += (size_t) got;
    }

    if ((juce::int64) total > maxUiSettingsFileBytes)
        return SettingsFileRead::tooLarge;

    bytes.setSize (total);
    return SettingsFileRead::read;
   #endif
}

/** The settings object in bytes read from the file, or null when they fail the bounded structure
    scan (which also refuses any root but an object) or the parser. */
juce::DynamicObject::Ptr parseSettingsObject (const juce::MemoryBlock& bytes)
{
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

/** The settings object as the file holds it: indented JSON in UTF-8 with every bare line feed
    written as CR LF. */
juce::MemoryBlock settingsFileBytes (const juce::DynamicObject::Ptr& settings)
{
    const auto utf8 = juce::JSON::toString (juce::var (settings.get()), false, 15).toStdString();
    juce::MemoryOutputStream out;
    size_t runStart = 0;

    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] != '\n' || (i > 0 && utf8[i - 1] == '\r'))
            continue;

        out.write (utf8.data() + runStart, i - runStart);
        out.write ("\r\n", 2);
        runStart = i + 1;
    }

    out.write (utf8.data() + runStart, utf8.size() - runStart);
    return out.getMemoryBlock();
}

bool isReadableSettingsFile (const juce::MemoryBlock& bytes)
{
    return (juce::int64) bytes.getSize() <= maxUiSettingsFileBytes && parseSettingsObject (bytes) != nullptr;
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
    juce::MemoryBlock bytes;
    if (settingsFile == juce::File() || readSettingsBytes (settingsFile, bytes) != SettingsFileRead::read)
        return UiLanguage::English;

    const auto settings = parseSettingsObject (bytes);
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

    // Something other than a regular file in the file's place is not ours to replace.
    juce::MemoryBlock bytes;
    const auto existing = readSettingsBytes (settingsFile, bytes);
    if (existing == SettingsFileRead::refused)
        return false;

    auto settings = existing == SettingsFileRead::read ? parseSettingsObject (bytes) : nullptr;
    if (settings == nullptr)
        settings = new juce::DynamicObject();

    const auto code = getUiLanguageCode (language);
    settings->setProperty ("language", code);
    bytes = settingsFileBytes (settings);

    // Indenting can multiply the size of deeply nested keys kept from the old file (and escaping
    // that of their texts): a file the reader would refuse holds only the window's own key.
    if (! isReadableSettingsFile (bytes))
    {
        const juce::DynamicObject::Ptr own (new juce::DynamicObject());
        own->setProperty ("language", code);
        bytes = settingsFileBytes (own);
    }

    juce::TemporaryFile temporary (settingsFile, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temporary.getFile(), settingsWriteBufferBytes);

        if (out.openedOk() && out.getPosition() == 0)
        {
            written = out.write (bytes.getData(), bytes.getSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    return written && temporary.overwriteTargetFileWithTemporary();
}

namespace
{
/** A language chosen in this process whose save failed, and the settings file it was meant for. */
struct UnsavedChoice
{
    juce::File settingsFile;
    UiLanguage language = UiLanguage::English;
    bool held = false;
};

UnsavedChoice& unsavedChoice()
{
    static UnsavedChoice choice;
    return choice;
}
} // namespace

UiLanguage loadChosenUiLanguage()
{
    const auto& choice = unsavedChoice();
    if (choice.held && choice.settingsFile == getUiSettingsFile())
        return choice.language;

    return loadUiLanguage();
}

bool saveChosenUiLanguage (UiLanguage language)
{
    const auto settingsFile = getUiSettingsFile();
    const auto saved = saveUiLanguageTo (settingsFile, language);
    unsavedChoice() = { settingsFile, language, ! saved };
    return saved;
}
} // namespace vdr
