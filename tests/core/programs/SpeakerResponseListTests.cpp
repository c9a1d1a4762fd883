/*
 * Checks the helpers that connect speaker impulse-response lists with presets and the speaker
 * stage. They resolve a preset's near and far ids to positions in the active id list, and build a
 * SpeakerImpulseResponseProcessor from a list, placing the identity response first and preparing
 * the stage when asked. They also keep an atomic tail figure raised across a stage swap and settle
 * it afterwards, and find a response by display name. Each test drives these functions directly
 * with small hand-built lists.
 */
#include <gtest/gtest.h>

#include "core/ActiveSpeakerResponses.h"
#include "support/ProcessorFixtures.h"

#include <cmath>
#include <limits>

namespace
{
// Builds a minimal record whose only speaker data are a near and a far id, so a test can see how
// those ids resolve.
vdr::ProgramRecord presetNaming (const char* nearId, const char* farId)
{
    vdr::ProgramRecord record;
    record.id = "test.preset";
    record.displayName = "Test";
    record.sampleMapping.encryptedBankId = "unassigned.silent";
    record.speakerIrId = nearId;
    record.farSpeakerIrId = farId;
    return record;
}
} // namespace

TEST (SpeakerResponseList, PresetIdsBecomePositionsOfTheActiveList)
{
    const vdr::SpeakerResponseIds ids { "identity", "ir.a", "ir.b" };
    auto record = presetNaming ("ir.b", "identity");
    // Index 7 lies outside the three-entry list; resolving must replace both indices from the ids,
    // giving 2 for "ir.b" and 0 for "identity".
    record.audio.irIndex = 7;
    record.audio.farIrIndex = 7;

    ASSERT_TRUE (vdr::resolvePresetImpulseResponses (ids, record).wasOk());
    EXPECT_EQ (record.audio.irIndex, 2);
    EXPECT_EQ (record.audio.farIrIndex, 0);
}

TEST (SpeakerResponseList, AMissingNearIdFailsBeforeTheFarIdIsLookedAt)
{
    const vdr::SpeakerResponseIds ids { "identity", "ir.a" };
    auto record = presetNaming ("ir.gone", "ir.also-gone");
    // Both ids are missing, but the message names only the near id, because it is checked first.
    const auto result = vdr::resolvePresetImpulseResponses (ids, record);
    EXPECT_EQ (result.getErrorMessage(), "Preset references unavailable speakerIrId: ir.gone");

    // "IR.A" does not match "ir.a": id lookup is case-sensitive, unlike the display-name lookup
    // tested below.
    auto farOnly = presetNaming ("IR.A", "identity");
    EXPECT_EQ (vdr::resolvePresetImpulseResponses (ids, farOnly).getErrorMessage(),
               "Preset references unavailable speakerIrId: IR.A");

    auto far = presetNaming ("ir.a", "ir.gone");
    EXPECT_EQ (vdr::resolvePresetImpulseResponses (ids, far).getErrorMessage(),
               "Preset references unavailable farSpeakerIrId: ir.gone");
}

TEST (SpeakerResponseList, AListStartingWithIdentityGetsNoSecondIdentity)
{
    struct Row { bool identityFirst; std::vector<juce::String> expected; };
    const Row rows[] = {
        { true, { "identity", "ir.a" } },
        { false, { "identity", "ir.a" } },
    };
    // Whether or not the list already starts with identity, the ids come out as identity then
    // ir.a, so the builder adds an identity response only when slot 0 lacks one.
    for (const auto& row : rows)
    {
        vdr::ImpulseResponseList list;
        if (row.identityFirst)
            list.push_back (vdr::makeIdentityImpulseResponse (48000.0));
        list.push_back (vdr::test::makeDecayingImpulseResponse ("ir.a", 48000.0, 0.01, 1));

        std::unique_ptr<vdr::SpeakerImpulseResponseProcessor> stage;
        vdr::SpeakerResponseIds ids;
        // std::nullopt asks for no preparation, so the new stage is built but left unprepared.
        ASSERT_TRUE (vdr::buildImpulseResponseProcessor (std::move (list), std::nullopt, stage, ids).wasOk());
        ASSERT_NE (stage, nullptr);
        EXPECT_EQ (ids, row.expected);
        // Not prepared: no slots until the processor prepares it.
        EXPECT_EQ (stage->getNumSlots(), 0);
    }
}

TEST (SpeakerResponseList, APreparedProcessorPreparesTheNewStage)
{
    vdr::ImpulseResponseList list;
    list.push_back (vdr::test::makeDecayingImpulseResponse ("ir.a", 48000.0, 0.01, 1));
    std::unique_ptr<vdr::SpeakerImpulseResponseProcessor> stage;
    vdr::SpeakerResponseIds ids;
    ASSERT_TRUE (vdr::buildImpulseResponseProcessor (std::move (list), vdr::SpeakerStagePreparation { 48000.0, 256 }, stage, ids).wasOk());
    EXPECT_EQ (stage->getNumSlots(), 2);
    // 960 samples is 20 ms at the 48 kHz preparation rate.
    EXPECT_EQ (stage->getCrossfadeLength(), 960);
}

TEST (SpeakerResponseList, AnInvalidListLeavesTheOutputsUntouched)
{
    vdr::ImpulseResponseList list;
    list.push_back (vdr::test::makeDecayingImpulseResponse ("ir.a", 48000.0, 0.01, 1));
    // An identity response anywhere but first is refused, and on failure the stage pointer and the
    // id list must keep their earlier contents.
    list.push_back (vdr::makeIdentityImpulseResponse (48000.0));

    auto stage = std::make_unique<vdr::SpeakerImpulseResponseProcessor>();
    auto* before = stage.get();
    vdr::SpeakerResponseIds ids { "identity", "ir.old" };
    const auto result = vdr::buildImpulseResponseProcessor (std::move (list), std::nullopt, stage, ids);
    EXPECT_EQ (result.getErrorMessage(), "The reserved identity response may only appear first");
    EXPECT_EQ (stage.get(), before);
    EXPECT_EQ (ids, (vdr::SpeakerResponseIds { "identity", "ir.old" }));
}

// The raise returns the old figure and stores the larger of old and incoming, so a tail measured
// during the swap covers both stages. The later set settles on the incoming figure; NaN or
// negative input keeps the old figure during the swap and settles to 0.
TEST (SpeakerResponseList, TailIsRaisedBeforeASwapAndSettlesOnTheNewTailAfterIt)
{
    struct Row { double before, incoming, duringSwap, after; };
    const Row rows[] = {
        { 0.5, 2.0, 2.0, 2.0 },  // longer responses: raised at once
        { 2.0, 0.5, 2.0, 0.5 },  // shorter: the old figure covers the swap, then drops
        { 1.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0 },
        { 1.0, -3.0, 1.0, 0.0 },
    };
    for (const auto& row : rows)
    {
        std::atomic<double> tail { row.before };
        const auto previous = vdr::raiseImpulseResponseTail (tail, row.incoming);
        EXPECT_EQ (previous, row.before);
        EXPECT_EQ (tail.load(), row.duringSwap);
        vdr::setImpulseResponseTail (tail, row.incoming, previous);
        EXPECT_EQ (tail.load(), row.after);
    }

    // Someone raised the figure above the bound meanwhile: the larger figure stays.
    std::atomic<double> tail { 1.0 };
    const auto previous = vdr::raiseImpulseResponseTail (tail, 2.0);
    tail.store (5.0);
    // The set lowers the figure only if it still equals what the raise left (2.0); a figure of 5.0
    // stored meanwhile is kept.
    vdr::setImpulseResponseTail (tail, 2.0, previous);
    EXPECT_EQ (tail.load(), 5.0);
}

TEST (SpeakerResponseList, DisplayNamesAreFoundIgnoringCaseAndSurroundingBlanks)
{
    vdr::ImpulseResponseList list;
    // " 1f " is found by "1F" at index 1 after trimming and case folding. "1" matches only the
    // exact entry at 2, while "2f" and an empty list give -1.
    for (const char* name : { "Identity", " 1f ", "1", "2" })
    {
        vdr::ImpulseResponse response;
        response.displayName = name;
        list.push_back (std::move (response));
    }
    EXPECT_EQ (vdr::findImpulseResponseIndex (list, "1F"), 1);
    EXPECT_EQ (vdr::findImpulseResponseIndex (list, "1"), 2);
    EXPECT_EQ (vdr::findImpulseResponseIndex (list, "2f"), -1);
    EXPECT_EQ (vdr::findImpulseResponseIndex ({}, "1"), -1);
}
