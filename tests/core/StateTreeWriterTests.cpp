/*
 * Tests the code that turns the processor's saved values and parameter state into the VDR_STATE
 * tree, writes that tree to a blob, and picks the speaker ids and indices that go into it. The
 * fixtures' makeStateValues supplies defaults, and each test overrides some of them before
 * makeStateTree builds the tree around the host's parameter state. The checks cover the fixed
 * property order, which optional properties are left out, and round trips through the blob and the
 * saved-field reader. They also cover the rounding and clamping rules for speaker choices.
 */
#include <gtest/gtest.h>

#include "core/PresetJsonText.h"
#include "core/SavedState.h"
#include "core/StateBlobScan.h"
#include "core/StateTreeWriter.h"
#include "support/SavedStateFixtures.h"

#include <vector>

TEST (StateTreeWriter, WritesTheFourteenPropertiesInTheirFixedOrder)
{
    vdr::test::RealParameterHost host;
    auto values = vdr::test::makeStateValues();
    values.currentProgram = 4;
    values.activeProjectId = "project.active";
    values.requestedProjectId = "project.next";
    // The largest unsigned 64-bit value, which must come back as its full decimal text.
    values.activeProjectSourceRevision = 18446744073709551615ull;
    values.loadedBankId = "bank.loaded";

    const auto tree = vdr::test::makeStateTree (host.state, values);

    const char* expectedOrder[] = { "schemaVersion", "currentProgram", "hostProgram", "currentProgramId", "activePresetId",
                                    "activeProjectId", "requestedProjectId", "activeProjectSourceRevision", "requestedBankId",
                                    "loadedBankId", "requestedMappingJson", "activePresetJson", "selectedSpeakerIrId",
                                    "selectedFarSpeakerIrId" };
    ASSERT_TRUE (tree.hasType ("VDR_STATE"));
    // All fourteen properties appear when every optional value is set; the later tests drop the
    // speaker ids and the mapping by leaving them empty.
    ASSERT_EQ (tree.getNumProperties(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), expectedOrder[i]);

    EXPECT_TRUE (tree["schemaVersion"].isInt());
    EXPECT_EQ ((int) tree["schemaVersion"], 15);
    EXPECT_EQ ((int) tree["currentProgram"], 4);
    EXPECT_EQ (tree["activeProjectSourceRevision"].toString(), "18446744073709551615");
    EXPECT_EQ (tree["loadedBankId"].toString(), "bank.loaded");

    EXPECT_EQ (tree["requestedMappingJson"].toString(), values.requestedMappingJson);
    EXPECT_EQ (tree["activePresetJson"].toString(), values.activePresetJson);

    ASSERT_EQ (tree.getNumChildren(), 1);
    // The only child is a copy of the parameter state.
    EXPECT_TRUE (tree.getChild (0).isEquivalentTo (host.state.copyState()));
}

TEST (StateTreeWriter, ClampsTheHostProgramAndOmitsEmptySpeakerIds)
{
    vdr::test::RealParameterHost host;

    struct Row { int program; int count; int saved; };
    // Each row is program, count and the expected saved hostProgram. The program is clamped into
    // 0..count-1, so 5 of 3 saves 2 and -2 saves 0, and a count of 0 saves 0.
    const Row rows[] = { { 1, 3, 1 }, { 5, 3, 2 }, { -2, 3, 0 }, { 4, 0, 0 } };

    for (const auto& row : rows)
    {
        auto values = vdr::test::makeStateValues();
        values.currentHostProgram = row.program;
        values.hostProgramCount = row.count;
        // Empty speaker ids are left out, which takes the count from 14 to 12.
        values.selectedSpeakerIrId = {};
        values.selectedFarSpeakerIrId = {};

        const auto tree = vdr::test::makeStateTree (host.state, values);
        EXPECT_EQ ((int) tree["hostProgram"], row.saved) << row.program << " of " << row.count;
        EXPECT_EQ (tree.getNumProperties(), 12);
        EXPECT_FALSE (tree.hasProperty ("selectedSpeakerIrId"));
        EXPECT_FALSE (tree.hasProperty ("selectedFarSpeakerIrId"));
    }
}

TEST (StateTreeWriter, LeavesTheMappingOutWhenThePresetTextGivesIt)
{
    vdr::test::RealParameterHost host;
    auto values = vdr::test::makeStateValues();
    values.requestedMappingJson = {};

    const auto tree = vdr::test::makeStateTree (host.state, values);
    EXPECT_EQ (tree.getNumProperties(), 13);
    EXPECT_FALSE (tree.hasProperty ("requestedMappingJson"));
    // With the mapping gone, activePresetJson moves up from index 11 to 10; the remaining
    // properties keep their relative order.
    EXPECT_EQ (tree.getPropertyName (10).toString(), "activePresetJson");

    // What a restore makes of it: the preset's own mapping.
    vdr::SavedStateFields fields;
    // A restore without a saved mapping takes the mapping from the preset text, which the test
    // expects to match the first built-in preset.
    ASSERT_TRUE (vdr::readSavedStateFields (tree, "PARAMETERS", fields).wasOk());
    EXPECT_EQ (vdr::sampleMappingJsonText (fields.mapping), vdr::sampleMappingJsonText (vdr::presets::makeBuiltInPresets().front().sampleMapping));
}

TEST (StateTreeWriter, AMappingSavedBesideAPresetIsOneLineThatReadsBackAsTheSameMapping)
{
    const auto mapping = vdr::presets::makeBuiltInPresets().front().sampleMapping;
    // Each variant changes one thing: a region's gain, the bank id, or the whole region list.
    auto louder = mapping;
    louder.regions.front().gainDb += 1.0f;
    auto anotherBank = mapping;
    anotherBank.encryptedBankId = "bank.other";
    auto noRegions = mapping;
    noRegions.regions.clear();

    struct Row { const char* name; vdr::SampleMapping other; bool same; };
    const Row rows[] = {
        { "the same mapping", mapping, true },
        { "a region's gain", louder, false },
        { "the bank", anotherBank, false },
        { "no regions", noRegions, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto text = vdr::sampleMappingJsonText (row.other);
        // The mapping text must be a single line.
        EXPECT_FALSE (text.containsChar ('\n'));

        vdr::SampleMapping read;
        ASSERT_TRUE (vdr::presets::readSampleMappingText (text, read).wasOk());
        EXPECT_TRUE (vdr::sampleMappingEquals (read, row.other));
        // Equality must notice each change, and only the unchanged mapping equals the original.
        EXPECT_EQ (vdr::sampleMappingEquals (row.other, mapping), row.same);
    }
}

TEST (StateTreeWriter, TheBlobReadsBackAsTheSameTree)
{
    vdr::test::RealParameterHost host;
    const auto tree = vdr::test::makeStateTree (host.state);

    // Starting from stale bytes checks that writing replaces the block's contents; any leftover
    // bytes would change what reads back.
    juce::MemoryBlock blob ("old", 3);
    ASSERT_TRUE (vdr::writeStateBlob (tree, blob).wasOk());

    juce::ValueTree read;
    ASSERT_TRUE (vdr::readStateTreeBounded (blob.getData(), blob.getSize(), read).wasOk());
    EXPECT_TRUE (read.isEquivalentTo (tree));
}

TEST (StateTreeWriter, SpeakerIndicesRoundHalvesToEven)
{
    vdr::test::RealParameterHost host;
    auto copy = host.state.copyState();

    struct Row { double value; int index; };
    // Halves round to even, so 2.5 gives 2 and 3.5 gives 4, and a value far beyond the int range
    // reads as 0.
    const Row rows[] = { { 2.0, 2 }, { 2.5, 2 }, { 3.5, 4 }, { 2.49, 2 }, { 1.0e300, 0 } };

    for (const auto& row : rows)
    {
        copy.getChildWithProperty ("id", "irIndex").setProperty ("value", row.value, nullptr);
        EXPECT_EQ (vdr::readSpeakerIndex (copy, "irIndex"), row.index) << row.value;
    }

    // A speaker parameter that is missing from the tree also reads as 0.
    copy.removeChild (copy.getChildWithProperty ("id", "farIrIndex"), nullptr);
    EXPECT_EQ (vdr::readSpeakerIndex (copy, "farIrIndex"), 0);
}

TEST (StateTreeWriter, SelectsTheSavedSpeakerIds)
{
    const std::vector<juce::String> three { "identity", "speaker.a", "speaker.b" };

    struct Row
    {
        const char* name;
        vdr::SpeakerIdSources sources;
        const char* nearId;
        const char* farId;
    };

    // Builds sources with three active ids. The requested near id is set only to show it is
    // ignored while active slots exist.
    auto active = [&] (int nearIndex, int farIndex) {
        vdr::SpeakerIdSources s;
        s.activeIds = three;
        s.nearIndex = nearIndex;
        s.farIndex = farIndex;
        s.requestedNearId = "requested.near";
        return s;
    };
    auto pending = [] (const char* libraryNear, const char* libraryFar, const char* requestedNear, const char* requestedFar) {
        vdr::SpeakerIdSources s;
        s.projectSwitchPending = true;
        s.libraryNearId = libraryNear;
        s.libraryFarId = libraryFar;
        s.requestedNearId = requestedNear;
        s.requestedFarId = requestedFar;
        s.activeIds = { "identity" };
        return s;
    };

    // Indices are clamped into the active list, and with no active slots both ids come out empty
    // even though a requested id is set. A pending project switch prefers the library's ids, then
    // the requested ones, then nothing.
    const Row rows[] = {
        { "active slots", active (1, 0), "speaker.a", "identity" },
        { "an index beyond the list takes the last", active (5, 2), "speaker.b", "speaker.b" },
        { "a negative index takes the first", active (-3, 1), "identity", "speaker.a" },
        { "no active slots", [] { vdr::SpeakerIdSources s; s.requestedNearId = "r"; return s; }(), "", "" },
        { "a pending switch takes the library's ids", pending ("lib.near", "lib.far", "req.near", "req.far"), "lib.near", "lib.far" },
        { "the requested ids when the library has none", pending ("", "", "req.near", "req.far"), "req.near", "req.far" },
        { "nothing when neither has ids", pending ("", "", "", ""), "", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto selected = vdr::selectSavedSpeakerIds (row.sources);
        EXPECT_EQ (selected.nearId, row.nearId);
        EXPECT_EQ (selected.farId, row.farId);
    }
}
