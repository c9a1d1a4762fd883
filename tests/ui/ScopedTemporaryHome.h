#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vdr::test
{
/** HOME in an empty temporary folder for the lifetime of the object, so that settings written by
    the code under test never touch the user's own; the previous HOME is put back afterwards. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
    {
        if (const char* current = std::getenv ("HOME"))
            savedHome = std::string (current);
        folder = juce::File::createTempFile ("vdr-editor-home");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        if (savedHome)
            ::setenv ("HOME", savedHome->c_str(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    juce::File getSettingsFile() const
    {
        return folder.getChildFile (".config/KOLVAR Tonemark/Velnora Dravo Zazi/ui-settings.json");
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    std::optional<std::string> savedHome;
    juce::File folder;
};
} // namespace vdr::test
