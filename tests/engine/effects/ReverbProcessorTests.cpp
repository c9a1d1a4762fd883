/*
 * Tests ReverbProcessor: how it clamps and defaults its controls, how it maps them onto reverb
 * levels, its tail length, and when it may pass over silent blocks. The helpers frameworkSettings,
 * prepareFramework and runFramework drive a plain juce::Reverb with wet level mix / 3 and dry
 * level (1 - mix) / 2. Several tests then require the stage's output to equal that reference
 * sample for sample. Every test prepares a fresh stage at its rate before processing.
 */
#include "engine/effects/ReverbProcessor.h"
#include "support/NonFiniteValues.h"
#include "support/SignalMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace vdr
{
namespace
{
constexpr double reverbRate = 48000.0;
using test::nan;

// The cases fit 0.5 s plus 19.5 s times the room control: 0 gives 0.5 s, 0.5 gives 0.5 + 9.75 =
// 10.25 s, and 1 gives 20 s. Out-of-range rooms clamp to these ends, NaN counts as 0.5, and
// freezing gives 120 s whatever the room.
TEST (ReverbProcessor, TailLengthFollowsRoomSizeAndFreeze)
{
    struct Case
    {
        float room;
        bool freeze;
        double seconds;
    };

    const Case cases[] = {
        { 1.0f, false, 20.0 },
        { 0.0f, false, 0.5 },
        { 0.5f, false, 10.25 },
        { nan, false, 10.25 },
        { 3.0f, false, 20.0 },
        { -1.0f, false, 0.5 },
        { 0.2f, true, 120.0 },
        { nan, true, 120.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ReverbProcessor::tailSeconds (c.room, c.freeze), c.seconds) << c.room << (c.freeze ? " frozen" : "");
}

TEST (ReverbProcessor, ControlsAreSanitisedAndMappedOntoTheReverbLevels)
{
    struct Case
    {
        float mix, room, damping, width;
        bool freeze;
        float wet, dry, expectedRoom, expectedDamping, expectedWidth, expectedFreeze;
    };

    // In row one, mix 0.25 gives wet 0.25 / 3 and dry 0.75 / 2 = 0.375. NaN controls fall back to
    // mix 0, room 0.5, damping 0.5 and width 1, and out-of-range controls clamp to 0..1, so mix 2
    // gives wet 1/3 and dry 0.
    const Case cases[] = {
        { 0.25f, 0.3f, 0.4f, 0.6f, false, 0.25f / 3.0f, 0.375f, 0.3f, 0.4f, 0.6f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 0.0f, true, 1.0f / 3.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { nan, nan, nan, nan, false, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f },
        { 2.0f, -1.0f, 5.0f, -3.0f, false, 1.0f / 3.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        ReverbProcessor reverb;
        reverb.prepare (reverbRate);
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        // getParameters is read after a single 16-frame silent block, so the mapping must already
        // be applied within that one call.
        reverb.process (buffer, c.mix, c.room, c.damping, c.width, c.freeze);

        const auto& p = reverb.getParameters();
        EXPECT_FLOAT_EQ (p.wetLevel, c.wet) << c.mix;
        EXPECT_FLOAT_EQ (p.dryLevel, c.dry) << c.mix;
        EXPECT_FLOAT_EQ (p.roomSize, c.expectedRoom) << c.room;
        EXPECT_FLOAT_EQ (p.damping, c.expectedDamping) << c.damping;
        EXPECT_FLOAT_EQ (p.width, c.expectedWidth) << c.width;
        EXPECT_FLOAT_EQ (p.freezeMode, c.expectedFreeze);
    }
}

TEST (ReverbProcessor, NoMixPassesTheInputAtUnityWithoutReverb)
{
    // The framework doubles its dry level, so a dry level of one half is unity gain.
    for (const auto channels : { 1, 2 })
    {
        // Zero, NaN and negative mix all end at mix 0: wet level 0 and dry level one half.
        for (const auto mix : { 0.0f, nan, -0.5f })
        {
            ReverbProcessor reverb;
            reverb.prepare (reverbRate);

            const auto input = vdr::test::makeSine (channels, 9600, 440.0, reverbRate, 0.5f);
            auto buffer = input;

            for (int start = 0; start < buffer.getNumSamples(); start += 480)
            {
                // This buffer refers to the channel data of buffer from start onward, so each
                // 480-frame block is processed in place, 20 blocks in all.
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, start, 480);
                reverb.process (block, mix, 0.9f, 0.2f, 1.0f, false);
            }

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i), 1e-6) << channels << " channels, sample " << i;
        }
    }
}

TEST (ReverbProcessor, FullMixReplacesTheImpulseByItsReverberation)
{
    for (const auto channels : { 1, 2 })
    {
        ReverbProcessor reverb;
        reverb.prepare (reverbRate);

        // Let the level ramps settle on the full-wet settings first.
        juce::AudioBuffer<float> settle (channels, 4800);
        settle.clear();
        reverb.process (settle, 1.0f, 0.5f, 0.5f, 1.0f, false);

        // One second of 48 kHz audio with a unit impulse at frame 0 on every channel.
        juce::AudioBuffer<float> impulse (channels, 48000);
        impulse.clear();

        for (int ch = 0; ch < channels; ++ch)
            impulse.setSample (ch, 0, 1.0f);

        reverb.process (impulse, 1.0f, 0.5f, 0.5f, 1.0f, false);

        // At full mix the dry level is (1 - 1) / 2 = 0, so the impulse itself must not pass
        // through.
        EXPECT_NEAR (impulse.getSample (0, 0), 0.0f, 1e-6) << "no direct sound at full mix";
        // Channel 0, frames 1000 to 20999, must hold reverberation above 0.001.
        EXPECT_GT (impulse.getMagnitude (0, 1000, 20000), 1e-3f) << "a reverberant tail";

        reverb.reset();
        juce::AudioBuffer<float> silence (channels, 4800);
        silence.clear();
        reverb.process (silence, 1.0f, 0.5f, 0.5f, 1.0f, false);
        // The magnitude is measured over every channel: after reset, even the full-wet output of
        // silence is exactly zero.
        EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f) << "reset clears the tail";
    }
}

/** The framework reverb set as the stage sets it for these controls (already within range). */
juce::Reverb::Parameters frameworkSettings (float mix, float room, float damping, float width, bool freeze)
{
    juce::Reverb::Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.width = width;
    p.freezeMode = freeze ? 1.0f : 0.0f;
    p.wetLevel = mix / 3.0f;
    p.dryLevel = (1.0f - mix) / 2.0f;
    return p;
}

/** A framework reverb prepared as the stage prepares itself. */
void prepareFramework (juce::Reverb& reverb, double rate)
{
    // Sets the values that NaN controls map to in the sanitising test: mix 0, room 0.5, damping
    // 0.5, width 1, unfrozen. setSampleRate follows, and reset clears the lines before any audio.
    reverb.setParameters (frameworkSettings (0.0f, 0.5f, 0.5f, 1.0f, false));
    reverb.setSampleRate (rate);
    reverb.reset();
}

void runFramework (juce::Reverb& reverb, juce::AudioBuffer<float>& block)
{
    // Channels beyond the first two are left untouched; a single channel takes the mono path.
    if (block.getNumChannels() >= 2)
        reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), block.getNumSamples());
    else
        reverb.processMono (block.getWritePointer (0), block.getNumSamples());
}

TEST (ReverbProcessor, GivesTheFrameworkReverbsOutputToTheLastBit)
{
    // Blocks shorter and longer than the shortest comb and all-pass, settings that change while
    // the ramps still move, freezing and thawing, at several rates, stereo and mono.
    struct Setting
    {
        int blocks;
        float mix, room, damping, width;
        bool freeze;
    };
    struct Case
    {
        double rate;
        int channels;
        int blockSize;
    };
    // Each row holds its controls for blocks × max(1, 4096 / blockSize) blocks; the fourth row
    // freezes and the fifth thaws.
    const Setting settings[] = {
        { 6, 0.3f, 0.7f, 0.4f, 1.0f, false },
        { 1, 0.8f, 0.2f, 0.9f, 0.3f, false },
        { 5, 0.5f, 1.0f, 0.0f, 0.0f, false },
        { 4, 0.5f, 0.6f, 0.5f, 0.7f, true },
        { 6, 1.0f, 0.9f, 0.1f, 1.0f, false },
    };
    // Block sizes run from 1 to 3000 frames at rates from 8 kHz to 96 kHz, with two mono cases.
    const Case cases[] = {
        { 48000.0, 2, 64 }, { 48000.0, 2, 512 },  { 48000.0, 2, 3000 }, { 44100.0, 2, 1 },  { 44100.0, 2, 257 },
        { 96000.0, 2, 480 }, { 22050.0, 2, 1024 }, { 8000.0, 2, 333 },   { 48000.0, 1, 700 }, { 44100.0, 1, 17 },
        // Stretches that end in four to seven samples, which even the widest build works four at a time.
        { 44100.0, 2, 7 },   { 48000.0, 2, 100 },
    };

    for (const auto& c : cases)
    {
        ReverbProcessor stage;
        stage.prepare (c.rate);
        juce::Reverb reference;
        prepareFramework (reference, c.rate);
        // A fixed seed gives every case the same noise, and the stage and the reference get
        // identical copies of each block.
        juce::Random random (11);
        int block = 0;

        for (const auto& setting : settings)
        {
            // Enough samples per setting for the ramps and the lines to come round.
            const int count = setting.blocks * std::max (1, 4096 / c.blockSize);
            for (int b = 0; b < count; ++b, ++block)
            {
                juce::AudioBuffer<float> actual (c.channels, c.blockSize);
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < c.blockSize; ++i)
                        actual.setSample (ch, i, random.nextFloat() - 0.5f);
                auto expected = actual;

                stage.process (actual, setting.mix, setting.room, setting.damping, setting.width, setting.freeze);
                // The reference receives its parameters before every block, just as the stage
                // receives its controls.
                reference.setParameters (frameworkSettings (setting.mix, setting.room, setting.damping, setting.width, setting.freeze));
                runFramework (reference, expected);

                // Exact float equality rather than a tolerance, so the stage must reproduce the
                // reference bit for bit.
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < c.blockSize; ++i)
                        ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i))
                            << c.rate << " Hz, " << c.channels << " channels, blocks of " << c.blockSize << ": block " << block
                            << ", channel " << ch << ", sample " << i;
            }
        }
    }
}

TEST (ReverbProcessor, AResetReverbPassesSilenceOverOnlyWhileItsSettingsStand)
{
    // The settings the reverb has settled on, then the controls of the next block: controls that
    // come to the same settings keep it resting, any other setting has to ramp first.
    struct Controls
    {
        float mix, room, damping, width;
        bool freeze;
    };
    struct Case
    {
        const char* name;
        Controls settled, next;
        bool passesOver;
    };
    // Two control sets count as the same when they sanitise to the same values. NaN stands for 0,
    // 0.5, 0.5 and 1; mix 2 or 1.5 both clamp to 1, room -1 or -0.5 to 0, and damping 5 or 1 and
    // width 3 or 1 to 1. Changing one control, or freezing, is a new setting that must ramp first.
    const Case cases[] = {
        { "the same controls", { 0.4f, 0.6f, 0.3f, 0.8f, false }, { 0.4f, 0.6f, 0.3f, 0.8f, false }, true },
        { "not-a-number again", { nan, nan, nan, nan, false }, { nan, nan, nan, nan, false }, true },
        { "not-a-number after the values it stands for", { 0.0f, 0.5f, 0.5f, 1.0f, false }, { nan, nan, nan, nan, false }, true },
        { "out of range, clamped to the same", { 2.0f, -1.0f, 5.0f, 3.0f, false }, { 1.5f, -0.5f, 1.0f, 1.0f, false }, true },
        { "another mix", { 0.4f, 0.6f, 0.3f, 0.8f, false }, { 0.5f, 0.6f, 0.3f, 0.8f, false }, false },
        { "another room", { 0.4f, 0.6f, 0.3f, 0.8f, false }, { 0.4f, 0.7f, 0.3f, 0.8f, false }, false },
        { "frozen", { 0.4f, 0.6f, 0.3f, 0.8f, false }, { 0.4f, 0.6f, 0.3f, 0.8f, true }, false },
    };

    for (const auto& c : cases)
    {
        ReverbProcessor reverb;
        reverb.prepare (reverbRate);
        const auto& s = c.settled;
        // Silent blocks long enough for the ramps to arrive (10 ms).
        for (int b = 0; b < 10; ++b)
        {
            juce::AudioBuffer<float> silence (2, 64);
            silence.clear();
            reverb.process (silence, s.mix, s.room, s.damping, s.width, s.freeze);
        }
        // As a precondition, the settled reverb must report that it passes over silence with its
        // own settings before the next controls are tried.
        ASSERT_TRUE (reverb.passesSilenceOver (s.mix, s.room, s.damping, s.width, s.freeze)) << c.name;

        const auto& n = c.next;
        EXPECT_EQ (reverb.passesSilenceOver (n.mix, n.room, n.damping, n.width, n.freeze), c.passesOver) << c.name;
    }
}

TEST (ReverbProcessor, SilenceBeforeTheFirstSoundChangesNothingThatFollows)
{
    // The stage passes silence over while its delay lines hold none; settings changed during it
    // must still ramp, so the sound that follows is the framework reverb's own, run throughout.
    ReverbProcessor stage;
    stage.prepare (reverbRate);

    juce::Reverb reference;
    // Only the levels are set, to wet 0 and dry 0.5, the stage's mix-0 starting levels. Room,
    // damping, width and freeze keep the framework's defaults.
    juce::Reverb::Parameters neutral;
    neutral.wetLevel = 0.0f;
    neutral.dryLevel = 0.5f;
    reference.setParameters (neutral);
    reference.setSampleRate (reverbRate);
    reference.reset();

    struct Stretch
    {
        int blocks;
        float mix, room;
        bool sound;
    };
    juce::Random random (4);
    // Forty silent blocks at mix 0.2 and room 0.6, then three more after a change to 0.5 and 0.3,
    // then eighty blocks of noise under those settings.
    for (const auto& stretch : { Stretch { 40, 0.2f, 0.6f, false }, Stretch { 3, 0.5f, 0.3f, false }, Stretch { 80, 0.5f, 0.3f, true } })
        for (int b = 0; b < stretch.blocks; ++b)
        {
            juce::AudioBuffer<float> block (2, 64);
            block.clear();
            if (stretch.sound)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 64; ++i)
                        block.setSample (ch, i, random.nextFloat() - 0.5f);
            auto expected = block;

            stage.process (block, stretch.mix, stretch.room, 0.5f, 1.0f, false);

            // The parameters are built by hand with the same mapping as frameworkSettings, with
            // damping 0.5, width 1 and no freeze.
            juce::Reverb::Parameters p;
            p.roomSize = stretch.room;
            p.damping = 0.5f;
            p.width = 1.0f;
            p.freezeMode = 0.0f;
            p.wetLevel = stretch.mix / 3.0f;
            p.dryLevel = (1.0f - stretch.mix) / 2.0f;
            reference.setParameters (p);
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 64);

            // Exact equality throughout, so the silent blocks that the stage passes over must
            // leave its ramps and lines where the reference's are.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ (block.getSample (ch, i), expected.getSample (ch, i)) << "block " << b << " sample " << i;
        }
}
} // namespace
} // namespace vdr
