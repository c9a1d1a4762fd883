// The selection transaction: its three roads, the supersession checks and what a failure keeps.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"

namespace
{
using vdr::test::hostProgramOf;
using vdr::test::libraryIndexOf;
using vdr::test::pumpUntil;
using vdr::test::rawParameterValue;

/** What a selection may change, taken before and compared after. */
struct ActiveSound
{
    // Everything is read in one go, and the stage is kept as a pointer, so a rebuilt stage shows
    // up even when its slot ids stay the same.
    explicit ActiveSound (VelnoraDravoKeysAudioProcessor& p)
        : presetId (p.getActivePresetId()),
          projectId (p.getActiveProjectId()),
          bankId (p.getSampleBankRegistry().currentBankId()),
          stage (p.getSpeakerStage()),
          ids (p.getActiveImpulseResponseIds()),
          program (p.getCurrentLibraryProgram()),
          snapshot (vdr::readParameterSnapshot (p.parameters))
    {
    }

    juce::String presetId, projectId, bankId;
    const vdr::SpeakerImpulseResponseProcessor* stage;
    vdr::SpeakerResponseIds ids;
    int program;
    vdr::ParameterSnapshot snapshot;
};

void expectUnchanged (const ActiveSound& before, VelnoraDravoKeysAudioProcessor& p)
{
    const ActiveSound after (p);
    EXPECT_EQ (after.presetId, before.presetId);
    EXPECT_EQ (after.projectId, before.projectId);
    EXPECT_EQ (after.bankId, before.bankId);
    EXPECT_EQ (after.stage, before.stage);
    EXPECT_EQ (after.ids, before.ids);
    EXPECT_EQ (after.program, before.program);
    // The snapshot is compared byte for byte, so any field that differs fails, and float fields
    // must match exactly.
    EXPECT_EQ (std::memcmp (&after.snapshot, &before.snapshot, sizeof (vdr::ParameterSnapshot)), 0);
}

/** The one current bank object, without keeping a reference to it. */
const vdr::SampleBank* currentBank (VelnoraDravoKeysAudioProcessor& p)
{
    // The reference from acquireCurrent is given back at once, so the test holds none and the
    // pointer only serves to compare bank identity.
    auto* bank = p.getSampleBankRegistry().acquireCurrent();
    vdr::SampleBank::releaseRef (bank);
    return bank;
}

/** Posts a program change from inside the first parameter write it sees, as a host reacting to
    a parameter notification would. */
struct RequestDuringWrite : juce::AudioProcessorListener
{
    RequestDuringWrite (VelnoraDravoKeysAudioProcessor& p, int hostProgram) : processor (p), program (hostProgram) {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        // Only the first parameter write posts a request; without the flag every later write in
        // the same selection would post another one.
        if (! fired)
        {
            fired = true;
            processor.setCurrentProgram (program);
        }
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    VelnoraDravoKeysAudioProcessor& processor;
    int program;
    bool fired = false;
};
} // namespace

TEST (ProgramSelection, ReselectingAProgramOfTheActiveProjectDecodesNothingAndKeepsBankAndStage)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    const auto* stage = processor->getSpeakerStage();
    const auto* bank = currentBank (*processor);

    // "red.two" is in the active project and shares the bank's mapping, so the same bank and stage
    // objects must stay; irIndex 1 is "ir.small" once resolved.
    processor->setCurrentProgram (hostProgramOf (*processor, "red.two"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.two"; }));

    EXPECT_EQ (processor->getSpeakerStage(), stage);
    EXPECT_EQ (currentBank (*processor), bank);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "masterGainDb"), -3.0f);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "attackMs"), 12.0f);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "irIndex"), 1.0f);
}

TEST (ProgramSelection, AProjectSwitchReplacesBankStageAndResponseListTogether)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    // The processor is prepared first so that the switch has to bring a stage that is already
    // prepared, which the held-note peak then shows by making sound.
    processor->prepareToPlay (48000.0, 512);
    const auto* stage = processor->getSpeakerStage();

    processor->setCurrentProgram (hostProgramOf (*processor, "blue.one"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "blue.one"; }));

    EXPECT_EQ (processor->getActiveProjectId(), "project.blue");
    EXPECT_EQ (processor->getSampleBankRegistry().currentBankId(), "user.blue-bank");
    EXPECT_NE (processor->getSpeakerStage(), stage);
    EXPECT_EQ (processor->getActiveImpulseResponseIds(), (vdr::SpeakerResponseIds { "identity", "ir.blue" }));
    // The new stage came prepared, identity first, with the project's response after it.
    ASSERT_EQ (processor->getSpeakerStage()->getNumSlots(), 2);
    EXPECT_EQ (processor->getSpeakerStage()->getSlot (1).id, "ir.blue");
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "masterGainDb"), -9.0f);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "irIndex"), 1.0f);
    EXPECT_FALSE (processor->getLastStatus().has_value());
    EXPECT_GT (vdr::test::peakWithNoteHeld (*processor), 0.05f);
}

TEST (ProgramSelection, AnotherMappingOfTheSameProjectIsDecodedAgain)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    const auto* bank = currentBank (*processor);

    processor->setCurrentProgram (hostProgramOf (*processor, "red.three"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three"; }));

    // "red.three" maps the sample 6 dB down, so the bank is decoded into a new object even though
    // its id stays the red one.
    EXPECT_NE (currentBank (*processor), bank);
    EXPECT_EQ (processor->getSampleBankRegistry().currentBankId(), "user.red-bank");
    EXPECT_FLOAT_EQ (currentBank (*processor)->regions.front().gainDb, -6.0f);
}

TEST (ProgramSelection, ANewerRequestDuringTheParameterWriteRevertsItAndKeepsTheOldBank)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    processor->prepareToPlay (48000.0, 512);
    const ActiveSound before (*processor);
    const auto* bank = currentBank (*processor);

    // The blue request is served synchronously here; the listener posts "red.two" on the first
    // parameter write, so the blue selection is already stale before it could finish.
    processor->requestProgram (hostProgramOf (*processor, "blue.one"));
    RequestDuringWrite injector (*processor, hostProgramOf (*processor, "red.two"));
    processor->addListener (&injector);
    processor->runAsyncUpdateNowForTesting();
    processor->removeListener (&injector);

    ASSERT_TRUE (injector.fired);
    expectUnchanged (before, *processor);
    EXPECT_EQ (currentBank (*processor), bank);
    // A superseded selection records nothing: the newer request speaks for itself.
    EXPECT_FALSE (processor->getLastStatus().has_value());

    // The newer request is then served on its own.
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.two"; }));
    // "red.two" belongs to red, the project that stayed active, so once the newer request is
    // served the original stage object is still there.
    EXPECT_EQ (processor->getSpeakerStage(), before.stage);
}

TEST (ProgramSelection, APresetNamingAMissingSpeakerResponseChangesNothing)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    auto& library = processor->getPresetLibrary();

    // The rows cover both roads: "red.two" keeps the active project and "blue.two" switches it,
    // and the two error messages differ only by the "Project " prefix.
    struct Row { const char* programId; bool sameProject; const char* expected; };
    const Row rows[] = {
        { "red.two", true, "Preset references unavailable speakerIrId: ir.missing" },
        { "blue.two", false, "Project preset references unavailable speakerIrId: ir.missing" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.programId);
        const ActiveSound before (*processor);
        const auto index = libraryIndexOf (*processor, row.programId);
        const auto info = library.getProgramInfo (index);

        vdr::ProgramActivation activation;
        // The activation is built against the active project and the program's stored revision;
        // sameProjectRevision tells which road the selection will take.
        ASSERT_TRUE (library.createActivation (index, processor->getActiveProjectId(), info.sourceRevision, activation).wasOk());
        ASSERT_EQ (activation.sameProjectRevision, row.sameProject);
        // Only the speaker id is changed after the activation is built, so the selection has to
        // catch the missing response by itself.
        activation.program.speakerIrId = "ir.missing";

        // runProgramSelection is called directly, without a posted request, so the failing result
        // comes back to the test and can be compared.
        const auto result = processor->runProgramSelection (std::move (activation), index, true, nullptr, 0);
        EXPECT_EQ (result.getErrorMessage(), row.expected);
        expectUnchanged (before, *processor);
    }
}

TEST (ProgramSelection, ASelectionRefusesToRunInsideAnotherTransaction)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    const ActiveSound before (*processor);
    {
        // The transaction stays open until the end of this block, so the selection meets a
        // transaction that is already in progress.
        auto transaction = processor->beginParameterTransaction();
        const auto result = processor->selectProgramNow (libraryIndexOf (*processor, "blue.one"), true, nullptr, 0);
        EXPECT_EQ (result.getErrorMessage(), "A parameter transaction is already in progress");
    }
    expectUnchanged (before, *processor);
}

TEST (ProgramSelection, AFailedRequestIsReportedAndTheHostIsToldToLookAgain)
{
    // The damaged blue project is still listed, so it can be requested, but decoding it fails.
    VelnoraDravoKeysAudioProcessor processor (vdr::test::syntheticProjectsWithDamagedBlue());
    ASSERT_TRUE (pumpUntil ([&] { return processor.getActivePresetId() == "red.one"; }));
    const ActiveSound before (processor);

    struct : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Only notifications with programChanged set are counted.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { programChanges += details.programChanged ? 1 : 0; }
        int programChanges = 0;
    } listener;
    processor.addListener (&listener);

    processor.setCurrentProgram (hostProgramOf (processor, "blue.one"));
    ASSERT_TRUE (pumpUntil ([&] { return processor.getLastStatus().has_value(); }));
    processor.removeListener (&listener);

    const auto status = processor.getLastStatus();
    EXPECT_EQ (status->status, vdr::SampleBankLoadStatus::notResolved);
    EXPECT_TRUE (status->message.startsWith ("Program selection failed: Preset library: stored project failed validation: VDR project: "))
        << status->message;
    // Exactly one program-change notification is expected, so the host reads the current program
    // again and finds it is still "red.one".
    EXPECT_EQ (listener.programChanges, 1);
    expectUnchanged (before, processor);
    EXPECT_EQ (processor.getCurrentProgram(), hostProgramOf (processor, "red.one"));
}

TEST (ProgramSelection, TheLastGoodSnapshotHoldsWhatTheParametersHoldNotThePresetsRawValues)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    processor->setCurrentProgram (hostProgramOf (*processor, "red.legacy"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.legacy"; }));

    // The preset stores the legacy interpolation mode 4 and 22050.4 Hz; the parameters hold
    // their mapped and rounded values, and so must the set the audio thread falls back on.
    const auto lastGood = processor->getLastGoodSnapshotForTesting();
    // The expected values are what the parameters hold after mode 4 is mapped and 22050.4 Hz is
    // rounded; a fallback snapshot that held the preset's raw numbers would fail here.
    EXPECT_EQ (lastGood.sampleInterpolationMode, 1);
    EXPECT_EQ (lastGood.sampleFirOrder, 3);
    EXPECT_EQ (lastGood.reducerSampleRateHz, 22050.0f);
    const auto live = vdr::readParameterSnapshot (processor->parameters);
    // The live parameter snapshot has to match the last good one byte for byte.
    EXPECT_EQ (std::memcmp (&lastGood, &live, sizeof (vdr::ParameterSnapshot)), 0);
}

TEST (ProgramSelection, AProjectSwitchReportsTheNewResponsesTailAndLatency)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    // red.one's project has a 0.2 s response; blue's longest is 32 samples at 44.1 kHz.
    EXPECT_NEAR (processor->getTailLengthSeconds(), 10.0 + 0.2, 1e-9);

    processor->setCurrentProgram (hostProgramOf (*processor, "blue.one"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "blue.one"; }));
    // After the switch the longest response is "ir.blue", 32 frames at 44.1 kHz, or about 0.73 ms.
    EXPECT_NEAR (processor->getTailLengthSeconds(), 10.0 + 32.0 / 44100.0, 1e-9);
}
