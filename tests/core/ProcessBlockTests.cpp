/*
 * Renders audio through the real processor fed by a synthetic looping bank. Pairs of Player
 * instances are compared sample by sample: one with a change under test and one reference. The
 * tests cover the master-gain ramp, switching stages off and on, reducer rate following, tail
 * length, zero block size, telemetry rate, the on-screen note queue, and allocation and locking in
 * a full chain. A Player must be prepared before rendering, because prepare sizes its stereo
 * buffer to the block.
 */
#include <gtest/gtest.h>

#include "core/MasterGain.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixtures.h"
#include "support/SyntheticBank.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using vdr::test::setParameter;
using vdr::test::setParameters;

/** The real processor with a looping in-memory bank, rendering fixed-size stereo blocks. */
class Player
{
public:
    // Publishes a synthetic bank into the processor's registry, fails the current test if that
    // fails, then applies the given parameters.
    explicit Player (std::initializer_list<std::pair<const char*, float>> parameters = {})
    {
        const auto published = processor.getSampleBankRegistry().publishOwned (
            vdr::test::makeSyntheticBank ({ { 44100.0, 2, 1.0, 60, true, false }, { 22050.0, 1, 1.0, 72, true, false } }));
        EXPECT_TRUE (published.wasOk()) << published.getErrorMessage();
        setParameters (processor, parameters);
    }

    // processBlock takes its length from the buffer, so every render produces exactly `blockSize`
    // samples on both channels.
    void prepare (double rate, int blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
        buffer.setSize (2, blockSize);
    }

    // Processes in place. The returned reference is this Player's own buffer and is overwritten by
    // the next render, so a caller that needs the block later must copy it.
    const juce::AudioBuffer<float>& render (juce::MidiBuffer midi = {})
    {
        processor.processBlock (buffer, midi);
        return buffer;
    }

    // Each pair is a MIDI message and its sample position within the block.
    const juce::AudioBuffer<float>& render (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer midi;
        for (const auto& [message, position] : events)
            midi.addEvent (message, position);
        return render (midi);
    }

    /** Plays the note at the start of block 0 and nothing in later blocks. */
    const juce::AudioBuffer<float>& renderWithNoteInFirstBlock (int block, int note, int velocity = 100)
    {
        if (block == 0)
            return render ({ { vdr::test::noteOn (1, note, velocity), 0 } });
        return render();
    }

    VelnoraDravoKeysAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
};

// Every stage off and unity gain: the output is the voices alone.
const std::initializer_list<std::pair<const char*, float>> dryChain = {
    { "reducerEnabled", 0.0f }, { "reverbEnabled", 0.0f }, { "irEnabled", 0.0f }, { "saturationEnabled", 0.0f },
    { "masterGainDb", 0.0f },
};

// Largest absolute difference over both channels from `start` onward. It reads two channels and
// a's length from both buffers, so b must be at least as large.
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    float difference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = start; i < a.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return difference;
}
} // namespace

TEST (ProcessBlock, MovingTheMasterGainRampsLinearlyOverTwentyMilliseconds)
{
    // Twenty milliseconds in samples: 44100 × 0.02 = 882 and 48000 × 0.02 = 960.
    struct Row { double rate; int expectedRampSamples; };
    for (const auto& row : { Row { 44100.0, 882 }, Row { 48000.0, 960 } })
    {
        SCOPED_TRACE (row.rate);
        constexpr int blockSize = 256;
        Player moving (dryChain), reference (dryChain);
        setParameter (moving.processor, "masterGainDb", -6.0f);
        moving.prepare (row.rate, blockSize);
        reference.prepare (row.rate, blockSize);

        // Four blocks at -6 dB with a note started in block 0. The last sample of each block must
        // equal the reference times the gain exactly, which confirms the settled gain before the
        // change.
        for (int block = 0; block < 4; ++block)
        {
            const auto& a = moving.renderWithNoteInFirstBlock (block, 60);
            const auto& b = reference.renderWithNoteInFirstBlock (block, 60);
            ASSERT_GT (b.getMagnitude (0, blockSize), 0.0f);
            ASSERT_EQ (a.getSample (0, blockSize - 1), b.getSample (0, blockSize - 1) * vdr::masterGainFromDecibels (-6.0f));
        }

        setParameter (moving.processor, "masterGainDb", 0.0f);
        const float start = vdr::masterGainFromDecibels (-6.0f);
        // At 44.1 kHz, 882 + 512 = 1394 samples, rendered as six blocks of 256 (offsets 0 to
        // 1280).
        const int total = row.expectedRampSamples + 2 * blockSize;
        int checked = 0;
        for (int offset = 0; offset < total; offset += blockSize)
        {
            const auto& a = moving.render();
            const auto& b = reference.render();
            for (int i = 0; i < blockSize; ++i)
            {
                const int n = offset + i;
                const float out = a.getSample (0, i), dry = b.getSample (0, i);
                // From sample ramp − 1 on (881 at 44.1 kHz), the output must equal the dry signal
                // exactly.
                if (n >= row.expectedRampSamples - 1)
                {
                    ASSERT_EQ (out, dry) << "the ramp has ended by sample " << n;
                    continue;
                }
                // Near-silent samples are skipped because the ratio out/dry is unreliable there.
                if (std::abs (dry) < 1.0e-3f)
                    continue;
                // The gain is linear from `start` to 1 over the ramp. Sample n gets start + (1 −
                // start)(n + 1)/ramp, so sample 0 has already taken one step and sample ramp − 1
                // reaches 1.
                const float expectedGain = start + (1.0f - start) * static_cast<float> (n + 1) / static_cast<float> (row.expectedRampSamples);
                ASSERT_NEAR (out / dry, expectedGain, 2.0e-4f) << "sample " << n;
                if (n == row.expectedRampSamples - 2)
                    EXPECT_LT (out / dry, 0.9999f) << "still ramping one sample before the end";
                ++checked;
            }
        }
        // Guards against the silence filter skipping so much that the ramp is barely checked.
        EXPECT_GT (checked, row.expectedRampSamples / 2);
    }
}

TEST (ProcessBlock, MinimumMasterGainScalesByItsSinglePrecisionFactor)
{
    Player quiet (dryChain), reference (dryChain);
    setParameter (quiet.processor, "masterGainDb", -36.0f);
    quiet.prepare (48000.0, 512);
    reference.prepare (48000.0, 512);
    // Computed in single precision, because the output must equal the dry sample times this factor
    // bit for bit.
    const float factor = std::pow (10.0f, -36.0f * 0.05f);

    for (int block = 0; block < 3; ++block)
    {
        const auto& a = quiet.render ({ { vdr::test::noteOn (1, 64), 0 } });
        const auto& b = reference.render ({ { vdr::test::noteOn (1, 64), 0 } });
        ASSERT_GT (b.getMagnitude (0, 512), 0.0f);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i) * factor) << "block " << block << ", sample " << i;
    }
}

TEST (ProcessBlock, AStageSwitchedOffIsResetOnceAndStartsAfreshWhenSwitchedOn)
{
    enum class Proof
    {
        silentAfterSwitchOn,      ///< its old tail does not come back
        sameAsFirstSwitchOn,      ///< it behaves exactly like a stage that never ran
    };
    struct Row
    {
        const char* name;
        std::initializer_list<std::pair<const char*, float>> settings;
        const char* switchId;
        float onValue, offValue;
        Proof proof;
    };
    // The reverb row switches by dry/wet instead of reverbEnabled. Its off value is 0, which the
    // tail test shows keeps the reverb from running.
    const Row rows[] = {
        { "DAC degradation", { { "reducerSampleRateHz", 8000.0f }, { "reducerPostFilterEnabled", 1.0f } },
          "reducerEnabled", 1.0f, 0.0f, Proof::silentAfterSwitchOn },
        { "reverb, switched by its dry/wet", { { "reverbEnabled", 1.0f }, { "reverbRoomSize", 0.9f } },
          "reverbDryWet", 0.5f, 0.0f, Proof::silentAfterSwitchOn },
        { "speaker response", { { "irIndex", 1.0f }, { "irWet", 1.0f } }, "irEnabled", 1.0f, 0.0f, Proof::silentAfterSwitchOn },
        { "saturation", { { "saturationDriveDb", 30.0f }, { "saturationMix", 1.0f } },
          "saturationEnabled", 1.0f, 0.0f, Proof::sameAsFirstSwitchOn },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        constexpr int blockSize = 512;
        // "toggled" runs the stage, switches it off for one block, then on again; "fresh" switches it
        // on for the first time in that same block. Both get the same notes.
        Player toggled (dryChain), fresh (dryChain);
        // Both players get the same settings and the same pair of responses, an identity and a
        // decaying one.
        for (auto* player : { &toggled, &fresh })
        {
            setParameters (player->processor, row.settings);
            player->processor.getSpeakerStage()->setImpulseResponses (
                { vdr::makeIdentityImpulseResponse (48000.0), vdr::test::makeDecayingImpulseResponse ("room", 48000.0, 0.5, 7) });
        }
        // `toggled` starts with the stage on and `fresh` with it off, so only `toggled` has a
        // history in the stage.
        setParameter (toggled.processor, row.switchId, row.onValue);
        setParameter (fresh.processor, row.switchId, row.offValue);
        toggled.prepare (48000.0, blockSize);
        fresh.prepare (48000.0, blockSize);
        // Tail length with the stage off, recorded before any block is rendered.
        const double tailWithoutStage = fresh.processor.getTailLengthSeconds();

        for (int block = 0; block < 8; ++block)
            for (auto* player : { &toggled, &fresh })
                player->renderWithNoteInFirstBlock (block, 60, 110);

        // One block off, in which every voice is stopped at once.
        setParameter (toggled.processor, row.switchId, row.offValue);
        for (auto* player : { &toggled, &fresh })
            EXPECT_EQ (player->render ({ { juce::MidiMessage::allSoundOff (1), 0 } }).getMagnitude (0, blockSize), 0.0f);
        // Switching the stage off must also drop its share of the reported tail.
        EXPECT_EQ (toggled.processor.getTailLengthSeconds(), tailWithoutStage);

        // Back on: half a block of silence in, then a new note.
        for (auto* player : { &toggled, &fresh })
            setParameter (player->processor, row.switchId, row.onValue);
        const auto& a = toggled.render ({ { vdr::test::noteOn (1, 67, 120), blockSize / 2 } });
        // Keeps a copy of toggled's output, because its buffer is rewritten by any later render of
        // `toggled`.
        const juce::AudioBuffer<float> firstBlock (a);
        const auto& b = fresh.render ({ { vdr::test::noteOn (1, 67, 120), blockSize / 2 } });
        // The second half, after the note at blockSize / 2, must sound, or the checks below would
        // prove nothing.
        ASSERT_GT (firstBlock.getMagnitude (blockSize / 2, blockSize / 2), 0.0f);

        // The block-wise convolution leaves rounding noise of the new note's FFT near 1e-8; an
        // old tail would be louder by orders of magnitude.
        if (row.proof == Proof::silentAfterSwitchOn)
            EXPECT_LT (firstBlock.getMagnitude (0, blockSize / 2), 1.0e-6f);
        else
            EXPECT_EQ (maxAbsDifference (firstBlock, b), 0.0f);
    }
}

TEST (ProcessBlock, TheReducerFollowsTheHostRateWhenTheProgramAsksForIt)
{
    // When following the host, the reducer is expected to pass the sound within one 16-bit step
    // (1/32767). When not following, it must differ by more than 0.01.
    struct Row { double rate; bool follows; bool expectPassThrough; };
    const Row rows[] = {
        { 44100.0, true, true },
        { 48000.0, true, true },
        { 44100.0, false, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + (row.follows ? " following" : " not following"));
        // At the host's own rate the stage only quantises, here to 16 bits; at 8 kHz it reduces.
        Player reduced (dryChain), dry (dryChain);
        setParameters (reduced.processor, { { "reducerEnabled", 1.0f }, { "reducerSampleRateHz", 8000.0f }, { "reducerBitDepth", 16.0f } });
        // Set before prepare, so the choice is in place when the stages are prepared.
        reduced.processor.setReducerFollowsHost (row.follows);
        reduced.prepare (row.rate, 512);
        dry.prepare (row.rate, 512);

        float difference = 0.0f;
        for (int block = 0; block < 6; ++block)
        {
            const auto& a = reduced.renderWithNoteInFirstBlock (block, 100, 127);
            const auto& b = dry.renderWithNoteInFirstBlock (block, 100, 127);
            difference = std::max (difference, maxAbsDifference (a, b));
        }
        if (row.expectPassThrough)
            EXPECT_LE (difference, 1.0f / 32767.0f);
        else
            EXPECT_GT (difference, 0.01f);
    }
}

TEST (ProcessBlock, TailCountsTheReverbFromItsParametersBeforeAnyBlock)
{
    VelnoraDravoKeysAudioProcessor processor;
    // 10 seconds by default, with the reverb off.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 10.0);

    setParameters (processor, { { "reverbEnabled", 1.0f }, { "reverbRoomSize", 0.5f } });
    // With the reverb on and room size 0.5, the reported tail grows to 20.25 seconds before any
    // audio is processed.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 20.25);

    setParameter (processor, "reverbDryWet", 0.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 10.0) << "a reverb at dry/wet 0 does not run";
}

TEST (ProcessBlock, AZeroBlockSizeStillPreparesEveryStageToRun)
{
    // A one-frame response of 0.5 at full wet halves the sound, but only when the stage runs.
    Player speaker (dryChain), dry (dryChain);
    vdr::ImpulseResponse half = vdr::makeIdentityImpulseResponse (48000.0);
    half.id = "half";
    half.buffer.applyGain (0.5f);
    speaker.processor.getSpeakerStage()->setImpulseResponses ({ half });
    setParameters (speaker.processor, { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 1.0f } });
    // Prepared with a block size of 0 while the buffer holds 256 samples, so blocks larger than
    // the announced size are rendered.
    speaker.processor.prepareToPlay (48000.0, 0);
    speaker.buffer.setSize (2, 256);
    dry.prepare (48000.0, 256);

    for (int block = 0; block < 8; ++block)
    {
        const auto& a = speaker.renderWithNoteInFirstBlock (block, 60);
        const auto& b = dry.renderWithNoteInFirstBlock (block, 60);
        // Block 4 starts at sample 1024, past the 960 samples of a 20 ms ramp at 48 kHz.
        if (block >= 4) // after the 20 ms wet ramp
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (a.getSample (0, i), 0.5f * b.getSample (0, i), 1.0e-6f) << "block " << block << ", sample " << i;
    }
}

TEST (ProcessBlock, TelemetryPublishesAboutSixtyFramesASecondOnlyWhileCaptureIsOn)
{
    Player player;
    player.prepare (48000.0, 512);
    auto& telemetry = player.processor.getVoiceTelemetry();
    vdr::VoiceTraceFrame frame;

    for (int block = 0; block < 5; ++block)
        player.render();
    // With capture off, five blocks publish nothing.
    EXPECT_FALSE (telemetry.takeNewest (frame)) << "nothing while the panel does not ask";

    telemetry.setCaptureEnabled (true);
    int frames = 0;
    for (int block = 0; block < 25; ++block)
    {
        player.render();
        if (telemetry.takeNewest (frame))
        {
            ++frames;
            EXPECT_EQ (frame.count, 0) << "no voice sounds";
        }
    }
    // 25 blocks of 512 samples is 12800 samples, about 267 ms at 48 kHz, and exactly 17 frames are
    // expected over it.
    EXPECT_EQ (frames, 17);
}

TEST (ProcessBlock, AFullOnScreenQueueSilencesEveryOnScreenNoteInTheNextBlock)
{
    Player player (dryChain);
    player.prepare (48000.0, 512);
    auto& queue = player.processor.getUiNoteQueue();
    auto& keys = player.processor.getKeyStateTracker();

    // A note pushed from the UI queue is applied in the next block, and it must both be held and
    // sound.
    queue.push (60, 100);
    player.render();
    ASSERT_TRUE (keys.isNoteHeld (60));
    ASSERT_GT (player.buffer.getMagnitude (0, 512), 0.0f);

    // 256 pushes of note 62 overflow the queue. After the next block neither 60 nor 62 is held,
    // and the applied generation is 1.
    for (int i = 0; i < 256; ++i)
        queue.push (62, 100);
    player.render();

    EXPECT_FALSE (keys.isNoteHeld (60));
    EXPECT_FALSE (keys.isNoteHeld (62)) << "the queued notes of the old generation are dropped";
    EXPECT_EQ (queue.getAppliedGeneration(), 1);
}

TEST (ProcessBlock, AFullChainWithSixtyFourVoicesNeitherAllocatesNorLocks)
{
    Player player;
    // Every stage is switched on with 64 voices, so the block runs the costliest path these
    // parameters allow.
    setParameters (player.processor, {
        { "polyphony", 64.0f }, { "reducerEnabled", 1.0f }, { "reducerMode", 2.0f }, { "reducerPostFilterEnabled", 1.0f },
        { "reverbEnabled", 1.0f }, { "reverbDryWet", 0.4f }, { "irEnabled", 1.0f }, { "irIndex", 1.0f },
        { "farIrIndex", 2.0f }, { "irDistanceMix", 0.5f }, { "irWet", 1.0f }, { "saturationEnabled", 1.0f },
        { "lfoPmdCents", 30.0f }, { "lfoAmd", 0.3f }, { "filterEnvelopeAmountOctaves", 2.0f }, { "filterEnvelopeSustain", 0.5f },
        { "sampleInterpolationMode", 2.0f }, { "sampleFirOrder", 16.0f } });
    player.processor.getSpeakerStage()->setImpulseResponses (
        { vdr::test::makeDecayingImpulseResponse ("near", 48000.0, 0.2, 1), vdr::test::makeDecayingImpulseResponse ("far", 48000.0, 0.3, 2) });
    player.prepare (48000.0, 512);
    player.processor.getVoiceTelemetry().setCaptureEnabled (true);
    // Excluded from the counts below.
    player.render(); // the first block after prepareToPlay is not special, but keep it out of the count

    juce::MidiBuffer chord;
    for (int i = 0; i < 64; ++i)
        chord.addEvent (vdr::test::noteOn (1 + i % 16, 30 + i, 40 + i), i * 7);
    for (int i = 0; i < 8; ++i)
        player.processor.getUiNoteQueue().push (100 + i, 90);

    for (int block = 0; block < 12; ++block)
    {
        // Blocks 2, 5, 8 and 11 swap the responses: block 2 sets irIndex 1 and farIrIndex 2, block
        // 5 sets 2 and 1, and so on.
        if (block % 3 == 2) // the speaker responses change while the chord sounds
            setParameters (player.processor, { { "irIndex", static_cast<float> (block % 2 + 1) }, { "farIrIndex", static_cast<float> (2 - block % 2) } });
        juce::MidiBuffer midi;
        if (block == 0)
            midi = chord;

        std::int64_t allocations = 0, locks = 0;
        {
            // Counts only inside this scope, so just processBlock is measured.
            vdr::test::ScopedAllocationCounter counter;
            player.processor.processBlock (player.buffer, midi);
            allocations = counter.allocations();
            locks = counter.locks();
        }
        EXPECT_EQ (allocations, 0) << "block " << block;
        // Locks are checked only where the counter can observe them.
        if (vdr::test::ScopedAllocationCounter::lockingIsObserved())
            EXPECT_EQ (locks, 0) << "block " << block;
    }

    vdr::VoiceTraceFrame frame;
    ASSERT_TRUE (player.processor.getVoiceTelemetry().takeNewest (frame));
    // Despite 72 notes, exactly 64 voices must sound, matching the polyphony.
    EXPECT_EQ (frame.count, 64) << "every voice sounds";
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (player.buffer.getSample (channel, i)));
}
