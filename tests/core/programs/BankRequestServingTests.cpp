// Programs without a project name their bank by id; the bank request is served by the next update.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "core/StagedSampleBank.h"

using vdr::test::libraryIndexOf;

TEST (BankRequests, APlaceholderBankIdMakesTheSilentBankCurrent)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    processor->prepareToPlay (48000.0, 512);
    const auto* stage = processor->getSpeakerStage();
    ASSERT_EQ (processor->getSampleBankRegistry().currentBankId(), "user.red-bank");

    ASSERT_TRUE (processor->selectProgramNow (libraryIndexOf (*processor, "builtin.init-silent"), true, nullptr, 0).wasOk());
    EXPECT_EQ (processor->getActivePresetId(), "builtin.init-silent");
    EXPECT_EQ (processor->getActiveProjectId(), "");
    // The bank changes only when the bank request is served, by the next update.
    EXPECT_EQ (processor->getSampleBankRegistry().currentBankId(), "user.red-bank");

    ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor->getSampleBankRegistry().currentBankId() == "unassigned.silent"; }));
    EXPECT_FALSE (processor->getLastStatus().has_value());
    // A program without a project keeps the speaker stage of the last project.
    EXPECT_EQ (processor->getSpeakerStage(), stage);
    EXPECT_EQ (vdr::test::peakWithNoteHeld (*processor), 0.0f);
}

TEST (BankRequests, ARealBankIdWithoutAResolverKeepsTheLastBankAndSaysWhy)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    const auto hostProgramBefore = processor->getCurrentProgram();

    ASSERT_TRUE (processor->selectProgramNow (libraryIndexOf (*processor, "builtin.classic-plastic"), true, nullptr, 0).wasOk());
    ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor->getLastStatus().has_value(); }));

    EXPECT_EQ (processor->getActivePresetId(), "builtin.classic-plastic");
    EXPECT_EQ (processor->getRequestedBankId(), "factory.classic-toy.v1");
    EXPECT_EQ (processor->getSampleBankRegistry().currentBankId(), "user.red-bank");
    const auto status = processor->getLastStatus();
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (status->status, vdr::SampleBankLoadStatus::notResolved);
    EXPECT_EQ (status->message, "No encrypted-bank request resolver is installed; the last valid bank remains active");

    // Not a host program: the host keeps seeing the one it chose last.
    EXPECT_EQ (processor->getCurrentLibraryProgram(), libraryIndexOf (*processor, "builtin.classic-plastic"));
    EXPECT_EQ (processor->getCurrentProgram(), hostProgramBefore);
}

TEST (BankRequests, ANewerSelectionClearsTheStatusOfTheOldRequest)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    ASSERT_TRUE (processor->selectProgramNow (libraryIndexOf (*processor, "builtin.classic-plastic"), true, nullptr, 0).wasOk());
    ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor->getLastStatus().has_value(); }));

    processor->setCurrentProgram (vdr::test::hostProgramOf (*processor, "red.one"));
    ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor->getActivePresetId() == "red.one"; }));
    EXPECT_FALSE (processor->getLastStatus().has_value());
}

TEST (BankRequests, ASilentBankThatCannotBePublishedIsReportedAndTheLastBankStays)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    auto& registry = processor->getSampleBankRegistry();
    registry.collectGarbage();
    const auto residentNow = registry.totalResidentBytes();
    ASSERT_TRUE (residentNow.has_value());

    // Another bank waiting to be made current fills the budget to just below its limit, so the
    // silent bank no longer fits.
    auto filler = vdr::SampleBank::create();
    filler->bankId = "bank.filler";
    vdr::DecodedSample sample;
    sample.id = "sample";
    filler->samples.push_back (std::move (sample));
    filler->regions.push_back ({});
    const auto emptyFiller = *vdr::SampleBank::residentBytes (*filler);
    const auto room = vdr::SampleBankBudget::processorLimitBytes - *residentNow - emptyFiller - 64;
    filler->samples.front().channels[0].resize ((size_t) (room / sizeof (float)));
    // Never played: marked ready without scanning half a gigabyte of silence.
    filler->prepared = true;

    vdr::StagedSampleBank staged (registry);
    ASSERT_TRUE (staged.stage (std::move (filler), {}).wasOk());

    ASSERT_TRUE (processor->selectProgramNow (libraryIndexOf (*processor, "builtin.init-silent"), true, nullptr, 0).wasOk());
    ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor->getLastStatus().has_value(); }));

    const auto status = processor->getLastStatus();
    EXPECT_EQ (status->status, vdr::SampleBankLoadStatus::internalError);
    EXPECT_EQ (status->message, "Publishing the silent bank failed: sample-bank instance resident memory budget exceeded; "
                                "the last valid bank remains active");
    EXPECT_EQ (registry.currentBankId(), "user.red-bank");
}
