/*
 * Checks how SampleBank picks the region that plays for a key and velocity, both by scanning the
 * regions of an unprepared bank and by reading the 128 by 128 table that prepareLookup fills. Each
 * parameterised case builds a bank with its own regions, calls findRegion before and after
 * preparation, and reads the table cell directly, so the scan, the table and the expected
 * tie-break must all agree. The other tests cover keys and velocities outside the table, the
 * silent placeholder bank and the state of a freshly created bank.
 */
#include "BankFixtures.h"

#include <gtest/gtest.h>

namespace vdr::test
{
namespace
{
// One tie-break case: the regions, listed in the order that decides ties, the note to look up and
// the index of the region expected to win.
struct LookupCase
{
    const char* name;
    std::vector<SampleRegion> regions;
    int key;
    int velocity;
    int expectedRegion; // -1: no region plays
};

// Together the cases encode the order of preference: the smaller key span wins first, so even a
// one-key difference beats a 127-wide velocity difference. Then the smaller velocity span wins,
// then the earlier position in the list. Velocity 0 and keys outside every region find no region.
const std::vector<LookupCase> lookupCases {
    { "identical ranges: the earlier region wins",
      { makeRegion (40, 50, 1, 127), makeRegion (40, 50, 1, 127) }, 45, 64, 0 },
    { "narrower key range wins even when listed later",
      { makeRegion (0, 127, 1, 127), makeRegion (60, 61, 1, 127) }, 60, 100, 1 },
    { "whole-keyboard region loses to a one-key region with the widest velocity span",
      { makeRegion (0, 127, 1, 127), makeRegion (60, 61, 1, 127) }, 61, 1, 1 },
    { "one key of span outweighs any velocity span",
      { makeRegion (60, 60, 1, 127), makeRegion (60, 61, 64, 64) }, 60, 64, 0 },
    { "equal key ranges: narrower velocity range wins",
      { makeRegion (60, 72, 1, 127), makeRegion (60, 72, 80, 100) }, 65, 90, 1 },
    { "equal cost from different shapes: the earlier region wins",
      { makeRegion (10, 11, 1, 10), makeRegion (11, 12, 5, 14) }, 11, 7, 0 },
    { "wide region still plays where the narrow one does not reach",
      { makeRegion (0, 127, 1, 127), makeRegion (60, 61, 1, 127) }, 62, 100, 0 },
    { "velocity 0 never plays",
      { makeRegion (0, 127, 1, 127) }, 60, 0, -1 },
    { "uncovered key",
      { makeRegion (20, 30, 1, 127) }, 31, 64, -1 },
};

class SampleBankLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P (SampleBankLookup, PreparedTableAndUnpreparedScanPickTheSameRegion)
{
    const auto& param = GetParam();
    auto bank = makeValidBank();
    bank->regions = param.regions;

    // Expected pointers point into this bank's own regions vector, so the comparison checks
    // identity, not equal contents.
    const auto expected = param.expectedRegion < 0 ? nullptr : &bank->regions[static_cast<size_t> (param.expectedRegion)];
    EXPECT_EQ (SampleBank::findRegion (*bank, param.key, param.velocity), expected) << "scan before preparation";

    juce::String error;
    ASSERT_TRUE (SampleBank::prepareLookup (*bank, error)) << error;
    // The table is indexed key * 128 + velocity and holds a region index or -1; for example, key
    // 60 at velocity 100 reads cell 7780.
    EXPECT_EQ (bank->lookup[static_cast<size_t> (param.key * 128 + param.velocity)], param.expectedRegion);
    EXPECT_EQ (SampleBank::findRegion (*bank, param.key, param.velocity), expected) << "prepared table";
}

INSTANTIATE_TEST_SUITE_P (TieBreaks, SampleBankLookup, ::testing::ValuesIn (lookupCases));

TEST (SampleBankLookupTable, AgreesWithTheScanInEveryCellOfAnOverlappingLayout)
{
    // Nested ranges, a split velocity pair, two identical one-key regions and two equal-cost
    // shapes at keys 100 to 102, so every tie-break rule is reached somewhere.
    auto bank = makeBankWithRegions ({ makeRegion (0, 127, 1, 127), makeRegion (36, 59, 1, 90),
                                       makeRegion (36, 59, 91, 127), makeRegion (48, 71, 40, 80),
                                       makeRegion (60, 60, 1, 127), makeRegion (60, 60, 1, 127),
                                       makeRegion (100, 101, 2, 3), makeRegion (101, 102, 1, 2) });

    // The scan results are collected before prepareLookup, so they cannot come from the table. The
    // loops include velocity 0, and the vector uses the same key * 128 + velocity order as the
    // table.
    std::vector<const SampleRegion*> scanned;
    for (int key = 0; key < 128; ++key)
        for (int velocity = 0; velocity < 128; ++velocity)
            scanned.push_back (SampleBank::findRegion (*bank, key, velocity));

    juce::String error;
    ASSERT_TRUE (SampleBank::prepareLookup (*bank, error)) << error;

    for (int key = 0; key < 128; ++key)
        for (int velocity = 0; velocity < 128; ++velocity)
            ASSERT_EQ (SampleBank::findRegion (*bank, key, velocity), scanned[static_cast<size_t> (key * 128 + velocity)])
                << "key " << key << " velocity " << velocity;
}

TEST (SampleBankLookupTable, KeysAndVelocitiesOutsideTheTableFallBackToTheScan)
{
    auto bank = makeBankWithRegions ({ makeRegion (0, 127, 1, 127) });
    juce::String error;
    ASSERT_TRUE (SampleBank::prepareLookup (*bank, error));

    // Key -1, key 128 and velocity 128 fall outside the table and find nothing, while velocity 127
    // is still inside and finds the whole-keyboard region.
    EXPECT_EQ (SampleBank::findRegion (*bank, -1, 64), nullptr);
    EXPECT_EQ (SampleBank::findRegion (*bank, 128, 64), nullptr);
    EXPECT_EQ (SampleBank::findRegion (*bank, 60, 128), nullptr);
    EXPECT_EQ (SampleBank::findRegion (*bank, 60, 127), &bank->regions[0]);
}

TEST (SampleBankPlaceholder, IsValidPreparedAndSilentEverywhere)
{
    const auto bank = SampleBank::makeSilent();

    EXPECT_EQ (bank->bankId, "unassigned.silent");
    EXPECT_EQ (bank->displayName, "Silent / no samples loaded");
    EXPECT_TRUE (bank->prepared);
    // makeSilent hands the placeholder out with no references taken.
    EXPECT_EQ (bank->refCount.load(), 0u);
    EXPECT_EQ (bank->tailSeconds, 0.0);

    // The pre-filled text shows that a successful validate clears the error string.
    juce::String error = "stale";
    EXPECT_TRUE (SampleBank::validate (*bank, error));
    EXPECT_TRUE (error.isEmpty());

    // The placeholder is marked prepared with every cell at -1, so a lookup on it never yields a
    // region.
    for (auto cell : bank->lookup)
        ASSERT_EQ (cell, -1);
    for (int key = 0; key < 128; ++key)
        for (int velocity = 0; velocity < 128; ++velocity)
            ASSERT_EQ (SampleBank::findRegion (*bank, key, velocity), nullptr);
}

TEST (SampleBankCreation, StartsEmptyUnpreparedAndUnreferenced)
{
    const auto bank = SampleBank::create();

    EXPECT_TRUE (bank->bankId.isEmpty());
    EXPECT_TRUE (bank->samples.empty());
    EXPECT_TRUE (bank->regions.empty());
    EXPECT_FALSE (bank->prepared);
    EXPECT_EQ (bank->refCount.load(), 0u);
    // A new bank's table is all zeros, which would read as region 0, so the cells carry no meaning
    // until prepared is set.
    for (auto cell : bank->lookup)
        ASSERT_EQ (cell, 0);
}
} // namespace
} // namespace vdr::test
