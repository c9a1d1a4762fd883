/*
 * Drives VoiceEngine through its public calls and checks note timing, voice allocation, MIDI
 * handling and bank reference counting from the outside. Rig bundles a bank, an engine prepared
 * with it and the settings, and appends channel 0 of every rendered block to one vector. An index
 * into that vector is therefore a sample position since the rig began. Events either go through
 * send, which the engine handles at once between blocks, or ride in a MidiBuffer passed to render,
 * where each lands on its offset. Voices and waiting delayed triggers are read back through
 * getVoice and getPendingTrigger.
 */
#include <gtest/gtest.h>

#include "VoiceTestBank.h"

#include "engine/voice/SampleCounts.h"
#include "engine/voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vdr::test
{

namespace
{
/** An engine playing one bank, rendering blocks into one continuous recording. */
struct Rig
{
    // Owned here and lent to the engine by raw pointer. It is declared before the engine, so it is
    // destroyed after it.
    std::unique_ptr<SampleBank> bank;
    VoiceEngine engine;
    VoiceEngineSettings settings = plainSettings();
    std::vector<float> recorded;

    explicit Rig (std::unique_ptr<SampleBank> b, double rate = 48000.0, int polyphony = 24)
        : bank (std::move (b))
    {
        // Prepared for blocks of up to 4096 samples; every render in these tests stays within
        // that.
        engine.prepare (rate, 4096);
        engine.setPolyphony (polyphony);
        engine.setSampleBank (bank.get());
    }

    ~Rig() { engine.setSampleBank (nullptr); }

    // A fresh, cleared stereo buffer per call, so only the engine carries state between blocks;
    // just channel 0 is recorded.
    void render (int numSamples, const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        engine.renderBlock (buffer, midi, settings);
        recorded.insert (recorded.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
    }

    // Handled immediately with the rig's current settings, so settings changed between sends apply
    // only to later events.
    void send (const juce::MidiMessage& message) { engine.handleMidiEvent (message, settings); }

    const Voice& voice (int index) const { return engine.getVoice (index); }

    int activeVoices() const
    {
        int n = 0;
        // Counts all maxVoices slots, not just the polyphony, so voices left above a lowered
        // polyphony count while they release.
        for (int i = 0; i < VoiceEngine::maxVoices; ++i)
            n += voice (i).active ? 1 : 0;
        return n;
    }

    int activeTriggers() const
    {
        int n = 0;
        // Pending triggers are delayed notes not yet due to start.
        for (int i = 0; i < VoiceEngine::maxPendingTriggers; ++i)
            n += engine.getPendingTrigger (i).active ? 1 : 0;
        return n;
    }
};

std::unique_ptr<SampleBank> rampBank (int frames = 4000)
{
    // The tests read frame k of this ramp as 0.001 * k.
    return makeBank ({ makeSample (rampFrames (frames)) });
}

std::unique_ptr<SampleBank> dcBank (float value = 0.5f)
{
    // Two seconds at 48 kHz, longer than any recording made with it here.
    return makeBank ({ makeSample (constantFrames (96000, value)) });
}

bool isReleasing (const Voice& v)
{
    // The final ramp after a release counts as releasing too.
    return v.ampEnvelope.getState() == VoiceEnvelope::release || v.ampEnvelope.getState() == VoiceEnvelope::finalRamp;
}
} // namespace

TEST (VoiceEngine, NoteStartsOnItsSampleInsideTheBlock)
{
    Rig rig (rampBank());
    juce::MidiBuffer midi;
    // Offset 37 is where the note must start inside this 128-sample block.
    midi.addEvent (noteOnMessage (1, 60, 127), 37);
    rig.render (128, midi);

    // Frame k of the sample lands on output sample 37 + k; everything before is silent.
    for (int i = 0; i < 37; ++i)
        ASSERT_EQ (rig.recorded[(size_t) i], 0.0f) << i;
    for (int i = 37; i < 128; ++i)
        ASSERT_FLOAT_EQ (rig.recorded[(size_t) i], 0.001f * (float) (i - 37)) << i;
}

TEST (VoiceEngine, EventsOutsideTheBlockAreClampedToItsEnds)
{
    Rig rig (rampBank());
    juce::MidiBuffer midi;
    // -20 is clamped to sample 0 and 500 to sample 63, the block's last.
    midi.addEvent (noteOnMessage (1, 60, 127), -20);
    midi.addEvent (noteOnMessage (1, 62, 127), 500);
    rig.render (64, midi);

    EXPECT_FLOAT_EQ (rig.recorded[1], 0.001f);  // the early note starts at sample 0
    EXPECT_FLOAT_EQ (rig.recorded[63], 0.063f); // the late one only after the block's last sample
    EXPECT_TRUE (rig.voice (1).active);
    // A position of 0 shows the late voice started but read no frame in this block.
    EXPECT_EQ (rig.voice (1).position, 0.0);
}

TEST (VoiceEngine, TriggerDelayStartsTheNoteOnItsDueSampleAcrossBlocks)
{
    // 10 ms at 48 kHz is 480 samples; the note-on sits at sample 30 of the first block.
    struct Row { const char* name; int blockSize; int noteOffAt; int expectedStart; };
    // 10 ms is 480 samples, and 30 + 480 = 510 in every pattern. With 255-sample blocks, 510 is
    // exactly the first sample of the third block.
    const Row rows[] = {
        { "small blocks", 64, -1, 510 },
        { "odd blocks", 37, -1, 510 },
        { "one block", 2048, -1, 510 },
        { "due exactly at a block boundary", 255, -1, 510 },
        { "note-off while waiting drops it silently", 64, 300, -1 },
    };

    for (const auto& row : rows)
    {
        Rig rig (dcBank());
        rig.settings.triggerDelayMs = 10.0f;
        const int total = 2048;

        for (int blockStart = 0; blockStart < total; blockStart += row.blockSize)
        {
            const int n = std::min (row.blockSize, total - blockStart);
            juce::MidiBuffer midi;
            // Puts the note-on at absolute sample 30 by offsetting it into whichever block holds
            // it. The note-off works the same way and is skipped when noteOffAt is -1.
            if (30 >= blockStart && 30 < blockStart + n)
                midi.addEvent (noteOnMessage (1, 60), 30 - blockStart);
            if (row.noteOffAt >= blockStart && row.noteOffAt < blockStart + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), row.noteOffAt - blockStart);
            rig.render (n, midi);
        }

        int firstSound = -1;
        for (int i = 0; i < total && firstSound < 0; ++i)
            if (rig.recorded[(size_t) i] != 0.0f)
                firstSound = i;

        // -1 means nothing ever sounded, as when the note-off at 300 comes before the due sample
        // 510.
        EXPECT_EQ (firstSound, row.expectedStart) << row.name;
        // The queue must end empty whether the trigger fired or was dropped.
        EXPECT_EQ (rig.activeTriggers(), 0) << row.name;
    }
}

TEST (VoiceEngine, SampleCountsRoundAsTheEngineRequires)
{
    struct FadeRow { double rate; float ms; int expected; };
    const FadeRow fades[] = {
        { 44100.0, 5.0f, 221 },   // the single-precision product lands just above 220.5
        { 48000.0, 10.0f, 480 },
        { 48000.0, 0.001f, 1 },   // never below one sample
        { 44100.0, 20000.0f, 882000 },
    };
    for (const auto& row : fades)
        EXPECT_EQ (samplecount::fromMilliseconds (row.rate, row.ms), row.expected) << row.rate << " " << row.ms;

    // At 1000 Hz, 30000 ms would be 30000 samples; the cap leaves 20000.
    struct DelayRow { float ms; double rate; std::uint64_t expected; };
    const DelayRow delays[] = {
        { 10.0f, 48000.0, 480 },
        { 0.0104166667f, 48000.0, 1 },   // half a sample rounds away from zero
        { -3.0f, 48000.0, 0 },
        { 30000.0f, 1000.0, 20000 },     // at most 20 s
        { std::numeric_limits<float>::quiet_NaN(), 48000.0, 0 },
    };
    for (const auto& row : delays)
        EXPECT_EQ (samplecount::triggerDelay (row.ms, row.rate), row.expected) << row.ms;
}

// A second note-on for the same key and channel fades the first voice linearly over L samples from
// fromMilliseconds. The gain drops by 1/L per sample while the new note takes another voice.
TEST (VoiceEngine, RetriggerFadesThePreviousVoiceOverItsLength)
{
    struct Row { double rate; float ms; int expectedLength; };
    const Row rows[] = { { 44100.0, 5.0f, 221 }, { 48000.0, 10.0f, 480 }, { 48000.0, 0.0f, 0 } };

    for (const auto& row : rows)
    {
        Rig rig (dcBank(), row.rate);
        rig.settings.retriggerCutoffEnabled = true;
        rig.settings.retriggerCutoffMs = row.ms;
        rig.settings.ampEnvelope.releaseCurve = 0; // linear fade

        rig.send (noteOnMessage (1, 60));
        rig.render (10);
        rig.send (noteOnMessage (1, 60));

        if (row.expectedLength == 0)
        {
            // 0 ms stops the old voice at once, so the new note takes its place.
            EXPECT_EQ (rig.voice (0).startSequence, 2u);
            EXPECT_FALSE (rig.voice (0).cutoffFading);
            EXPECT_FALSE (rig.voice (1).active);
            continue;
        }

        EXPECT_TRUE (rig.voice (1).active);

        const auto& old = rig.voice (0);
        ASSERT_TRUE (old.cutoffFading);
        EXPECT_EQ (old.fadeLength, row.expectedLength);
        EXPECT_FALSE (old.gate);

        rig.render (1);
        // One sample into a 480-sample fade, the gain is 1 - 1/480.
        EXPECT_FLOAT_EQ (old.fadeGain, 1.0f - 1.0f / (float) row.expectedLength);

        // After L - 1 samples the voice is still active; the L-th sample ends it.
        rig.render (row.expectedLength - 2);
        EXPECT_TRUE (old.active) << "one fade sample left";
        rig.render (1);
        EXPECT_FALSE (old.active);
        EXPECT_TRUE (rig.voice (1).active);
    }
}

TEST (VoiceEngine, VoicesAreStolenFreeFirstThenQuietestReleasingThenOldest)
{
    {
        SCOPED_TRACE ("polyphony 1: a held note is stolen at once");
        Rig rig (dcBank(), 48000.0, 1);
        rig.send (noteOnMessage (1, 60));
        rig.send (noteOnMessage (1, 64));
        EXPECT_EQ (rig.voice (0).note, 64);
        EXPECT_FALSE (rig.voice (1).active);
    }
    {
        SCOPED_TRACE ("all held: the oldest goes first");
        // Notes 60, 62 and 64 fill voices 0 to 2. Note 65 takes voice 0 from 60, the oldest, and
        // 67 takes voice 1 from 62.
        Rig rig (dcBank(), 48000.0, 3);
        for (int note : { 60, 62, 64, 65, 67 })
            rig.send (noteOnMessage (1, note));
        EXPECT_EQ (rig.voice (0).note, 65);
        EXPECT_EQ (rig.voice (1).note, 67);
        EXPECT_EQ (rig.voice (2).note, 64);
    }
    {
        SCOPED_TRACE ("released voices go before older held ones, the quietest first");
        Rig rig (dcBank(), 48000.0, 3);
        rig.settings = longReleaseSettings();
        rig.settings.velocitySensitivity = 1.0f;
        rig.send (noteOnMessage (1, 60, 127));
        rig.send (noteOnMessage (1, 62, 80));
        rig.send (noteOnMessage (1, 64, 20));
        rig.render (16);
        rig.send (juce::MidiMessage::noteOff (1, 62));
        rig.send (juce::MidiMessage::noteOff (1, 64));
        rig.render (16);

        // With 62 (velocity 80) and 64 (velocity 20) releasing, 65 takes voice 2 from the quieter
        // 64 rather than the older held 60. Note 67 then takes the remaining releasing voice 1.
        rig.send (noteOnMessage (1, 65));
        EXPECT_EQ (rig.voice (2).note, 65);
        EXPECT_EQ (rig.voice (0).note, 60);
        rig.send (noteOnMessage (1, 67));
        EXPECT_EQ (rig.voice (1).note, 67);
        EXPECT_EQ (rig.voice (0).note, 60);
    }
}

TEST (VoiceEngine, SustainPedalHoldsReleasedKeysUntilItIsLifted)
{
    Rig rig (dcBank());
    rig.settings = longReleaseSettings();
    rig.send (juce::MidiMessage::controllerEvent (1, 64, 127));
    rig.send (noteOnMessage (1, 60));
    rig.send (noteOnMessage (2, 62));
    rig.send (juce::MidiMessage::noteOff (1, 60));
    rig.send (juce::MidiMessage::noteOff (2, 62)); // channel 2 has no pedal down
    rig.render (8);

    const auto& held = rig.voice (0);
    EXPECT_TRUE (held.sustained);
    EXPECT_TRUE (held.gate);
    EXPECT_FALSE (held.keyHeld);
    EXPECT_FALSE (isReleasing (held));
    EXPECT_TRUE (isReleasing (rig.voice (1)));

    // The on-screen keyboard's channel never has a pedal.
    rig.engine.handleUiNote (64, 100, rig.settings);
    // Velocity 0 acts as a note-off for the on-screen key.
    rig.engine.handleUiNote (64, 0, rig.settings);
    EXPECT_TRUE (isReleasing (rig.voice (2)));

    // Controller 64 at 63 reads as pedal up and releases the voices the pedal held.
    rig.send (juce::MidiMessage::controllerEvent (1, 64, 63));
    EXPECT_FALSE (held.sustained);
    EXPECT_FALSE (held.gate);
    EXPECT_TRUE (isReleasing (held));
}

TEST (VoiceEngine, DelayedNoteReleasedUnderThePedalStartsSustained)
{
    Rig rig (dcBank());
    rig.settings = longReleaseSettings();
    rig.settings.triggerDelayMs = 1.0f; // 48 samples

    rig.send (juce::MidiMessage::controllerEvent (1, 64, 100));
    rig.send (noteOnMessage (1, 60));
    rig.send (juce::MidiMessage::noteOff (1, 60));
    // Releasing a waiting note under the pedal marks the trigger itself sustained, and the voice
    // it starts inherits that.
    EXPECT_TRUE (rig.engine.getPendingTrigger (0).sustained);
    // The 48-sample delay falls inside this 64-sample block, so the note starts here.
    rig.render (64);

    EXPECT_TRUE (rig.voice (0).sustained);
    EXPECT_FALSE (rig.voice (0).keyHeld);
    EXPECT_FALSE (isReleasing (rig.voice (0)));

    // Lifting the pedal before a sustained note is due drops it.
    rig.send (noteOnMessage (1, 62));
    rig.send (juce::MidiMessage::noteOff (1, 62));
    // Pedal up drops the waiting 62 before it sounds and releases the sounding 60.
    rig.send (juce::MidiMessage::controllerEvent (1, 64, 0));
    EXPECT_EQ (rig.activeTriggers(), 0);
    EXPECT_TRUE (isReleasing (rig.voice (0)));
}

TEST (VoiceEngine, AllSoundOffStopsAndAllNotesOffReleasesOneChannel)
{
    struct Row { int controller; bool stillActive; };
    // Controller 120 stops channel 1's voice outright. Controller 123 releases it even though the
    // pedal holding it stays down.
    const Row rows[] = { { 120, false }, { 123, true } };

    for (const auto& row : rows)
    {
        Rig rig (dcBank());
        rig.settings = longReleaseSettings();
        rig.settings.triggerDelayMs = 0.0f;
        rig.send (juce::MidiMessage::controllerEvent (1, 64, 127));
        rig.send (noteOnMessage (1, 60));
        rig.send (noteOnMessage (2, 60));
        // 5 ms is 240 samples, so this note is still waiting when the controller arrives four
        // samples later.
        rig.settings.triggerDelayMs = 5.0f;
        rig.send (noteOnMessage (1, 64));
        rig.render (4);

        rig.send (juce::MidiMessage::controllerEvent (1, row.controller, 0));
        EXPECT_EQ (rig.voice (0).active, row.stillActive) << row.controller;
        if (row.stillActive)
            EXPECT_TRUE (isReleasing (rig.voice (0)));
        EXPECT_EQ (rig.activeTriggers(), 0) << "the channel's waiting note is dropped";
        EXPECT_TRUE (rig.voice (1).active);
        EXPECT_FALSE (isReleasing (rig.voice (1))) << "other channels are untouched";
        EXPECT_TRUE (rig.engine.isSustainPedalDown (1)) << "the pedal is left as it is";
    }
}

TEST (VoiceEngine, EventsTheVoicesIgnoreLeaveTheSoundAsItWas)
{
    // Under a band-limited read above the sample's pitch, where the voices are cut into pieces
    // shows in the last bits of the sound (the voice builds its weights for the step a few
    // intervals per piece); events the instrument does nothing with must not cut them.
    const std::uint8_t systemExclusive[] = { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };
    struct Row { const char* name; juce::MidiMessage message; };
    const Row rows[] = {
        { "modulation wheel", juce::MidiMessage::controllerEvent (1, 1, 64) },
        { "volume controller", juce::MidiMessage::controllerEvent (2, 7, 100) },
        { "reset all controllers", juce::MidiMessage::controllerEvent (1, 121, 0) },
        { "pitch bend", juce::MidiMessage::pitchWheel (1, 12000) },
        { "channel pressure", juce::MidiMessage::channelPressureChange (1, 90) },
        { "key pressure", juce::MidiMessage::aftertouchChange (1, 84, 90) },
        { "program change", juce::MidiMessage::programChange (1, 5) },
        { "system exclusive", juce::MidiMessage (systemExclusive, (int) sizeof (systemExclusive)) },
    };

    auto play = [] (const juce::MidiMessage* ignored)
    {
        std::vector<float> frames (48000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = 0.5f * std::sin (0.0013f * (float) (i * i % 100003));
        Rig rig (makeBank ({ makeSample (frames) }));
        rig.settings = longReleaseSettings();
        rig.settings.sampleInterpolationMode = 2;

        for (int block = 0; block < 4; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (noteOnMessage (1, 84, 100), 0);
            if (ignored != nullptr)
                for (int at = 3; at < 512; at += 7)
                    midi.addEvent (*ignored, at);
            rig.render (512, midi);
        }
        return rig.recorded;
    };

    const auto plain = play (nullptr);
    for (const auto& row : rows)
    {
        const auto withEvents = play (&row.message);
        ASSERT_EQ (withEvents.size(), plain.size());
        int differing = 0;
        // The comparison is bit for bit; any difference counts.
        for (size_t i = 0; i < plain.size(); ++i)
            differing += withEvents[i] != plain[i] ? 1 : 0;
        EXPECT_EQ (differing, 0) << row.name;
    }
}

TEST (VoiceEngine, LoweringPolyphonyReleasesTheVoicesAboveIt)
{
    Rig rig (dcBank());
    rig.settings.ampEnvelope.releaseMs = 5.0f;
    for (int i = 0; i < 10; ++i)
        rig.send (noteOnMessage (1, 50 + i));
    rig.render (16);

    // Voices 4 to 9 release. At 5 ms, or 240 samples, they end well within the 1024 samples
    // rendered next.
    rig.engine.setPolyphony (4);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (isReleasing (rig.voice (i)), i >= 4) << i;

    rig.render (1024);
    EXPECT_EQ (rig.activeVoices(), 4) << "released voices play out and end";

    // With voices 0 to 3 busy, the new note steals the oldest of them, voice 0, rather than using
    // the free voice 4.
    rig.send (noteOnMessage (1, 70));
    EXPECT_EQ (rig.voice (0).note, 70) << "new notes only use voices 0..3";
    EXPECT_FALSE (rig.voice (4).active);
}

TEST (VoiceEngine, NoteOffEndsTheOldestHeldInstance)
{
    Rig rig (dcBank());
    rig.settings = longReleaseSettings();
    // Voice 0 sounds at once, the 2 ms note waits in the queue, and the third note takes voice 1.
    // Note-offs then go by start order across voices and waiting notes alike.
    rig.send (noteOnMessage (1, 60));
    rig.settings.triggerDelayMs = 2.0f;
    rig.send (noteOnMessage (1, 60));
    rig.settings.triggerDelayMs = 0.0f;
    rig.send (noteOnMessage (1, 60));

    rig.send (juce::MidiMessage::noteOff (1, 60));
    EXPECT_TRUE (isReleasing (rig.voice (0)));
    EXPECT_EQ (rig.activeTriggers(), 1);

    rig.send (juce::MidiMessage::noteOff (1, 60)); // the waiting note is older than voice 1
    EXPECT_EQ (rig.activeTriggers(), 0);
    EXPECT_FALSE (isReleasing (rig.voice (1)));

    rig.send (juce::MidiMessage::noteOff (1, 60));
    EXPECT_TRUE (isReleasing (rig.voice (1)));
}

TEST (VoiceEngine, FullTriggerQueueDropsItsOldestNote)
{
    Rig rig (dcBank());
    rig.settings.triggerDelayMs = 100.0f;
    // One more note than the queue holds, all 100 ms away so none fires; note numbers wrap at 128
    // to stay valid.
    for (int i = 0; i < VoiceEngine::maxPendingTriggers + 1; ++i)
        rig.send (noteOnMessage (1, i % 128));

    EXPECT_EQ (rig.activeTriggers(), VoiceEngine::maxPendingTriggers);
    // Sequence 1 (the first note) was dropped and its slot reused by sequence 129.
    EXPECT_EQ (rig.engine.getPendingTrigger (0).sequence, 129u);
    EXPECT_EQ (rig.engine.getPendingTrigger (1).sequence, 2u);
}

TEST (VoiceEngine, NotesWithoutARegionTakeNoSequence)
{
    auto region = fullRegion();
    region.keyLow = region.keyHigh = 60;
    Rig rig (makeBank ({ makeSample (constantFrames (1000, 0.5f)) }, { region }));

    // Note 61 has no region, so it starts no voice and uses no sequence number, leaving sequence 1
    // for note 60.
    rig.send (noteOnMessage (1, 61));
    EXPECT_EQ (rig.activeVoices(), 0);
    rig.send (noteOnMessage (1, 60));
    EXPECT_EQ (rig.voice (0).startSequence, 1u);

    VoiceEngine silent;
    silent.prepare (48000.0, 64);
    silent.noteOn (1, 60, 1.0f, rig.settings); // no bank at all
    EXPECT_FALSE (silent.getVoice (0).active);
}

TEST (VoiceEngine, OnScreenNotesUseTheirOwnChannel)
{
    Rig rig (dcBank());
    rig.settings = longReleaseSettings();
    rig.engine.handleUiNote (60, 200, rig.settings);
    rig.engine.handleUiNote (62, 1, rig.settings);
    rig.engine.handleUiNote (128, 100, rig.settings);
    rig.send (noteOnMessage (16, 64));

    EXPECT_EQ (rig.voice (0).channel, VoiceEngine::onScreenChannel);
    // Velocity is on the 0-127 scale: 200 clamps to 1, and 1 becomes 1/127.
    EXPECT_EQ (rig.voice (0).velocity, 1.0f) << "velocity above 127 plays at full velocity";
    EXPECT_FLOAT_EQ (rig.voice (1).velocity, 1.0f / 127.0f);
    EXPECT_EQ (rig.activeVoices(), 3) << "note 128 is ignored";

    // -1 releases every on-screen note and none of the MIDI ones.
    rig.engine.handleUiNote (-1, 0, rig.settings);
    EXPECT_TRUE (isReleasing (rig.voice (0)));
    EXPECT_TRUE (isReleasing (rig.voice (1)));
    EXPECT_FALSE (isReleasing (rig.voice (2))) << "MIDI notes are not on-screen notes";
}

TEST (VoiceEngine, BankReferencesReturnToTheEngineAloneAfterReset)
{
    auto bank = dcBank();
    {
        VoiceEngine engine;
        engine.prepare (48000.0, 256);
        engine.setSampleBank (bank.get());
        EXPECT_EQ (bank->refCount.load(), 1u);

        auto settings = plainSettings();
        for (int i = 0; i < 5; ++i)
            engine.noteOn (1, 60 + i, 1.0f, settings);
        settings.triggerDelayMs = 50.0f;
        for (int i = 0; i < 3; ++i)
            engine.noteOn (1, 70 + i, 1.0f, settings);
        // The engine holds one reference, and each of the five voices and three waiting triggers
        // holds one more: 9 in all.
        EXPECT_EQ (bank->refCount.load(), 1u + 5u + 3u);

        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        engine.renderBlock (buffer, {}, settings);
        // reset ends every voice and trigger, returning their references.
        engine.reset();
        EXPECT_EQ (bank->refCount.load(), 1u);

        // Taking over a reference the caller holds: a duplicate is given back at once.
        bank->refCount.fetch_add (1);
        // The engine already holds this bank, so the reference handed over is released at once.
        engine.adoptSampleBank (bank.get());
        EXPECT_EQ (bank->refCount.load(), 1u);
    }
    EXPECT_EQ (bank->refCount.load(), 0u) << "destroying the engine gives back its reference";
}

TEST (VoiceEngine, AdoptingANewBankKeepsVoicesOnTheOldOne)
{
    auto first = dcBank (0.25f);
    auto second = dcBank (0.5f);
    VoiceEngine engine;
    engine.prepare (48000.0, 256);
    engine.setSampleBank (first.get());
    engine.noteOn (1, 60, 1.0f, plainSettings());

    second->refCount.fetch_add (1); // as the registry hands it over
    // Adopting takes over the caller's added reference instead of adding one. It gives up the
    // engine's own reference to the first bank, while the playing voice keeps its own.
    engine.adoptSampleBank (second.get());
    EXPECT_EQ (engine.getSampleBank(), second.get());
    EXPECT_EQ (first->refCount.load(), 1u) << "the playing voice still holds the old bank";
    EXPECT_EQ (second->refCount.load(), 1u);

    // Ending the voice frees the first bank's last reference; clearing the bank then frees the
    // second's.
    engine.reset();
    EXPECT_EQ (first->refCount.load(), 0u);
    engine.setSampleBank (nullptr);
    EXPECT_EQ (second->refCount.load(), 0u);
}
// Runs the same note through four block patterns. The first becomes the reference, and every other
// must match it bit for bit, down to where its sound ends.
TEST (VoiceEngine, AVoiceFallsSilentOnTheSameSampleInAnyBlocks)
{
    // Volume steps take the released note to nothing long before its envelope ends, and the
    // filter rings on far below hearing until the voice may rest: the moment it falls silent must
    // follow its samples, not the blocks it is rendered in.
    struct Pattern
    {
        const char* name;
        std::vector<int> sizes; ///< taken in rotation
    };
    const Pattern patterns[] = { { "64", { 64 } }, { "1", { 1 } }, { "uneven", { 1, 17, 64, 200, 512, 3, 96 } }, { "500", { 500 } } };

    std::vector<float> reference;
    for (const auto& pattern : patterns)
    {
        Rig rig (dcBank());
        rig.settings.ampEnvelope = { 0.0f, 0.0f, 0.5f, 200.0f, 0, 0, 1, 0.0f };
        rig.settings.envelopeQuantizationLevels = 32;
        rig.settings.filterEnabled = true;
        rig.settings.filterType = 1;
        rig.settings.filterCutoffHz = 3000.0f;

        // The note on the 300th sample, released 3000 samples later, until it has ended.
        constexpr int onset = 300, release = onset + 3000, length = 24000;
        for (int start = 0, index = 0; start < length; ++index)
        {
            // Sizes repeat in rotation, and the last block is trimmed to end exactly at length.
            const int n = std::min (pattern.sizes[(std::size_t) index % pattern.sizes.size()], length - start);
            juce::MidiBuffer midi;
            // Each event lands in the block holding its absolute sample, at the matching offset.
            if (start <= onset && onset < start + n)
                midi.addEvent (noteOnMessage (1, 60), onset - start);
            if (start <= release && release < start + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), release - start);
            rig.render (n, midi);
            start += n;
        }
        ASSERT_EQ (rig.activeVoices(), 0) << "the note has ended";

        const auto lastSound = [] (const std::vector<float>& r)
        { return (int) (std::find_if (r.rbegin(), r.rend(), [] (float x) { return x != 0.0f; }).base() - r.begin()); };
        if (reference.empty())
        {
            reference = rig.recorded;
            // The reference must still sound after the note-off, or matching it would prove
            // nothing about the release.
            ASSERT_GT (lastSound (reference), release) << "the note sounds into its release";
            continue;
        }

        EXPECT_EQ (lastSound (rig.recorded), lastSound (reference)) << "the last sample heard, in blocks of " << pattern.name;
        EXPECT_TRUE (rig.recorded == reference) << "in blocks of " << pattern.name;
    }
}

} // namespace vdr::test
