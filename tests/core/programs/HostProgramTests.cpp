// Host programs and program requests, driven through the message loop as a host would.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"

#include <functional>

namespace
{
using vdr::test::hostProgramOf;
using vdr::test::pumpFor;
using vdr::test::pumpUntil;

/** Counts the host notifications that say the program changed. */
struct ProgramChangeCounter : juce::AudioProcessorListener
{
    // Parameter notifications are ignored; only program changes are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other change notifications, such as ones about latency or parameter info, reach this
        // listener too and must not be counted.
        if (details.programChanged)
            ++count;
    }
    int count = 0;
};
} // namespace

// Red Legacy and the Blue programs show up, but programs outside a project do not. Indices outside
// the list are named Unavailable rather than failing.
TEST (HostPrograms, TheHostSeesOnlyProgramsThatBelongToAProject)
{
    VelnoraDravoKeysAudioProcessor processor (vdr::test::syntheticProjects());
    const juce::StringArray expected { "Red One", "Red Two", "Red Three", "Red Legacy", "Blue One", "Blue Two" };
    ASSERT_EQ (processor.getNumPrograms(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (processor.getProgramName (i), expected[i]);

    EXPECT_EQ (processor.getProgramName (-1), "Unavailable");
    EXPECT_EQ (processor.getProgramName (expected.size()), "Unavailable");
}

TEST (HostPrograms, WithoutProjectsTheHostSeesTheSilentInitProgramAndNothingIsPosted)
{
    // With no projects, the only host program is library entry 0, the silent init program. Pumping
    // the loop posts no selection and no status.
    VelnoraDravoKeysAudioProcessor processor (std::vector<vdr::BuiltinProjectResource> {});
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getHostPrograms(), std::vector<int> { 0 });
    EXPECT_EQ (processor.getProgramName (0), juce::String::fromUTF8 ("初始 / 静音"));
    EXPECT_EQ (processor.getActivePresetId(), "builtin.init-silent");

    pumpFor (40);
    EXPECT_EQ (processor.getActivePresetId(), "builtin.init-silent");
    EXPECT_FALSE (processor.getLastStatus().has_value());
}

// Until the loop runs, the bank stays the silent one and a held note gives a peak of exactly 0.
TEST (HostPrograms, AFreshInstanceSelectsItsFirstProjectProgramOnTheMessageThread)
{
    VelnoraDravoKeysAudioProcessor processor (vdr::test::syntheticProjects());
    processor.prepareToPlay (48000.0, 512);

    // Nothing happens inside the constructor's call: the request waits for the message loop.
    EXPECT_EQ (processor.getActivePresetId(), "builtin.init-silent");
    EXPECT_EQ (processor.getSampleBankRegistry().currentBankId(), "unassigned.silent");
    EXPECT_EQ (vdr::test::peakWithNoteHeld (processor), 0.0f);

    ASSERT_TRUE (pumpUntil ([&] { return processor.getActivePresetId() == "red.one"; }));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getSampleBankRegistry().currentBankId(), "user.red-bank");
    // Red One brings the red project's speaker responses, with identity first.
    EXPECT_EQ (processor.getActiveImpulseResponseIds(), (vdr::SpeakerResponseIds { "identity", "ir.small", "ir.large" }));
    EXPECT_GT (vdr::test::peakWithNoteHeld (processor), 0.1f);
}

// A request made before the next tick replaces the earlier one, so blue.one is never applied and
// the listener hears exactly one program change.
TEST (HostPrograms, OfTwoRequestsBeforeTheNextTickOnlyTheSecondIsServed)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    ProgramChangeCounter changes;
    processor->addListener (&changes);

    processor->requestProgram (hostProgramOf (*processor, "blue.one"));
    processor->requestProgram (hostProgramOf (*processor, "red.two"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.two"; }));
    // Extra ticks give any stale request a chance to be served; the count staying at 1 shows none
    // was.
    pumpFor (30);

    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (processor->getCurrentProgram(), hostProgramOf (*processor, "red.two"));
    EXPECT_EQ (processor->getActiveProjectId(), "project.red");
    processor->removeListener (&changes);
}

// Rejected requests return false and leave the generation alone, so the red.two request stays the
// newest and is still served.
TEST (HostPrograms, OutOfRangeRequestsConsumeNoGeneration)
{
    auto processor = vdr::test::makeSyntheticProcessor();

    // Had either of the two bad calls taken a generation, the pending request would be stale.
    processor->requestProgram (hostProgramOf (*processor, "red.two"));
    EXPECT_FALSE (processor->requestProgram (-1));
    EXPECT_FALSE (processor->requestProgram (processor->getNumPrograms()));
    processor->setCurrentProgram (-1);
    processor->setCurrentProgram (processor->getNumPrograms());
    EXPECT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.two"; }));
}

TEST (HostPrograms, ARequestWaitsWhileAParameterTransactionRunsAndIsServedAfterIt)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    {
        // While the transaction object lives, program requests are held back; 60 ticks pass and
        // Red One is still active.
        auto transaction = processor->beginParameterTransaction();
        ASSERT_TRUE (transaction.isEngaged());
        processor->setCurrentProgram (hostProgramOf (*processor, "red.two"));
        pumpFor (60);
        EXPECT_EQ (processor->getActivePresetId(), "red.one");
    }
    // Leaving the scope ends the transaction, and the held request is served after that.
    EXPECT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.two"; }));
}

TEST (HostPrograms, RenamingAProgramOfAnEmbeddedProjectIsRefusedWithTheLibrarysReason)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    const auto hostIndex = hostProgramOf (*processor, "red.two");
    // Asking the library directly first gives the exact refusal that the processor is expected to
    // pass on.
    const auto refusal = processor->getPresetLibrary().renameProgram ("red.two", "Renamed");
    ASSERT_TRUE (refusal.failed());

    // The refusal becomes a notResolved status whose message carries the library's reason, and the
    // host still sees the old name.
    processor->changeProgramName (hostIndex, "Renamed");

    const auto status = processor->getLastStatus();
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (status->status, vdr::SampleBankLoadStatus::notResolved);
    EXPECT_EQ (status->message, "Program rename failed: " + refusal.getErrorMessage());
    EXPECT_EQ (processor->getProgramName (hostIndex), "Red Two");
}

// A host treats its program change as done when its call returns, and what it does next must come
// after the change: the change is served inside the call.
TEST (HostPrograms, AHostsProgramChangeIsInPlaceWhenItsCallReturns)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    ProgramChangeCounter changes;
    processor->addListener (&changes);

    for (const char* programId : { "blue.one", "red.three", "red.one", "blue.two" })
    {
        SCOPED_TRACE (programId);
        const auto before = changes.count;
        // No pumping is needed: the active preset, the current program and a single notification
        // are all in place when setCurrentProgram returns.
        processor->setCurrentProgram (hostProgramOf (*processor, programId));
        EXPECT_EQ (processor->getActivePresetId(), programId);
        EXPECT_EQ (processor->getCurrentProgram(), hostProgramOf (*processor, programId));
        EXPECT_EQ (changes.count, before + 1);
    }
    processor->removeListener (&changes);
}

TEST (HostPrograms, WhatTheHostDoesRightAfterAProgramChangeIsNeverUndoneByIt)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    auto* gain = processor->parameters.getParameter ("masterGainDb");
    ASSERT_NE (gain, nullptr);

    // A session on another program, with a value of the host's own.
    processor->setCurrentProgram (hostProgramOf (*processor, "red.two"));
    gain->setValueNotifyingHost (0.2f);
    juce::MemoryBlock session;
    // The session captures Red Two with a gain of 0.2, which the restore row expects back.
    processor->getStateInformation (session);

    struct Row
    {
        const char* name;
        std::function<void()> next;
        const char* programId;
        float gain;
    };
    // A restore must leave the session's program and gain in place, and a parameter write must
    // keep its own value on the newly chosen program.
    const Row rows[] {
        { "a restore", [&] { processor->setStateInformation (session.getData(), (int) session.getSize()); }, "red.two", 0.2f },
        { "a parameter write", [&] { gain->setValueNotifyingHost (0.9f); }, "blue.one", 0.9f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Selecting red.one first guarantees that blue.one is a real change, even though the
        // previous row ended on blue.one.
        processor->setCurrentProgram (hostProgramOf (*processor, "red.one"));
        processor->setCurrentProgram (hostProgramOf (*processor, "blue.one"));
        row.next();
        // The 100 ticks let any queued program work run. The expectations show that none of it
        // undoes what the host did after its change.
        pumpFor (100);
        EXPECT_EQ (processor->getActivePresetId(), row.programId);
        EXPECT_NEAR (gain->getValue(), row.gain, 1.0e-6f);
    }
}
