/*
 * Tests PresetLibrary::renameProgram. Programs from the library's resources and built-in ids
 * refuse renames. The new name is checked before the program is looked up. Renaming a stored
 * program replaces its project's whole image with one at the next revision, and every program of
 * that project moves with it. infosOf and expectSameInfos take a snapshot of the listed
 * ProgramInfo values and compare it later, so each failing case can prove the list did not change.
 * The last test runs renames on a second thread during activations. Each activation must either
 * succeed or ask for a retry, and the revision must count the renames exactly.
 */
#include <gtest/gtest.h>

#include "data/presets/PresetLibraryFixtures.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vdr
{
using vdr::test::OpenPresetLibrary;
using vdr::test::resourceOf;

namespace
{
// Copies each program's info by index, giving a snapshot that later changes do not affect.
std::vector<ProgramInfo> infosOf (const PresetLibrary& library)
{
    std::vector<ProgramInfo> infos;
    for (int i = 0; i < library.getNumPrograms(); ++i)
        infos.push_back (library.getProgramInfo (i));
    return infos;
}

void expectSameInfos (const std::vector<ProgramInfo>& a, const std::vector<ProgramInfo>& b)
{
    // Asserting the size first stops the loop from indexing past the end of the shorter list.
    ASSERT_EQ (a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].programId, b[i].programId);
        EXPECT_EQ (a[i].displayName, b[i].displayName);
        EXPECT_EQ (a[i].origin, b[i].origin);
        EXPECT_EQ (a[i].projectId, b[i].projectId);
        EXPECT_EQ (a[i].sourceRevision, b[i].sourceRevision);
    }
}
} // namespace

TEST (ProgramRenaming, EveryProgramOfTheLibraryIsImmutable)
{
    // Only the fixture resource is loaded, so every listed program comes from it and each must
    // refuse with the same message.
    PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (test::fixtureProjectFile()) });
    const auto before = infosOf (library);

    for (const auto& info : before)
    {
        SCOPED_TRACE (info.programId);
        EXPECT_EQ (library.renameProgram (info.programId, "Renamed").getErrorMessage(),
                   "Preset library: built-in programs are immutable");
    }
    expectSameInfos (infosOf (library), before);
}

TEST (ProgramRenaming, NamesAndProgramIdsAreCheckedFirst)
{
    // No resources are given, yet "builtin.init-silent" is still known, which is what the
    // immutability row relies on.
    PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, {});
    const auto before = infosOf (library);

    struct Row
    {
        const char* name;
        juce::String programId;
        juce::String newName;
        juce::String expected;
    };
    // The 1,025-byte row is 1,000 letters and 25 blanks. It is refused although it trims to 1,000
    // bytes, so the byte limit applies before trimming. The next row is 341 three-byte characters
    // (1,023 bytes) plus one blank, which makes 1,024 bytes. It passes the name check and only
    // fails on immutability. A blank name on an unknown id gets the name error, so the name is
    // checked before the lookup.
    const Row rows[] = {
        { "empty name", "builtin.init-silent", "", "new program name is empty or too long" },
        { "only blanks", "builtin.init-silent", " \t \n", "new program name is empty or too long" },
        { "1,025 bytes that trim shorter", "builtin.init-silent", juce::String::repeatedString ("a", 1000) + juce::String::repeatedString (" ", 25),
          "new program name is empty or too long" },
        { "1,024 bytes in three-byte characters and one blank", "builtin.init-silent",
          juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 341) + " ", "built-in programs are immutable" },
        { "unknown program, name checked first", "no.such.program", " ", "new program name is empty or too long" },
        { "unknown program", "no.such.program", "Name", "program does not exist: no.such.program" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Every error message carries the "Preset library: " prefix before the specific text.
        EXPECT_EQ (library.renameProgram (row.programId, row.newName).getErrorMessage(), "Preset library: " + row.expected);
    }
    expectSameInfos (infosOf (library), before);
}

TEST (ProgramRenaming, AStoredProjectGetsANewImageSharedByAllItsPrograms)
{
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (test::fixtureProjectFile()) });
    const auto stored = test::makeStoredFixtureImage();
    ASSERT_TRUE (library.addStoredProjectForTesting (stored).wasOk());
    const auto before = infosOf (library);
    // Resident bytes are recorded so the size change of the replacement image can be checked
    // exactly.
    const auto bytesBefore = library.getResidentSourceBytes();
    const int beta = library.indexOfProgramId ("stored.preset.beta");

    ProgramActivation earlier;
    // This activation is current at revision 1 and must become stale after the rename.
    ASSERT_TRUE (library.createActivation (beta, "project.stored", 1, earlier).wasOk());
    ASSERT_TRUE (library.isActivationCurrent (earlier));

    // Surrounding blanks and the tab are trimmed, so the stored name is "New Beta".
    ASSERT_TRUE (library.renameProgram ("stored.preset.beta", "  New Beta \t").wasOk());

    const auto after = infosOf (library);
    ASSERT_EQ (after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        SCOPED_TRACE (before[i].programId);
        EXPECT_EQ (after[i].programId, before[i].programId);
        // Every program of the stored project moves to revision 2 and user origin, but only beta
        // gets the new name. Programs of the fixture are untouched.
        if (before[i].projectId == "project.stored")
        {
            EXPECT_EQ (after[i].sourceRevision, 2u);
            EXPECT_EQ (after[i].origin, ProgramRecord::userOrigin);
            EXPECT_EQ (after[i].displayName, (int) i == beta ? juce::String ("New Beta") : before[i].displayName);
        }
        else
        {
            EXPECT_EQ (after[i].sourceRevision, before[i].sourceRevision);
            EXPECT_EQ (after[i].displayName, before[i].displayName);
        }
    }

    // The old block is no longer held; the budget counts the new image ("Beta" became "New Beta").
    EXPECT_EQ (stored.use_count(), 1);
    // "Beta" becoming "New Beta" adds four bytes, so the new image is exactly four bytes larger.
    EXPECT_EQ (library.getResidentSourceBytes(), bytesBefore + 4);
    // The earlier activation still names revision 1, so it is no longer current.
    EXPECT_FALSE (library.isActivationCurrent (earlier));

    // The new image carries the name, so an activation decoded from it sees it too.
    ProgramActivation fresh;
    ASSERT_TRUE (library.createActivation (beta, fresh).wasOk());
    ASSERT_NE (fresh.project, nullptr);
    EXPECT_EQ (fresh.program.displayName, "New Beta");

    // The revision counter rose by exactly one.
    ASSERT_TRUE (library.renameProgram ("stored.preset.alpha", "Alpha Two").wasOk());
    // Renaming alpha bumps the shared project image again, so beta's revision becomes 3 while its
    // own name stays.
    EXPECT_EQ (library.getProgramInfo (beta).sourceRevision, 3u);
    EXPECT_EQ (library.getProgramInfo (beta).displayName, "New Beta");
}

TEST (ProgramRenaming, AStoredImageThatNoLongerDecodesIsReportedAndNothingChanges)
{
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, {});
    auto damaged = std::make_shared<juce::MemoryBlock> (*test::makeStoredFixtureImage());
    const auto offsets = test::sectionOffsetsOf (*damaged);
    // This flips one bit in the IR payload. Adding the image still succeeds, but renaming has to
    // decode it to write a new image, so the CRC failure surfaces there.
    static_cast<std::uint8_t*> (damaged->getData())[offsets.irPayload + 3] ^= 0x40;
    ASSERT_TRUE (library.addStoredProjectForTesting (damaged).wasOk());
    const auto before = infosOf (library);

    EXPECT_EQ (library.renameProgram ("stored.preset.alpha", "Alpha").getErrorMessage(),
               "Preset library: stored project failed validation: VDR project: Combo or IR payload CRC32 mismatch");
    expectSameInfos (infosOf (library), before);
}

TEST (ProgramRenaming, ActivationsAndRenamesOnTwoThreadsSeeAConsistentList)
{
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (test::fixtureProjectFile()) });
    ASSERT_TRUE (library.addStoredProjectForTesting (test::makeStoredFixtureImage()).wasOk());
    const int alpha = library.indexOfProgramId ("stored.preset.alpha");
    const int fixtureBeta = library.indexOfProgramId ("preset.beta");

    std::atomic<bool> done { false };
    std::atomic<int> renames { 0 };
    // The renamer renames gamma over and over and reads every program's info, so list reads race
    // both the renames and the main thread's activations.
    std::thread renamer ([&]
    {
        while (! done.load())
        {
            // Only successful renames are counted. The count is built into the name, so successive
            // successful renames set different names.
            if (library.renameProgram ("stored.preset.gamma", "Gamma " + juce::String (renames.load())).wasOk())
                ++renames;
            for (int i = 0; i < library.getNumPrograms(); ++i)
                (void) library.getProgramInfo (i);
        }
    });

    int decoded = 0, retried = 0;
    for (int round = 0; round < 20; ++round)
    {
        ProgramActivation out;
        // Even rounds use the stored alpha, whose image the renamer keeps replacing, so those may
        // need a retry. Odd rounds use the fixture's beta.
        const auto result = library.createActivation (round % 2 == 0 ? alpha : fixtureBeta, out);
        if (result.wasOk())
        {
            ASSERT_NE (out.project, nullptr);
            ++decoded;
        }
        else
        {
            // The only failure allowed is the retry request, and its message is printed if
            // anything else appears.
            EXPECT_TRUE (result.getErrorMessage().endsWith ("retry the operation")) << result.getErrorMessage();
            ++retried;
        }
    }
    // On a loaded machine the renamer may not have finished a rename yet: give it time to land
    // one, so the revision check below always covers renames that raced the activations.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (renames.load() == 0 && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::yield();
    done = true;
    renamer.join();

    EXPECT_EQ (decoded + retried, 20);
    EXPECT_GT (renames.load(), 0);
    // Revision starts at 1 and each successful rename adds exactly one, so a lost or doubled bump
    // fails here.
    EXPECT_EQ (library.getProgramInfo (alpha).sourceRevision, 1u + (std::uint64_t) renames.load());
}
} // namespace vdr
