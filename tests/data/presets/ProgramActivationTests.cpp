/*
 * Tests how PresetLibrary::createActivation turns a program index into a ProgramActivation.
 * Besides the index it may take the caller's active project id and revision and an optional sample
 * mapping. Three outcomes are checked. A failing call leaves the output exactly as it was. A
 * program whose project id, revision and mapping all match the active ones is reused without
 * decoding, so sameProjectRevision is true and project stays null. Anything else decodes a project
 * ready for the chosen program. isActivationCurrent checks that an activation still matches the
 * library's list. The beforeActivationCommit hook lets a test change that list between decode and
 * commit to force the retry error.
 */
#include <gtest/gtest.h>

#include "data/presets/PresetLibraryFixtures.h"
#include "data/project/ProjectReader.h"

namespace vdr
{
using vdr::test::catalogRevisionOf;
using vdr::test::OpenPresetLibrary;
using vdr::test::resourceOf;

namespace
{
/** An activation whose contents a failing call must leave alone. */
ProgramActivation sentinelActivation()
{
    // Every field gets a non-default value, so any write by a failing call shows up in
    // expectSentinel. project is left null.
    ProgramActivation a;
    a.program.id = "sentinel";
    a.projectId = "sentinel.project";
    a.sourceRevision = 77;
    a.sameProjectRevision = true;
    return a;
}

// Checks each field that sentinelActivation set, plus that no decoded project was attached.
void expectSentinel (const ProgramActivation& a)
{
    EXPECT_EQ (a.program.id, "sentinel");
    EXPECT_EQ (a.projectId, "sentinel.project");
    EXPECT_EQ (a.sourceRevision, 77u);
    EXPECT_TRUE (a.sameProjectRevision);
    EXPECT_EQ (a.project, nullptr);
}

class ProgramActivationTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so image must stay above revision and library,
    // because both read it.
    const juce::MemoryBlock& image = test::fixtureProjectFile();
    const std::uint64_t revision = catalogRevisionOf (image);
    OpenPresetLibrary library { PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (image) } };
    // Programs are looked up by id, so the tests do not depend on where they sit in the list.
    const int alpha = library.indexOfProgramId ("preset.alpha");
    const int gamma = library.indexOfProgramId ("preset.gamma");
};
} // namespace

TEST_F (ProgramActivationTest, AnIndexOutsideTheListIsRefusedAndLeavesTheActivationAlone)
{
    // -1 and getNumPrograms() are the first values just outside each end of the valid range 0 to
    // getNumPrograms() - 1.
    for (const int index : { -1, library.getNumPrograms() })
    {
        auto out = sentinelActivation();
        const auto result = library.createActivation (index, "project.fixture", revision, nullptr, out);
        EXPECT_EQ (result.getErrorMessage(), "Preset library: program index is out of range");
        expectSentinel (out);
    }
}

TEST_F (ProgramActivationTest, ProgramsWithoutAProjectNeverDecode)
{
    // Indices 0 to 3 are programs with no project. Even with an empty mapping they give no decoded
    // project and an empty projectId.
    for (const int index : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (index);
        const SampleMapping emptyMapping;
        ProgramActivation out;
        ASSERT_TRUE (library.createActivation (index, "", 0, &emptyMapping, out).wasOk());
        EXPECT_EQ (out.program.id, library.getProgramInfo (index).programId);
        EXPECT_FALSE (out.sameProjectRevision);
        EXPECT_EQ (out.project, nullptr);
        EXPECT_EQ (out.sourceRevision, 0u);
        EXPECT_TRUE (out.projectId.isEmpty());
        EXPECT_TRUE (library.isActivationCurrent (out));
    }

    // The overload without a mapping, called with the fixture project active, still does not
    // report reuse for a program that has no project.
    ProgramActivation silent;
    ASSERT_TRUE (library.createActivation (0, "project.fixture", revision, silent).wasOk());
    EXPECT_FALSE (silent.sameProjectRevision);
    EXPECT_EQ (silent.project, nullptr);
}

TEST_F (ProgramActivationTest, TheActiveProjectAtTheSameRevisionIsReusedWithoutDecoding)
{
    ProgramActivation out;
    // alpha's project matches the active id and revision and no mapping is passed, so the library
    // reuses it. sourceRevision then echoes the active revision.
    ASSERT_TRUE (library.createActivation (alpha, "project.fixture", revision, nullptr, out).wasOk());
    EXPECT_TRUE (out.sameProjectRevision);
    EXPECT_EQ (out.project, nullptr);
    EXPECT_EQ (out.program.id, "preset.alpha");
    EXPECT_EQ (out.projectId, "project.fixture");
    EXPECT_EQ (out.sourceRevision, revision);

    // Passing the program's own mapping counts as a match, so reuse still happens.
    const auto ownMapping = out.program.sampleMapping;
    ProgramActivation sameMapping;
    ASSERT_TRUE (library.createActivation (alpha, "project.fixture", revision, &ownMapping, sameMapping).wasOk());
    EXPECT_TRUE (sameMapping.sameProjectRevision);
    EXPECT_EQ (sameMapping.project, nullptr);
}

TEST_F (ProgramActivationTest, AnythingOtherThanTheActiveImageAndMappingDecodes)
{
    ProgramActivation reused;
    // This activation is only used to copy alpha's mapping. The copy then differs by 0.5 dB in the
    // gain of its first region.
    ASSERT_TRUE (library.createActivation (alpha, "project.fixture", revision, reused).wasOk());
    auto louder = reused.program.sampleMapping;
    ASSERT_FALSE (louder.regions.empty());
    louder.regions[0].gainDb += 0.5f;

    struct Row
    {
        const char* name;
        juce::String activeId;
        std::uint64_t activeRevision;
        const SampleMapping* mapping;
    };
    // Each row breaks exactly one part of the match. Every row must decode, and sourceRevision is
    // the library's revision, not the row's: the "other revision" row passes revision + 1 and
    // still expects revision.
    const Row rows[] = {
        { "mapping differs in one region's gain", "project.fixture", revision, &louder },
        { "other revision", "project.fixture", revision + 1, nullptr },
        { "other project", "project.other", revision, nullptr },
        { "no active project", "", 0, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ProgramActivation out;
        ASSERT_TRUE (library.createActivation (alpha, row.activeId, row.activeRevision, row.mapping, out).wasOk());
        EXPECT_FALSE (out.sameProjectRevision);
        ASSERT_NE (out.project, nullptr);
        EXPECT_EQ (out.project->currentPresetId, "preset.alpha");
        EXPECT_EQ (out.sourceRevision, revision);
    }
}

TEST_F (ProgramActivationTest, ADecodedProjectIsReadyForTheSelectedProgram)
{
    ProgramActivation out;
    // The overload with only an index and an output has no active project to reuse, so it always
    // decodes.
    ASSERT_TRUE (library.createActivation (gamma, out).wasOk());
    ASSERT_NE (out.project, nullptr);
    EXPECT_FALSE (out.sameProjectRevision);

    // The program is the decoded preset: speaker ids resolved to positions, the entry's origin.
    EXPECT_EQ (out.program.id, "preset.gamma");
    EXPECT_EQ (out.program.speakerIrId, "ir.cabinet");
    EXPECT_EQ (out.program.audio.irIndex, 1);
    EXPECT_EQ (out.program.audio.farIrIndex, 2);
    EXPECT_EQ (out.program.origin, library.getProgramInfo (gamma).origin);
    EXPECT_TRUE (out.program.reducerSampleRateFollowsHost);

    // The project plays this preset: current id, tone, and the bank laid out by its mapping.
    const auto& project = *out.project;
    EXPECT_EQ (project.currentPresetId, "preset.gamma");
    EXPECT_EQ (project.combo.tone.masterGainDb, out.program.audio.masterGainDb);
    EXPECT_EQ (project.combo.tone.attackMs, out.program.audio.attackMs);
    // Each bank region finds its sample through sampleIndex. The loop then compares that sample's
    // id with the mapping region of the same position, so the bank must keep the mapping's region
    // order.
    const auto& bank = *project.combo.bank;
    ASSERT_EQ (bank.regions.size(), out.program.sampleMapping.regions.size());
    for (std::size_t i = 0; i < bank.regions.size(); ++i)
    {
        const auto& region = bank.regions[i];
        const auto& wanted = out.program.sampleMapping.regions[i];
        EXPECT_EQ (bank.samples[(std::size_t) region.sampleIndex].id, wanted.encryptedObjectId);
        EXPECT_EQ (region.keyLow, wanted.keyLow);
        EXPECT_EQ (region.keyHigh, wanted.keyHigh);
        EXPECT_EQ (region.gainDb, wanted.gainDb);
    }
    EXPECT_TRUE (library.isActivationCurrent (out));
}

TEST (ProgramActivation, ADamagedComboIsListedAndReportedOnlyWhenActivated)
{
    juce::MemoryBlock image (test::fixtureProjectFile());
    const auto offsets = test::sectionOffsetsOf (image);
    // This flips one bit inside the combo section of a private copy of the image. Decoding then
    // fails its CRC check, while the catalog still lists every program.
    static_cast<std::uint8_t*> (image.getData())[offsets.combo + 10] ^= 0x01;

    PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (image) });
    // Seven programs are listed, so building the list does not validate the combo payload.
    ASSERT_EQ (library.getNumPrograms(), 7);

    auto out = sentinelActivation();
    // With no active project, beta must decode. The CRC error comes back with the library's and
    // the reader's prefixes, and out stays as it was.
    const auto result = library.createActivation (library.indexOfProgramId ("preset.beta"), out);
    EXPECT_EQ (result.getErrorMessage(),
               "Preset library: stored project failed validation: VDR project: Combo or IR payload CRC32 mismatch");
    expectSentinel (out);

    // Programs that do not need the image are unaffected.
    EXPECT_TRUE (library.createActivation (library.indexOfProgramId ("preset.beta"), "project.fixture",
                                           catalogRevisionOf (image), out)
                     .wasOk());
}

TEST (ProgramActivation, AStoredProjectDecodesFromItsBlock)
{
    // The stored project is added after the fixture's programs. Its beta lands at index 8 and
    // starts at sourceRevision 1.
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (test::fixtureProjectFile()) });
    ASSERT_TRUE (library.addStoredProjectForTesting (test::makeStoredFixtureImage()).wasOk());
    const int beta = library.indexOfProgramId ("stored.preset.beta");
    ASSERT_EQ (beta, 8);
    EXPECT_EQ (library.getProgramInfo (beta).sourceRevision, 1u);

    ProgramActivation out;
    // The active id is the fixture's, which is not the stored project's id, so the call decodes
    // even though the revision matches.
    ASSERT_TRUE (library.createActivation (beta, "project.fixture", 1, out).wasOk());
    ASSERT_NE (out.project, nullptr);
    EXPECT_EQ (out.project->model.projectId, "project.stored");
    EXPECT_EQ (out.project->currentPresetId, "stored.preset.beta");
    EXPECT_EQ (out.program.audio.masterGainDb, -3.0f);

    ProgramActivation reused;
    // The stored project's own id at revision 1 matches, so the call reuses it.
    ASSERT_TRUE (library.createActivation (beta, "project.stored", 1, reused).wasOk());
    EXPECT_TRUE (reused.sameProjectRevision);
    EXPECT_EQ (reused.project, nullptr);
}

TEST (ProgramActivation, AListChangeBetweenDecodeAndCommitAsksForARetry)
{
    // The library has no resources, so only the stored project's programs and any built-in
    // programs are listed.
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, {});
    ASSERT_TRUE (library.addStoredProjectForTesting (test::makeStoredFixtureImage()).wasOk());
    const int alpha = library.indexOfProgramId ("stored.preset.alpha");

    juce::Result renameResult = juce::Result::ok();
    // The hook clears itself first, so it runs only once and the retry below is not disturbed.
    // Renaming gamma, which belongs to the same stored project, replaces the image that alpha's
    // decode was made from.
    library.beforeActivationCommit = [&]
    {
        library.beforeActivationCommit = nullptr;
        renameResult = library.renameProgram ("stored.preset.gamma", "Gamma Two");
    };

    auto out = sentinelActivation();
    const auto result = library.createActivation (alpha, out);
    // The rename is checked first, so a failed rename is reported as such rather than as a missing
    // retry error.
    ASSERT_TRUE (renameResult.wasOk()) << renameResult.getErrorMessage();
    EXPECT_EQ (result.getErrorMessage(),
               "Preset library: project source changed concurrently while creating the activation; retry the operation");
    expectSentinel (out);

    // The retry sees the new image.
    ASSERT_TRUE (library.createActivation (alpha, out).wasOk());
    // Revision 2 is the stored start of 1 plus the one rename made inside the hook.
    EXPECT_EQ (out.sourceRevision, 2u);
    EXPECT_TRUE (library.isActivationCurrent (out));
}
} // namespace vdr
