/*
 * Checks the per-voice trace frame that a VoiceEngine fills on request: which voices it lists, in
 * what order, and how envelope, LFO and filter state appear in it. Each TraceRig prepares an
 * engine at 48 kHz with 64 voices over a one-sample bank. It triggers notes through noteOn,
 * advances time with renderBlock and reads a fresh fillVoiceTrace result. Expected values are
 * checked against the engine's own voices through getVoice.
 */
#include <gtest/gtest.h>

#include "VoiceTestBank.h"

#include "engine/voice/VoiceEngine.h"

namespace vdr::test
{

namespace
{
/** An engine playing a bank of one long constant sample (or the given frames) at 48 kHz. */
struct TraceRig
{
    std::unique_ptr<SampleBank> bank;
    VoiceEngine engine;
    VoiceEngineSettings settings = plainSettings();
    // Reused across trace calls, so each fill must overwrite whatever count the frame held before.
    VoiceTraceFrame frame;

    explicit TraceRig (std::vector<float> frames = constantFrames (96000, 0.5f))
        : bank (makeBank ({ makeSample (std::move (frames)) }))
    {
        engine.prepare (48000.0, 4096);
        engine.setPolyphony (64);
        engine.setSampleBank (bank.get());
    }

    // Detaches the bank from the engine while the bank is still alive.
    ~TraceRig() { engine.setSampleBank (nullptr); }

    void render (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        // Empty MIDI buffer: notes come only from direct noteOn calls.
        engine.renderBlock (buffer, {}, settings);
    }

    const VoiceTraceFrame& trace()
    {
        engine.fillVoiceTrace (frame, settings);
        return frame;
    }
};
} // namespace

TEST (VoiceTrace, FrameListsEverySoundingVoiceInVoiceOrder)
{
    TraceRig rig;
    // A stale count must be reset to 0 when nothing is sounding.
    rig.frame.count = 5; // a reused frame
    EXPECT_EQ (rig.trace().count, 0) << "no voice sounding";

    // 64 notes across MIDI channels 1..16 fill all 64 voices, and the trace must list them in
    // voice index order.
    for (int i = 0; i < 64; ++i)
        rig.engine.noteOn (1 + i % 16, 20 + i, 0.8f, rig.settings);
    rig.render (64);

    const auto& frame = rig.trace();
    ASSERT_EQ (frame.count, 64);
    for (int i = 0; i < 64; ++i)
    {
        const auto& trace = frame.traces[static_cast<size_t> (i)];
        EXPECT_EQ (trace.note, rig.engine.getVoice (i).note);
        EXPECT_EQ (trace.startSequence, rig.engine.getVoice (i).startSequence);
        EXPECT_EQ (trace.ampEnvelope.state, static_cast<std::uint32_t> (VoiceEnvelope::sustain));
        EXPECT_FLOAT_EQ (trace.ampEnvelope.level, 1.0f);
    }
}

TEST (VoiceTrace, AVoiceWhoseSampleEndedIsLeftOutWhileItsEnvelopeStillRuns)
{
    TraceRig rig (constantFrames (100, 0.5f));
    rig.engine.noteOn (1, 60, 1.0f, rig.settings);
    rig.render (50);
    EXPECT_EQ (rig.trace().count, 1);

    // After 250 samples the 100-frame sample is over; the voice stays active on its held envelope
    // but drops out of the trace.
    rig.render (200);
    ASSERT_TRUE (rig.engine.getVoice (0).active) << "the held envelope keeps the voice";
    ASSERT_TRUE (rig.engine.getVoice (0).sampleEnded);
    EXPECT_EQ (rig.trace().count, 0);
}

TEST (VoiceTrace, ARetriggerFadeShowsAsAReleaseOverTheFade)
{
    TraceRig rig;
    rig.settings.retriggerCutoffEnabled = true;
    rig.settings.retriggerCutoffMs = 10.0f; // 480 samples at 48 kHz
    rig.settings.ampEnvelope.releaseCurve = 0; // linear fade
    rig.engine.noteOn (1, 60, 1.0f, rig.settings);
    rig.render (100);
    // Retriggering the same note starts a 480-sample fade on the old voice, and 240 samples later
    // that fade is half done.
    rig.engine.noteOn (1, 60, 1.0f, rig.settings);
    rig.render (240);

    const auto& frame = rig.trace();
    ASSERT_EQ (frame.count, 2);
    const auto& fading = frame.traces[0];
    EXPECT_EQ (fading.ampEnvelope.state, static_cast<std::uint32_t> (VoiceEnvelope::release));
    EXPECT_TRUE (fading.ampEnvelope.releasing);
    // At half of 480, position and segment progress are both 0.5, and the linear fade puts the
    // level within one sample's step of 0.5.
    EXPECT_FLOAT_EQ (fading.ampEnvelope.position, 0.5f);
    EXPECT_FLOAT_EQ (fading.ampEnvelope.segmentProgress, 0.5f);
    EXPECT_FLOAT_EQ (fading.ampEnvelope.segmentLengthMs, 10.0f);
    EXPECT_NEAR (fading.ampEnvelope.level, 0.5f, 1.0f / 480.0f) << "the level includes the fade";
    EXPECT_FALSE (frame.traces[1].ampEnvelope.releasing);
}

TEST (VoiceTrace, AQuantisedEnvelopeLevelIsShownOnItsSteps)
{
    TraceRig rig;
    rig.settings.ampEnvelope.attackMs = 100.0f;
    rig.settings.ampEnvelope.attackCurve = 0;
    // The attack lasts 4800 samples, and 5 levels quantise the level to multiples of 0.25.
    rig.settings.envelopeQuantizationLevels = 5;
    rig.engine.noteOn (1, 60, 1.0f, rig.settings);

    for (int step = 0; step < 8; ++step)
    {
        rig.render (500);
        const float level = rig.trace().traces[0].ampEnvelope.level;
        EXPECT_FLOAT_EQ (level * 4.0f, std::round (level * 4.0f)) << "block " << step;
    }
    // 4000 / 4800 ≈ 0.833, which is nearest to 0.75.
    EXPECT_FLOAT_EQ (rig.trace().traces[0].ampEnvelope.level, 0.75f) << "4000 of 4800 attack samples";
}

TEST (VoiceTrace, LfoAndFilterFlagsFollowTheSettings)
{
    struct Row
    {
        const char* name;
        bool lfoEnabled;
        float lfoDelayMs, pmdCents, amd;
        bool filterEnabled;
        int filterType;
        bool expectLfoActive, expectFilterActive;
    };
    // Per the rows, the LFO is active only when enabled, past its delay (100 ms exceeds the 50 ms
    // rendered) and with some pitch or amplitude depth. The filter is active when enabled with a
    // type other than 0.
    const Row rows[] = {
        { "pitch modulation past its delay", true, 10.0f, 50.0f, 0.0f, true, 1, true, true },
        { "amplitude modulation, filter bypassed", true, 0.0f, 0.0f, 0.5f, true, 0, true, false },
        { "still within the delay", true, 100.0f, 50.0f, 0.5f, false, 1, false, false },
        { "no depth", true, 0.0f, 0.0f, 0.0f, true, 2, false, true },
        { "LFO switched off", false, 0.0f, 50.0f, 0.5f, true, 3, false, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        TraceRig rig;
        rig.settings.lfoEnabled = row.lfoEnabled;
        rig.settings.lfoDelayMs = row.lfoDelayMs;
        rig.settings.lfoPmdCents = row.pmdCents;
        rig.settings.lfoAmd = row.amd;
        rig.settings.lfoRateHz = 5.0f;
        rig.settings.filterEnabled = row.filterEnabled;
        rig.settings.filterType = row.filterType;
        rig.engine.noteOn (1, 60, 1.0f, rig.settings);
        rig.render (2400); // 50 ms

        const auto& trace = rig.trace().traces[0];
        EXPECT_EQ (trace.lfoActive, row.expectLfoActive);
        EXPECT_EQ (trace.filterActive, row.expectFilterActive);
        EXPECT_FLOAT_EQ (trace.lfoPhase, static_cast<float> (rig.engine.getVoice (0).lfoPhase));
        if (row.expectLfoActive)
        {
            EXPECT_GT (trace.lfoPhase, 0.0f);
            // The traced value is the sine of the traced phase.
            EXPECT_FLOAT_EQ (trace.lfoValue, std::sin (juce::MathConstants<float>::twoPi * trace.lfoPhase));
        }
        else
        {
            EXPECT_EQ (trace.lfoValue, 0.0f);
        }
    }
}
} // namespace vdr::test
