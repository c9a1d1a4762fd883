#include "engine/effects/SpeakerImpulseResponseProcessor.h"
#include "support/SignalMeasurement.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace vdr
{
namespace
{
ImpulseResponse singleTap (juce::String id, float gain, double rate = 48000.0)
{
    ImpulseResponse r;
    r.id = id;
    r.displayName = id;
    r.buffer.setSize (1, 1);
    r.buffer.setSample (0, 0, gain);
    r.sampleRate = rate;
    return r;
}

ImpulseResponse decayingNoise (juce::String id, int frames, double rate, juce::int64 seed)
{
    juce::Random random (seed);
    ImpulseResponse r;
    r.id = id;
    r.displayName = id;
    r.buffer.setSize (2, frames);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            r.buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-4.0f * (float) i / (float) frames));

    r.sampleRate = rate;
    return r;
}

juce::AudioBuffer<float> constantBlock (int frames, float value = 1.0f)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, frames);

    return buffer;
}

/** Stereo noise over the first soundingFrames of `frames`, silence after. */
juce::AudioBuffer<float> noiseBurst (int frames, int soundingFrames, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> sound (2, frames);
    sound.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < soundingFrames; ++i)
            sound.setSample (ch, i, random.nextFloat() - 0.5f);
    return sound;
}

/** The whole buffer through the stage in place, in blocks of hostBlock, near slot 1 and far slot 2. */
void processInHostBlocks (SpeakerImpulseResponseProcessor& stage, juce::AudioBuffer<float>& all, int hostBlock)
{
    for (int start = 0; start < all.getNumSamples(); start += hostBlock)
    {
        juce::AudioBuffer<float> block (all.getArrayOfWritePointers(), 2, start, std::min (hostBlock, all.getNumSamples() - start));
        stage.process (block, 1, 2, 0.3f, 0.7f);
    }
}

/** A stage with the identity in slot 0 followed by the given responses, prepared for stereo. */
std::unique_ptr<SpeakerImpulseResponseProcessor> makeStage (ImpulseResponseList responses, double rate = 48000.0, int blockSize = 4096)
{
    auto stage = std::make_unique<SpeakerImpulseResponseProcessor>();
    const auto result = stage->setImpulseResponses (std::move (responses));
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    stage->prepare (rate, blockSize, 2);
    return stage;
}

TEST (SpeakerImpulseResponseProcessor, EmptyListGivesTheIdentityAloneAndTwentyMillisecondFades)
{
    struct Case
    {
        double rate;
        int crossfade;
    };

    for (const auto& c : { Case { 48000.0, 960 }, Case { 44100.0, 882 }, Case { 22050.0, 441 }, Case { 96000.0, 1920 } })
    {
        auto stage = makeStage ({}, c.rate, 512);
        ASSERT_EQ (stage->getNumSlots(), 1);
        EXPECT_EQ (stage->getSlot (0).id, "identity");
        EXPECT_EQ (stage->getSlot (0).displayName, "Identity (no speaker colour)");
        EXPECT_EQ (stage->getCrossfadeLength(), c.crossfade);
        EXPECT_EQ (stage->getLatencySamples(), 0);
    }
}

TEST (SpeakerImpulseResponseProcessor, ExternalResponsesFollowTheIdentityInListOrder)
{
    auto stage = makeStage ({ singleTap ("one", 0.5f), singleTap ("two", 0.25f) });
    ASSERT_EQ (stage->getNumSlots(), 3);
    EXPECT_EQ (stage->getSlot (0).id, "identity");
    EXPECT_EQ (stage->getSlot (1).id, "one");
    EXPECT_EQ (stage->getSlot (2).id, "two");
    EXPECT_EQ (stage->getImpulseResponses().size(), 3u);
}

TEST (SpeakerImpulseResponseProcessor, InvalidListIsRefusedAndTheOldOneKept)
{
    SpeakerImpulseResponseProcessor stage;
    ASSERT_TRUE (stage.setImpulseResponses ({ singleTap ("one", 0.5f) }).wasOk());

    const auto result = stage.setImpulseResponses ({ singleTap ("a", 0.5f), singleTap ("a", 0.25f) });
    EXPECT_EQ (result.getErrorMessage(), "Impulse-response ids must be unique: a");
    ASSERT_EQ (stage.getImpulseResponses().size(), 1u);
    EXPECT_EQ (stage.getImpulseResponses()[0].id, "one");
}

TEST (SpeakerImpulseResponseProcessor, IdentityPassesTheSoundUnchangedAfterARateChange)
{
    struct Case
    {
        double firstRate, secondRate;
    };

    for (const auto& c : { Case { 44100.0, 48000.0 }, Case { 48000.0, 44100.0 }, Case { 48000.0, 96000.0 } })
    {
        // An identity made at the first rate may also arrive inside the list itself.
        for (const auto listHoldsIdentity : { false, true })
        {
            ImpulseResponseList list { singleTap ("half", 0.5f) };

            if (listHoldsIdentity)
                list.insert (list.begin(), makeIdentityImpulseResponse (c.firstRate));

            auto stage = makeStage (std::move (list), c.firstRate, 512);
            stage->prepare (c.secondRate, 512, 2);
            ASSERT_EQ (stage->getNumSlots(), 2);

            const auto input = vdr::test::makeSine (2, 4096, 1000.0, c.secondRate, 0.5f);
            auto output = input;

            for (int start = 0; start < output.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 512);
                stage->process (block, 0, 0, 0.5f, 1.0f);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i), 1e-6)
                        << c.firstRate << " -> " << c.secondRate << ", sample " << i;
        }
    }
}

TEST (SpeakerImpulseResponseProcessor, ConvolvesLikeTheDirectSumWhateverTheHostBlockLength)
{
    const auto response = decayingNoise ("cab", 300, 48000.0, 17);

    for (const auto hostBlock : { 64, 1000, 37 })
    {
        for (const auto& [nearIndex, farIndex, distance] : { std::tuple { 1, 0, 0.0f }, std::tuple { 0, 1, 1.0f } })
        {
            auto stage = makeStage ({ response }, 48000.0, 64);

            // Finish the cross-fade and the ramps on silence, so the measured part is steady.
            auto silence = constantBlock (2048, 0.0f);
            stage->process (silence, nearIndex, farIndex, distance, 1.0f);

            juce::Random random (3);
            juce::AudioBuffer<float> input (2, 3000);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    input.setSample (ch, i, random.nextFloat() - 0.5f);

            auto output = input;

            for (int start = 0; start < output.getNumSamples(); start += hostBlock)
            {
                const auto n = std::min (hostBlock, output.getNumSamples() - start);
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
                stage->process (block, nearIndex, farIndex, distance, 1.0f);
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    double expected = 0.0;

                    for (int k = 0; k <= std::min (i, response.buffer.getNumSamples() - 1); ++k)
                        expected += (double) response.buffer.getSample (ch, k) * input.getSample (ch, i - k);

                    ASSERT_NEAR (output.getSample (ch, i), expected, 2e-5) << "block " << hostBlock << " channel " << ch << " sample " << i;
                }
            }
        }
    }
}

TEST (SpeakerImpulseResponseProcessor, CrossfadeLasts20MillisecondsAndALaterChangeWaitsForIt)
{
    auto stage = makeStage ({ singleTap ("half", 0.5f), singleTap ("quarter", 0.25f) });

    auto settle = constantBlock (2000);
    stage->process (settle, 0, 0, 0.0f, 1.0f);

    const auto expectBlock = [] (const juce::AudioBuffer<float>& block, auto expected, const char* what)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_NEAR (block.getSample (ch, i), expected (i), 1e-6) << what << ", channel " << ch << ", sample " << i;
    };

    // Identity to "half" over 960 samples at 48 kHz.
    auto first = constantBlock (480);
    stage->process (first, 1, 0, 0.0f, 1.0f);
    expectBlock (first, [] (int i) { return 1.0f - 0.5f * (float) i / 960.0f; }, "first half of the fade");

    // Asking for "quarter" now does not interrupt the running fade.
    auto second = constantBlock (600);
    stage->process (second, 2, 0, 0.0f, 1.0f);
    expectBlock (second, [] (int i) { return i < 480 ? 1.0f - 0.5f * (float) (480 + i) / 960.0f : 0.5f; }, "end of the fade");

    // The waiting change starts with the next block.
    auto third = constantBlock (1200);
    stage->process (third, 2, 0, 0.0f, 1.0f);
    expectBlock (third, [] (int i) { return i < 960 ? 0.5f - 0.25f * (float) i / 960.0f : 0.25f; }, "second fade");
}

TEST (SpeakerImpulseResponseProcessor, IndicesOutsideTheListAreClamped)
{
    struct Case
    {
        int nearIndex, farIndex;
        float distance, expected;
    };

    for (const auto& c : { Case { 3, 0, 0.0f, 0.5f }, Case { 0, 7, 1.0f, 0.5f }, Case { -1, -5, 0.5f, 1.0f }, Case { 9, -2, 0.5f, 0.75f } })
    {
        auto stage = makeStage ({ singleTap ("half", 0.5f) });
        auto block = constantBlock (2048);
        stage->process (block, c.nearIndex, c.farIndex, c.distance, 1.0f);
        EXPECT_NEAR (block.getSample (0, 2047), c.expected, 1e-6) << c.nearIndex << ", " << c.farIndex;
        EXPECT_NEAR (block.getSample (1, 2047), c.expected, 1e-6) << c.nearIndex << ", " << c.farIndex;
    }
}

TEST (SpeakerImpulseResponseProcessor, WetAndDistanceRampOverTwentyMillisecondsOneStepPerFrame)
{
    auto stage = makeStage ({ singleTap ("half", 0.5f) });

    // Let the far side settle on "half" while the stage is still fully dry.
    auto settle = constantBlock (2000);
    stage->process (settle, 0, 1, 0.0f, 0.0f);
    EXPECT_NEAR (settle.getSample (0, 1999), 1.0f, 1e-6);

    auto block = constantBlock (1500);
    stage->process (block, 0, 1, 1.0f, 1.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // Both ramps start at 0 and take 960 steps; the first step is taken at frame 0.
            const auto ramp = std::min (1.0f, (float) (i + 1) / 960.0f);
            ASSERT_NEAR (block.getSample (ch, i), 1.0f - 0.5f * ramp * ramp, 1e-5) << "channel " << ch << ", frame " << i;
        }
    }

    // A ramp stepped once per channel would have arrived after 480 frames.
    EXPECT_GT (block.getSample (0, 958) - 0.5f, 5e-4f);
    EXPECT_NEAR (block.getSample (0, 959), 0.5f, 1e-6);
}

TEST (SpeakerImpulseResponseProcessor, DryMixLeavesTheInputUntouched)
{
    auto stage = makeStage ({ decayingNoise ("cab", 300, 48000.0, 5) });
    const auto input = vdr::test::makeSine (2, 3000, 300.0, 48000.0, 0.7f);
    auto output = input;
    stage->process (output, 1, 1, 0.3f, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i));
}

TEST (SpeakerImpulseResponseProcessor, ResetClearsTheConvolutionHistory)
{
    auto stage = makeStage ({ decayingNoise ("cab", 4800, 48000.0, 9) });
    auto loud = constantBlock (2048, 0.8f);
    stage->process (loud, 1, 1, 0.0f, 1.0f);

    stage->reset();
    auto silence = constantBlock (1024, 0.0f);
    stage->process (silence, 1, 1, 0.0f, 1.0f);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
}

TEST (SpeakerImpulseResponseProcessor, ReplacementStageIsBuiltBesideTheAudioThreadAndHandedOver)
{
    // The message thread builds and prepares a new stage while the audio thread keeps playing the
    // old one, publishes it, and destroys the old one once the audio thread has moved on.
    auto current = makeStage ({ decayingNoise ("cab-a", 2400, 44100.0, 1), singleTap ("half", 0.5f) }, 48000.0, 256);
    std::atomic<SpeakerImpulseResponseProcessor*> published { current.get() };
    std::atomic<SpeakerImpulseResponseProcessor*> playing { nullptr };
    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        auto block = vdr::test::makeSine (2, 256, 440.0, 48000.0, 0.5f);
        int blockIndex = 0;

        while (! stop.load())
        {
            auto* stage = published.load (std::memory_order_acquire);
            const auto index = (blockIndex++ / 3) % 3;
            stage->process (block, index, 2 - index, 0.5f, 1.0f);

            if (blockIndex % 50 == 0)
                stage->reset();

            for (int ch = 0; ch < 2; ++ch)
                if (! std::isfinite (block.getSample (ch, 255)))
                    allFinite = false;

            playing.store (stage, std::memory_order_release);
            block = vdr::test::makeSine (2, 256, 440.0, 48000.0, 0.5f);
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        auto next = makeStage ({ decayingNoise ("cab-" + juce::String (round), 4800, 48000.0, round), singleTap ("quarter", 0.25f) }, 48000.0, 256);
        published.store (next.get(), std::memory_order_release);

        while (playing.load (std::memory_order_acquire) != next.get())
            std::this_thread::yield();

        current = std::move (next);
    }

    stop = true;
    audio.join();
    EXPECT_TRUE (allFinite.load());
}

TEST (SpeakerImpulseResponseProcessor, MixesTwoResponsesLikeTheDirectSumsAcrossALongSilence)
{
    // Two responses with tails past the head, a steady wet and distance: the stage plays one blend
    // of both heads, and while the input rests past every tail it only keeps the engines' places.
    const auto nearResponse = decayingNoise ("near", 3000, 48000.0, 5);
    const auto farResponse = decayingNoise ("far", 2200, 48000.0, 6);
    constexpr float wet = 0.7f, distance = 0.3f;

    juce::Random random (9);
    juce::AudioBuffer<float> input (2, 24000);
    input.clear();
    for (const auto start : { 0, 15000 }) // a burst, 0.2 s of silence, another burst
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + 5000; ++i)
                input.setSample (ch, i, random.nextFloat() - 0.5f);

    const auto direct = [&input] (const ImpulseResponse& r, int ch, int i)
    {
        double sum = 0.0;
        for (int k = 0; k <= std::min (i, r.buffer.getNumSamples() - 1); ++k)
            sum += (double) r.buffer.getSample (ch, k) * input.getSample (ch, i - k);
        return sum;
    };

    for (const auto hostBlock : { 64, 37 })
    {
        auto stage = makeStage ({ nearResponse, farResponse }, 48000.0, 64);

        // The fades and the ramps finish on silence.
        auto silence = constantBlock (2048, 0.0f);
        stage->process (silence, 1, 2, distance, wet);

        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += hostBlock)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (hostBlock, output.getNumSamples() - start));
            stage->process (block, 1, 2, distance, wet);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); i += 7)
            {
                const auto expected = (1.0 - wet) * input.getSample (ch, i)
                                      + wet * ((1.0 - distance) * direct (nearResponse, ch, i) + distance * direct (farResponse, ch, i));
                ASSERT_NEAR (output.getSample (ch, i), expected, 2e-5) << "block " << hostBlock << " channel " << ch << " sample " << i;
            }
    }
}

TEST (SpeakerImpulseResponseProcessor, WhatFollowsASilenceSoundsTheSameWhateverItsLengthAndTheHostsBlocks)
{
    // A host may start an export after any amount of silence and cut it into blocks of any size:
    // once the engines hold only zeros, the sound that follows must come out bit for bit the same.
    // The reference hears 0.1 s of silence (the fades and ramps finish) in 64-sample blocks.
    const auto nearResponse = decayingNoise ("near", 7000, 48000.0, 11);
    const auto farResponse = decayingNoise ("far", 2200, 48000.0, 12);
    constexpr int settle = 4800, soundLength = 12000;

    const auto sound = noiseBurst (soundLength, 3000, 13);

    const auto play = [&] (int silence, int hostBlock)
    {
        auto stage = makeStage ({ nearResponse, farResponse }, 48000.0, 512);
        juce::AudioBuffer<float> all (2, silence + soundLength);
        all.clear();
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, silence, sound, ch, 0, soundLength);

        processInHostBlocks (*stage, all, hostBlock);

        juce::AudioBuffer<float> after (2, soundLength);
        for (int ch = 0; ch < 2; ++ch)
            after.copyFrom (ch, 0, all, ch, silence, soundLength);
        return after;
    };

    const auto reference = play (settle, 64);

    struct Row
    {
        int moreSilence, hostBlock;
    };
    for (const auto row : { Row { 1, 64 }, Row { 37, 64 }, Row { 255, 512 }, Row { 256, 512 }, Row { 300, 37 },
                            Row { 4097, 512 }, Row { 48000, 100 }, Row { 0, 1 } })
    {
        const auto heard = play (settle + row.moreSilence, row.hostBlock);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < soundLength; ++i)
                ASSERT_EQ (heard.getSample (ch, i), reference.getSample (ch, i))
                    << "silence " << settle + row.moreSilence << " blocks of " << row.hostBlock << " channel " << ch << " sample " << i;
    }
}

TEST (SpeakerImpulseResponseProcessor, ASoundAfterAPauseInTheMusicSoundsTheSameWhereverTheHostsBlocksFall)
{
    // Between two sounds the engines run empty after the response and three of their largest
    // blocks: 600 + 3 x 256 samples here. Whether the second sound starts them afresh must follow
    // from the pause alone, not from where the blocks cut it; pauses around that length find out.
    const auto nearResponse = decayingNoise ("near", 600, 48000.0, 21);
    const auto farResponse = decayingNoise ("far", 400, 48000.0, 22);
    constexpr int soundLength = 500, tailLength = 1500;

    const auto sound = noiseBurst (soundLength, soundLength, 23);

    const auto play = [&] (int pause, int hostBlock)
    {
        auto stage = makeStage ({ nearResponse, farResponse }, 48000.0, 512);
        const int lead = 4800; // the ramps and fades finish
        juce::AudioBuffer<float> all (2, lead + soundLength + pause + soundLength + tailLength);
        all.clear();
        for (int ch = 0; ch < 2; ++ch)
        {
            all.copyFrom (ch, lead, sound, ch, 0, soundLength);
            all.copyFrom (ch, lead + soundLength + pause, sound, ch, 0, soundLength);
        }

        processInHostBlocks (*stage, all, hostBlock);

        juce::AudioBuffer<float> after (2, soundLength + tailLength);
        for (int ch = 0; ch < 2; ++ch)
            after.copyFrom (ch, 0, all, ch, lead + soundLength + pause, soundLength + tailLength);
        return after;
    };

    for (int pause = 1330; pause <= 1420; ++pause)
    {
        const auto reference = play (pause, 64);
        for (const int hostBlock : { 1, 37, 100, 512 })
        {
            const auto heard = play (pause, hostBlock);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < soundLength + tailLength; ++i)
                    ASSERT_EQ (heard.getSample (ch, i), reference.getSample (ch, i))
                        << "pause " << pause << " blocks of " << hostBlock << " channel " << ch << " sample " << i;
        }
    }
}

TEST (SpeakerImpulseResponseProcessor, ARestCountedInOneStepWakesExactlyAsOnePassedBlockByBlock)
{
    // Three stages hear a burst and silence, mostly until their engines hold only zeros. Then one
    // passes the rest over block by block, one counts it with restFor() wherever it rests
    // steadily, and one never rests; whatever the rest, the sound after it comes out bit for bit
    // the same.
    struct Settings
    {
        int nearIndex, farIndex;
        float distance, wet;
    };
    struct Row
    {
        const char* name;
        Settings during;                // from the rest's first block on
        std::vector<int> blockSizes;    // repeated until the rest's length
        std::int64_t restSamples;
        int silenceBefore = 24000; // before the rest; the engines fall silent after about 4000
    };
    constexpr Settings before { 1, 2, 0.3f, 0.7f };
    const Row rows[] = {
        { "ten minutes in host blocks", before, { 64 }, 10 * 60 * 48000 },
        { "uneven blocks, a wrap of every engine block", before, { 64, 17, 1, 333, 128, 5 }, 48000 * 7 + 13 },
        { "a rest across the wet and distance ramps", { 1, 2, 0.9f, 0.2f }, { 64, 31 }, 48000 * 3 },
        { "a rest across a cross-fade on both sides", { 2, 1, 0.3f, 0.7f }, { 64 }, 48000 * 2 + 7 },
        { "the far side moved to the identity", { 1, 0, 0.5f, 0.7f }, { 256, 3 }, 48000 * 4 },
        { "more than a day in large pieces", before, { 1 << 28, 12345 }, std::int64_t { 86400 } * 48000 * 2 },
        // The stage is told to rest while its engines still ring: they keep their history and
        // their place, and only a stage that kept running would sound different.
        { "a rest before the engines fell silent", before, { 64, 7 }, 48000 * 5, 300 },
        { "the same across the ramps", { 1, 2, 0.1f, 1.0f }, { 64 }, 48000 * 5, 300 },
    };

    juce::Random random (21);
    juce::AudioBuffer<float> burst (2, 3000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < burst.getNumSamples(); ++i)
            burst.setSample (ch, i, random.nextFloat() - 0.5f);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const ImpulseResponseList responses { decayingNoise ("near", 3000, 48000.0, 5), decayingNoise ("far", 2200, 44100.0, 6) };
        std::array<std::unique_ptr<SpeakerImpulseResponseProcessor>, 3> stages; // block by block, counted, never resting
        for (auto& stage : stages)
            stage = makeStage (responses, 48000.0, 512);

        const auto play = [&] (SpeakerImpulseResponseProcessor& stage, juce::AudioBuffer<float> block, const Settings& s)
        {
            for (int start = 0; start < block.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), 2, start, std::min (512, block.getNumSamples() - start));
                stage.process (piece, s.nearIndex, s.farIndex, s.distance, s.wet);
            }
            return block;
        };

        for (auto& stage : stages)
        {
            play (*stage, constantBlock (2048, 0.0f), before); // the first fades and ramps end
            play (*stage, burst, before);
            play (*stage, constantBlock (row.silenceBefore, 0.0f), before);
        }

        std::int64_t counted = 0, blocks = 0;
        for (std::int64_t done = 0; done < row.restSamples; ++blocks)
        {
            const auto n = (int) std::min<std::int64_t> (row.blockSizes[(size_t) (blocks % (std::int64_t) row.blockSizes.size())],
                                                         row.restSamples - done);
            const auto& s = row.during;
            stages[0]->advanceSilently (n, s.nearIndex, s.farIndex, s.distance, s.wet);

            if (stages[1]->restFor (n))
                ++counted;
            else
                stages[1]->advanceSilently (n, s.nearIndex, s.farIndex, s.distance, s.wet);

            if (n <= 1 << 20) // the silence itself, where it is short enough to write out
            {
                auto silence = constantBlock (n, 0.0f);
                stages[2]->process (silence, s.nearIndex, s.farIndex, s.distance, s.wet);
            }
            else
            {
                stages[2]->advanceSilently (n, s.nearIndex, s.farIndex, s.distance, s.wet);
            }
            done += n;
        }

        EXPECT_GT (counted, blocks * 9 / 10) << "the stage rested steadily once its ramps and fades had ended";
        EXPECT_TRUE (stages[1]->restsSteadily());

        // The wake: the burst again, in host blocks that end off every engine block boundary.
        std::array<juce::AudioBuffer<float>, 3> heard;
        for (size_t k = 0; k < stages.size(); ++k)
        {
            heard[k] = play (*stages[k], burst, row.during);
            EXPECT_FALSE (stages[k]->restsSteadily());
        }

        for (size_t k = 1; k < (row.silenceBefore >= 24000 ? stages.size() : 2); ++k)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < burst.getNumSamples(); ++i)
                    ASSERT_EQ (heard[k].getSample (ch, i), heard[0].getSample (ch, i)) << "stage " << k << ", channel " << ch << ", sample " << i;
    }
}
} // namespace
} // namespace vdr
