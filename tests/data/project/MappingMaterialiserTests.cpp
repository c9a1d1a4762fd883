/*
 * Checks that materialiseSampleMapping rewrites a fixture Combo bank's regions and per-sample
 * metadata from one preset's sample mapping. It also checks that the result projects back to that
 * same mapping. A third test shows that a mapping the bank cannot honour is refused without
 * touching the bank. Each test builds a fresh fixture project, so bank edits do not leak between
 * tests.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "data/project/MappingMaterialiser.h"
#include "data/project/ProjectValidation.h"

namespace vdr::test
{

TEST (MappingMaterialiser, BankTakesExactlyThePresetsRegionsAndSampleMetadata)
{
    auto project = makeFixtureProject();
    auto& bank = *project.combo.bank;
    auto mapping = project.presets[2].sampleMapping; // bell 0-63, low 64-127 with root 50, no loop
    mapping.regions[0].releaseObjectId = "ignored";
    // Region 1 is copied and the two copies split velocity at 99/100. This gives two regions over
    // the same sample with equal root and loop, the case where the sample must be shared rather
    // than reported as a conflict.
    auto shared = mapping.regions[1];
    shared.velocityLow = 100;
    shared.gainDb = -12.0f;
    mapping.regions[1].velocityHigh = 99;
    mapping.regions.push_back (shared);

    const auto result = project::materialiseSampleMapping (mapping, bank);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    ASSERT_EQ (bank.regions.size(), 3u);
    // Samples keep their bank order (0 low, 1 high, 2 bell), so the bell region points at index 2
    // and both low regions point at index 0.
    EXPECT_EQ (bank.regions[0].sampleIndex, 2);
    EXPECT_EQ (bank.regions[1].sampleIndex, 0);
    EXPECT_EQ (bank.regions[2].sampleIndex, 0) << "regions with equal metadata share their sample";
    // The release object set on region 0 leaves no trace: every region reports -1.
    for (const auto& region : bank.regions)
        EXPECT_EQ (region.releaseSampleIndex, -1);
    EXPECT_EQ (bank.regions[2].gainDb, -12.0f);
    EXPECT_EQ (bank.regions[2].velocityLow, 100);

    EXPECT_EQ (bank.samples[0].rootMidiNote, 50);
    EXPECT_FALSE (bank.samples[0].loop.enabled);
    EXPECT_EQ (bank.samples[2].rootMidiNote, 60);
    EXPECT_EQ (bank.samples[1].rootMidiNote, 72) << "an unused sample keeps its metadata";

    EXPECT_TRUE (bank.prepared);
    // Key 80 with velocities 50 and 110 falls on either side of the 99/100 split, so the lookup
    // must have been rebuilt for the new regions.
    EXPECT_EQ (SampleBank::findRegion (bank, 30, 64), &bank.regions[0]);
    EXPECT_EQ (SampleBank::findRegion (bank, 80, 50), &bank.regions[1]);
    EXPECT_EQ (SampleBank::findRegion (bank, 80, 110), &bank.regions[2]);
}

TEST (MappingMaterialiser, MaterialisedBankProjectsBackToTheMapping)
{
    auto project = makeFixtureProject();
    const auto& mapping = project.presets[2].sampleMapping;
    // Gamma's mapping differs from the bank's own projection until it is materialised, so the
    // later match cannot pass vacuously.
    ASSERT_FALSE (project::comboProjectionMatchesMapping (mapping, *project.combo.bank));
    ASSERT_TRUE (project::materialiseSampleMapping (mapping, *project.combo.bank).wasOk());
    EXPECT_TRUE (project::comboProjectionMatchesMapping (mapping, *project.combo.bank));
}

TEST (MappingMaterialiser, ConflictingSampleMetadataLeavesTheBankUnchanged)
{
    auto project = makeFixtureProject();
    auto& bank = *project.combo.bank;
    auto mapping = project.presets[0].sampleMapping;
    // The copy uses the same sample with a loop end of 170 against the bank's 180, which no single
    // sample can satisfy.
    mapping.regions.push_back (mapping.regions[0]);
    mapping.regions.back().loopEndFrame = 170;

    const auto result = project::materialiseSampleMapping (mapping, bank);
    EXPECT_EQ (messageOf (result), "one sample cannot use conflicting root/loop metadata within one preset: sample.low");
    EXPECT_EQ (bank.regions.size(), 2u);
    EXPECT_EQ (bank.samples[0].loop.endFrame, 180);
    EXPECT_TRUE (bank.prepared);
}
} // namespace vdr::test
