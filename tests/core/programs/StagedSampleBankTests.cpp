/*
 * Checks StagedSampleBank, which stages a prepared bank in a SampleBankRegistry beside the current
 * bank. The staged bank counts toward resident memory, and the holder then either commits it as
 * current or gives it back when it ends.
 */
#include <gtest/gtest.h>

#include "core/StagedSampleBank.h"

namespace
{
// One 64-frame sample and one default region; prepareLookup must succeed, or stage would refuse
// the bank as unprepared.
std::unique_ptr<vdr::SampleBank> preparedBank (const char* id)
{
    auto bank = vdr::SampleBank::create();
    bank->bankId = id;
    vdr::DecodedSample sample;
    sample.id = "sample";
    sample.channels[0].assign (64, 0.25f);
    bank->samples.push_back (std::move (sample));
    bank->regions.push_back ({});
    juce::String error;
    EXPECT_TRUE (vdr::SampleBank::prepareLookup (*bank, error)) << error;
    return bank;
}
} // namespace

TEST (StagedSampleBank, AnUncommittedBankIsGivenBackAndFreedWhenTheHolderEnds)
{
    vdr::SampleBankRegistry registry;
    ASSERT_TRUE (registry.publishOwned (preparedBank ("bank.current")).wasOk());
    const auto residentBefore = registry.totalResidentBytes();

    {
        vdr::StagedSampleBank staged (registry);
        ASSERT_TRUE (staged.stage (preparedBank ("bank.staged"), {}).wasOk());
        ASSERT_NE (staged.get(), nullptr);
        EXPECT_GT (*registry.totalResidentBytes(), *residentBefore);
    }

    EXPECT_EQ (registry.currentBankId(), "bank.current");
    EXPECT_EQ (registry.totalResidentBytes(), residentBefore);
}

TEST (StagedSampleBank, CommitMakesTheBankCurrentAndHoldsNothingAfterwards)
{
    vdr::SampleBankRegistry registry;
    ASSERT_TRUE (registry.publishOwned (preparedBank ("bank.current")).wasOk());

    vdr::StagedSampleBank staged (registry);
    ASSERT_TRUE (staged.stage (preparedBank ("bank.staged"), {}).wasOk());
    staged.commit();
    EXPECT_EQ (staged.get(), nullptr);
    // After a commit the holder is empty, so release must not undo it: the staged bank stays
    // current after garbage collection.
    staged.release();

    registry.collectGarbage();
    EXPECT_EQ (registry.currentBankId(), "bank.staged");
}

TEST (StagedSampleBank, ARefusedBankLeavesNothingHeld)
{
    vdr::SampleBankRegistry registry;
    vdr::StagedSampleBank staged (registry);
    auto unprepared = preparedBank ("bank.unprepared");
    // Clearing the prepared flag makes stage refuse the bank, and the holder keeps nothing.
    unprepared->prepared = false;
    EXPECT_EQ (staged.stage (std::move (unprepared), {}).getErrorMessage(), "sample bank was not prepared for realtime use");
    EXPECT_EQ (staged.get(), nullptr);
}
