/*
 * Tests the UI language settings file: where it lives under HOME, how loadUiLanguage reads it and
 * how saveUiLanguage rewrites it. The fixture holds a ScopedTemporaryHome, so every test runs with
 * HOME pointing to an empty temporary folder and the user's own settings stay out of reach. Tests
 * write raw bytes to the settings path, call load and save, then inspect the bytes or the parsed
 * object. Later tests provoke failures with unusable HOME values, blocked paths, a file-size
 * limit, pipes, and oversized or deeply nested files. In each case loading falls back to English,
 * saving reports failure where expected, and no stray file remains.
 */
#include "ui/UiLanguage.h"

#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdr
{
namespace
{
/** Points HOME at an empty temporary folder for one test and restores it afterwards. */
class UiSettingsTest : public ::testing::Test
{
protected:
    // The folder already exists; this stops the test at once if it cannot.
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory());
    }

    // Overwrites HOME directly; the fixture's ScopedTemporaryHome still restores the original
    // value when it is destroyed.
    static void setHome (const std::string& value)   { ::setenv ("HOME", value.c_str(), 1); }

    juce::File settingsFile() const { return temporaryHome.getSettingsFile(); }

    // Writes the text's UTF-8 bytes exactly, with no byte-order mark and no line-ending change,
    // after creating the folder chain.
    void writeSettings (const juce::String& text) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    juce::MemoryBlock settingsBytes() const
    {
        juce::MemoryBlock bytes;
        settingsFile().loadFileAsData (bytes);
        return bytes;
    }

    juce::DynamicObject::Ptr savedObject() const
    {
        // Null when the file is missing or does not parse to a JSON object.
        return juce::JSON::parse (settingsFile()).getDynamicObject();
    }

    // Declared before home, so HOME is already redirected and the folder exists when home is
    // initialised from it.
    test::ScopedTemporaryHome temporaryHome;
    const juce::File home { temporaryHome.getFolder() };
};

TEST_F (UiSettingsTest, TheFileLivesInTheUsersApplicationDataFolder)
{
    // The path follows HOME, and an empty base folder gives an empty file rather than a path below
    // the root or the working folder.
    EXPECT_EQ (getUiSettingsFile(), settingsFile());
    EXPECT_EQ (getUiSettingsFileBelow (juce::File()), juce::File());
}

TEST_F (UiSettingsTest, AMissingFileLoadsAsEnglishAndEachLanguageRoundTrips)
{
    EXPECT_EQ (loadUiLanguage(), UiLanguage::English);

    // Each step changes the stored value, so every save is seen to take effect.
    for (auto language : { UiLanguage::Japanese, UiLanguage::Chinese, UiLanguage::English, UiLanguage::Chinese })
    {
        ASSERT_TRUE (saveUiLanguage (language));
        EXPECT_EQ (loadUiLanguage(), language);
    }

    // Saving the language already stored writes it again.
    ASSERT_TRUE (saveUiLanguage (UiLanguage::Chinese));
    EXPECT_EQ (savedObject()->getProperty ("language").toString(), "zh-CN");
}

TEST_F (UiSettingsTest, SavingKeepsOtherPropertiesAndWritesCrLfWithoutByteOrderMark)
{
    writeSettings (R"({"language": "ja", "windowScale": 1.5, "recent": {"names": ["a", "b"]}})");
    ASSERT_EQ (loadUiLanguage(), UiLanguage::Japanese);

    ASSERT_TRUE (saveUiLanguage (UiLanguage::Chinese));

    const auto bytes = settingsBytes();
    const auto* data = static_cast<const char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (data[0], '{');   // no byte-order mark

    int lineFeeds = 0;

    // Every line feed must follow exactly one carriage return; a bare LF or CR CR LF fails.
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] != '\n')
            continue;

        ++lineFeeds;
        ASSERT_GT (i, 0u);
        EXPECT_EQ (data[i - 1], '\r') << "bare line feed at byte " << i;

        if (i > 1)
            EXPECT_NE (data[i - 2], '\r') << "doubled carriage return at byte " << i;
    }

    EXPECT_GT (lineFeeds, 1);   // multi-line form

    const auto saved = savedObject();
    ASSERT_NE (saved, nullptr);
    // All three keys survive, the nested object included, and only language changes.
    EXPECT_EQ (saved->getProperties().size(), 3);
    EXPECT_EQ (saved->getProperty ("language").toString(), "zh-CN");
    EXPECT_EQ ((double) saved->getProperty ("windowScale"), 1.5);
    EXPECT_EQ (saved->getProperty ("recent")["names"][1].toString(), "b");
    EXPECT_EQ (loadUiLanguage(), UiLanguage::Chinese);
}

TEST_F (UiSettingsTest, OnlyExactCodesLoadAndEverythingElseIsEnglish)
{
    // Forty levels of nested arrays, deep enough for the reader to refuse the whole file even
    // though the language is valid.
    const auto deep = juce::String::repeatedString ("[", 40) + juce::String::repeatedString ("]", 40);
    // The padding alone is maxUiSettingsFileBytes characters, so the file is over the limit and
    // must be rejected despite its valid language.
    const auto oversized = R"({"language": "ja", "padding": ")" + juce::String::repeatedString ("x", (int) maxUiSettingsFileBytes) + "\"}";

    // Only the exact codes zh-CN, ja and en load, case-sensitive and without spaces. A byte-order
    // mark and CRLF endings are tolerated. Wrong types, a wrong key case, a non-object top level,
    // empty or malformed JSON and trailing text all give English.
    const std::pair<juce::String, UiLanguage> cases[] = {
        { R"({"language": "zh-CN"})", UiLanguage::Chinese },
        { R"({"language": "ja"})", UiLanguage::Japanese },
        { R"({"language": "en"})", UiLanguage::English },
        { juce::String::fromUTF8 ("\xef\xbb\xbf{\"language\": \"ja\"}"), UiLanguage::Japanese },   // a byte-order mark is tolerated
        { "{\r\n  \"language\": \"ja\"\r\n}\r\n", UiLanguage::Japanese },
        { R"({"language": "JA"})", UiLanguage::English },
        { R"({"language": "zh-cn"})", UiLanguage::English },
        { R"({"language": "ZH-CN"})", UiLanguage::English },
        { R"({"language": "zh"})", UiLanguage::English },
        { R"({"language": "jap"})", UiLanguage::English },
        { R"({"language": " ja"})", UiLanguage::English },
        { R"({"language": 1})", UiLanguage::English },
        { R"({"language": 2})", UiLanguage::English },
        { R"({"language": true})", UiLanguage::English },
        { R"({"language": null})", UiLanguage::English },
        { R"({"language": ["ja"]})", UiLanguage::English },
        { R"({"Language": "ja"})", UiLanguage::English },
        { R"({})", UiLanguage::English },
        { R"(["ja"])", UiLanguage::English },
        { R"("ja")", UiLanguage::English },
        { "", UiLanguage::English },
        { "{\"language\": \"ja\"", UiLanguage::English },
        { "{\"language\": \"ja\"} trailing", UiLanguage::English },
        { "{\"language\": 'ja'}", UiLanguage::English },
        { R"({"language": "ja", "deep": )" + deep + "}", UiLanguage::English },
        { oversized, UiLanguage::English },
    };

    for (const auto& [text, expected] : cases)
    {
        writeSettings (text);
        // The first 80 characters name a failing case without dumping the oversized text.
        EXPECT_EQ (loadUiLanguage(), expected) << text.substring (0, 80);
    }
}

TEST_F (UiSettingsTest, AFileWithoutAReadableObjectIsReplacedByOneHoldingOnlyTheLanguage)
{
    // None of these holds a readable object: a top-level array, plain text, and an object nested
    // too deeply.
    const juce::String unreadable[] = {
        R"(["ja", {"windowScale": 2}])",
        "not json at all",
        juce::String ("{\"keep\": 1, \"deep\": ") + juce::String::repeatedString ("[", 40) + juce::String::repeatedString ("]", 40) + "}",
    };

    for (const auto& text : unreadable)
    {
        writeSettings (text);
        // Saving still succeeds and discards the unreadable content, including the keep key of the
        // nested case.
        ASSERT_TRUE (saveUiLanguage (UiLanguage::Japanese)) << text;

        const auto saved = savedObject();
        ASSERT_NE (saved, nullptr) << text;
        EXPECT_EQ (saved->getProperties().size(), 1) << text;
        EXPECT_EQ (saved->getProperty ("language").toString(), "ja") << text;
    }
}

TEST_F (UiSettingsTest, AnUnknownApplicationDataFolderReadsEnglishAndWritesNothing)
{
    // The framework would place these below the root or the working folder.
    const auto workingFolder = home.getChildFile ("working");
    ASSERT_TRUE (workingFolder.createDirectory());
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());

    // An empty HOME, a relative path and the current folder all count as unusable.
    for (const auto* unusableHome : { "", "relative/home", "." })
    {
        setHome (unusableHome);
        EXPECT_EQ (getUiSettingsFile(), juce::File()) << '"' << unusableHome << '"';
        EXPECT_EQ (loadUiLanguage(), UiLanguage::English);
        EXPECT_FALSE (saveUiLanguage (UiLanguage::Japanese));
    }

    // The working folder is restored before checking; the folder at the root must not have been
    // created either.
    previousWorkingFolder.setAsCurrentWorkingDirectory();
    EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_FALSE (juce::File ("/.config/KOLVAR Tonemark").exists());
    // The explicit-file variants refuse an empty file in the same way.
    EXPECT_FALSE (saveUiLanguageTo (juce::File(), UiLanguage::Chinese));
    EXPECT_EQ (loadUiLanguageFrom (juce::File()), UiLanguage::English);
}

TEST_F (UiSettingsTest, AFolderThatCannotBeCreatedFailsTheSave)
{
    // A plain file stands where the maker's folder belongs.
    const auto blocker = home.getChildFile (".config/KOLVAR Tonemark");
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    // Creating the folder chain fails on the plain file, so the save reports false and the file
    // keeps its text.
    EXPECT_FALSE (saveUiLanguage (UiLanguage::Chinese));
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    EXPECT_EQ (loadUiLanguage(), UiLanguage::English);
}

TEST_F (UiSettingsTest, ATargetThatCannotBeReplacedFailsTheSaveAndLeavesNoTemporaryFile)
{
    // A folder with content where the settings file belongs cannot be overwritten.
    ASSERT_TRUE (settingsFile().getChildFile ("inside").create().wasOk());
    const auto folder = settingsFile().getParentDirectory();

    EXPECT_FALSE (saveUiLanguage (UiLanguage::Japanese));
    EXPECT_TRUE (settingsFile().isDirectory());
    // One entry, the folder itself, remains: no temporary file is left behind.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST_F (UiSettingsTest, AFailedWriteLeavesTheOldFileAndReportsFailure)
{
    // The process may not grow files past a small size: the write of the temporary file fails
    // part-way, as on a full disk.
    const auto original = R"({"language": "ja", "notes": ")" + juce::String::repeatedString ("n", 48 * 1024) + "\"}";
    writeSettings (original);
    const auto folder = settingsFile().getParentDirectory();

    rlimit previousLimit {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previousLimit), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process; the previous handler is kept for restoring.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    rlimit smallLimit = previousLimit;
    // Only the soft limit is lowered, so it can be raised back to its previous value afterwards.
    smallLimit.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &smallLimit), 0);

    const auto saved = saveUiLanguage (UiLanguage::Chinese);

    ::setrlimit (RLIMIT_FSIZE, &previousLimit);
    // Limit and handler are restored before any expectation, so the checks below and later tests
    // write normally.
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (settingsFile().loadFileAsString(), original);
    // Only the untouched original remains, with no partial temporary file.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_EQ (loadUiLanguage(), UiLanguage::Japanese);
}
} // namespace

namespace
{
/** Runs the call on a thread of its own and gives up waiting after a while, so that a call that
    blocks fails the test instead of hanging it; `unblock` then frees the stuck thread. */
template <typename Result>
std::optional<Result> callWithin (std::function<Result()> call, std::function<void()> unblock)
{
    // launch::async forces a separate thread, so the wait below has a real timeout.
    auto future = std::async (std::launch::async, std::move (call));
    // If no result arrives within ten seconds, the call is treated as blocked.
    if (future.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return future.get();
    unblock();
    // The stuck thread is freed and joined before returning; a future from std::async would block
    // in its destructor anyway.
    future.wait();
    // An empty result never equals an expected value, so a blocked call fails the EXPECT_EQ at the
    // call site.
    return std::nullopt;
}
} // namespace

// Something other than a plain settings file in the file's place, or a file too large to read:
// the window opens in English at once. A pipe or a folder is left exactly as it was (the save
// reports failure); a regular file is replaced by one holding only the language, so that the
// language can be stored again.
TEST_F (UiSettingsTest, APipeAFolderOrAHugeFileIsNeitherWaitedForNorReadAndOnlyTheFileIsReplaced)
{
    const auto file = settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto path = file.getFullPathName().toStdString();

    // A 50 MB file with a valid language, far over maxUiSettingsFileBytes.
    const auto huge = R"({"language": "ja", "notes": ")" + juce::String::repeatedString ("n", 50 * 1024 * 1024) + "\"}";
    const auto holdsOnlyChinese = [&]
    {
        const auto saved = savedObject();
        // True only when the file parses to an object with exactly one property, language, set to
        // zh-CN.
        return saved != nullptr && saved->getProperties().size() == 1 && saved->getProperty ("language") == "zh-CN";
    };

    // Each row builds an obstacle, says whether saving should succeed and checks what is left. In
    // the last row the fixed text around the padding is 27 characters, so maxUiSettingsFileBytes -
    // 26 copies of n make the file exactly one byte over the limit.
    const struct
    {
        const char* name;
        std::function<void()> make;
        bool saves;
        std::function<bool()> afterSave;
    } rows[] = {
        { "named pipe", [&] { ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0); }, false,
          [&] { struct stat info {}; return ::stat (path.c_str(), &info) == 0 && S_ISFIFO (info.st_mode); } },
        { "folder", [&] { ASSERT_TRUE (file.createDirectory()); }, false,
          [&] { return file.isDirectory() && file.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0; } },
        { "valid 50 MB file", [&] { writeSettings (huge); }, true, holdsOnlyChinese },
        { "valid file one byte too large",
          [&] { writeSettings (R"({"language": "ja", "n": ")" + juce::String::repeatedString ("n", (int) maxUiSettingsFileBytes - 26) + "\"}"); },
          true, holdsOnlyChinese },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.make();
        // Opening the pipe for writing lets a reader that waits for it go on.
        const auto unblock = [&] { const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); if (fd >= 0) ::close (fd); };

        // Both calls run under callWithin: load must return English without waiting for a writer
        // on the pipe or reading the huge file. Opening the write end without blocking fails
        // harmlessly when nothing is waiting, so unblock does nothing for rows without a pipe.
        EXPECT_EQ (callWithin<UiLanguage> ([] { return loadUiLanguage(); }, unblock), std::optional<UiLanguage> (UiLanguage::English));
        EXPECT_EQ (callWithin<bool> ([] { return saveUiLanguage (UiLanguage::Chinese); }, unblock), std::optional<bool> (row.saves));
        EXPECT_TRUE (row.afterSave());
        // One entry in the folder: no row leaves a temporary file behind.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        // Removes the obstacle by its kind, so the next row starts with the path free; deleteFile
        // also removes the pipe.
        file.isDirectory() ? (void) file.deleteRecursively() : (void) file.deleteFile();
    }
}

// Indenting multiplies the size of deeply nested arrays: this 16 KB file, kept whole, would be
// written back as more than half a megabyte, which the reader refuses. What is written must read,
// and every later save must work.
TEST_F (UiSettingsTest, TheWriterNeverWritesAFileTheReaderRefuses)
{
    // The object plus 29 nested arrays gives 30 levels, and the innermost array holds 8001 zeros,
    // about 16 KB of text.
    const auto depth = 30;
    const auto nested = juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("0,", 8000) + "0"
                        + juce::String::repeatedString ("]", depth - 1);
    const auto fixture = R"({"language": "ja", "deep": )" + nested + "}";
    // Confirms that the input is small, so only the writer's indentation could push it over the
    // limit.
    ASSERT_LT (fixture.length(), 17000);
    writeSettings (fixture);
    // The reader accepts this file as written.
    ASSERT_EQ (loadUiLanguage(), UiLanguage::Japanese);

    // A small file with the same nesting keeps its keys.
    const auto small = R"({"language": "ja", "deep": )" + juce::String::repeatedString ("[", depth - 1) + "0"
                       + juce::String::repeatedString ("]", depth - 1) + "}";

    // The large fixture must lose its deep key on save and the small one keep it; in both, every
    // save must stay within maxUiSettingsFileBytes and read back.
    for (const auto& [text, keepsOtherKeys] : { std::pair (fixture, false), std::pair (small, true) })
    {
        writeSettings (text);
        for (const auto language : { UiLanguage::Chinese, UiLanguage::English, UiLanguage::Japanese })
        {
            ASSERT_TRUE (saveUiLanguage (language));
            EXPECT_LE (settingsFile().getSize(), maxUiSettingsFileBytes);
            EXPECT_EQ (loadUiLanguage(), language);
            EXPECT_EQ (savedObject()->hasProperty ("deep"), keepsOtherKeys);
        }
    }
}
} // namespace vdr
