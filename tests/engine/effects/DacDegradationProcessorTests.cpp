#include "engine/effects/DacDegradationProcessor.h"
#include "support/SignalMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace vdr
{
namespace
{
constexpr double hostRate = 48000.0;
constexpr int fullWordLength = 24;

struct DacSettings
{
    float outputRate = 48000.0f;
    int bitDepth = fullWordLength;
    int mode = DacDegradationProcessor::hold;
    bool postFilter = false;
    float cutoffPercent = 100.0f;
    int slope = 0;
};

juce::AudioBuffer<float> runDac (juce::AudioBuffer<float> buffer, const DacSettings& s, double rate = hostRate)
{
    DacDegradationProcessor dac;
    dac.prepare (rate);
    dac.process (buffer, s.outputRate, s.bitDepth, s.mode, s.postFilter, s.cutoffPercent, s.slope);
    return buffer;
}

/** The same through one converter in blocks of the given size. */
juce::AudioBuffer<float> runDacInBlocks (juce::AudioBuffer<float> buffer, const DacSettings& s, int blockSize)
{
    DacDegradationProcessor dac;
    dac.prepare (hostRate);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (blockSize, buffer.getNumSamples() - start));
        dac.process (block, s.outputRate, s.bitDepth, s.mode, s.postFilter, s.cutoffPercent, s.slope);
    }
    return buffer;
}

TEST (DacDegradationProcessor, QuantiserRoundsHalvesAwayFromZeroWithinTheLimitedWordLength)
{
    const auto step16 = 1.0f / 32767.0f;
    const auto step24 = 1.0 / 8388607.0;

    struct Case
    {
        float input;
        int bits;
        float expected;
    };

    const Case cases[] = {
        { 0.49f, 1, 0.0f },                 // one bit counts as two: the grid is -1, 0, 1
        { 0.5f, 1, 1.0f },
        { -0.5f, 1, -1.0f },
        { 0.8f, 2, 1.0f },
        { 1.7f, 2, 2.0f },                  // no clipping: beyond full scale stays on the grid
        { -3.2f, 2, -3.0f },
        { 2.5f, 2, 3.0f },                  // halves go away from zero, not to even
        { -2.5f, 2, -3.0f },
        { 1.4f * step16, 16, step16 },
        { -1.6f * step16, 16, -2.0f * step16 },
        { 0.3f, 30, static_cast<float> (std::round (0.3f * 8388607.0) * step24) }, // thirty bits count as 24
        { std::numeric_limits<float>::quiet_NaN(), 16, 0.0f },
        { std::numeric_limits<float>::infinity(), 16, 0.0f },
        { -std::numeric_limits<float>::infinity(), 8, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DacDegradationProcessor::quantise (c.input, c.bits), c.expected) << c.input << " at " << c.bits << " bits";
}

TEST (DacDegradationProcessor, OneBitWordGivesOnlyMinusOneZeroAndOne)
{
    for (const auto rate : { 48000.0f, 12000.0f })
    {
        auto buffer = vdr::test::makeSine (2, 4800, 440.0, hostRate, 1.0f);
        buffer = runDac (std::move (buffer), { rate, 1 });

        std::set<float> levels;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                levels.insert (buffer.getSample (ch, i));

        EXPECT_EQ (levels, (std::set<float> { -1.0f, 0.0f, 1.0f })) << "output rate " << rate;
    }
}

TEST (DacDegradationProcessor, NonFiniteInputBecomesSilenceOnEveryPath)
{
    for (const auto rate : { 48000.0f, 8000.0f })
    {
        for (const auto mode : { 0, 1, 2 })
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            buffer.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
            buffer.setSample (1, 100, std::numeric_limits<float>::infinity());
            buffer = runDac (std::move (buffer), { rate, 16, mode });

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "rate " << rate << " mode " << mode << " sample " << i;
        }
    }
}

TEST (DacDegradationProcessor, OutputRateAtOrAboveTheHostRateOnlyQuantises)
{
    auto input = vdr::test::makeSine (2, 1024, 1000.0, hostRate, 0.9f);

    // 47999.99 Hz is within the pass-through tolerance of the 48 kHz host rate.
    for (const auto rate : { 48000.0f, 96000.0f, 47999.99f })
    {
        const auto output = runDac (input, { rate, 8 });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), DacDegradationProcessor::quantise (input.getSample (ch, i), 8)) << rate;
    }
}

TEST (DacDegradationProcessor, PassThroughBlockRestartsTheReductionAfresh)
{
    DacDegradationProcessor dac;
    dac.prepare (hostRate);

    auto block = vdr::test::makeSine (2, 512, 300.0, hostRate, 0.5f);
    dac.process (block, 8000.0f, 24, 2, false, 100.0f, 0);
    EXPECT_TRUE (dac.getChannelState (0).primed);
    EXPECT_GT (dac.getChannelState (1).ringCount, 0u);

    block = vdr::test::makeSine (2, 512, 300.0, hostRate, 0.5f);
    dac.process (block, 48000.0f, 24, 2, false, 100.0f, 0);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& state = dac.getChannelState (ch);
        EXPECT_FALSE (state.primed);
        EXPECT_FALSE (state.firPrimed);
        EXPECT_EQ (state.ringCount, 0u);
        EXPECT_EQ (state.phase, 0.0);
    }
}

TEST (DacDegradationProcessor, OutputRateIsLimitedToTheSupportedRange)
{
    DacDegradationProcessor dac;
    dac.prepare (hostRate);

    struct Case
    {
        float requested;
        double used;
    };

    for (const auto& c : { Case { 500.0f, 1000.0 }, Case { 1000.0f, 1000.0 }, Case { 24000.0f, 24000.0 }, Case { 96000.0f, 48000.0 } })
        EXPECT_EQ (dac.effectiveOutputRate (c.requested), c.used) << c.requested;

    // The same signal reduced at 500 Hz and at 1000 Hz comes out the same.
    const auto input = vdr::test::makeSine (2, 2048, 200.0, hostRate, 0.7f);
    const auto at500 = runDac (input, { 500.0f, 24, 1 });
    const auto at1000 = runDac (input, { 1000.0f, 24, 1 });

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (at500.getSample (0, i), at1000.getSample (0, i));
}

TEST (DacDegradationProcessor, HoldModeAtHalfTheHostRateRepeatsEachHeldValueForTwoSamples)
{
    const auto output = runDac (vdr::test::makeSine (2, 1000, 1234.0, hostRate, 0.8f), { 24000.0f, 24, 0 });

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i + 2 < output.getNumSamples(); i += 2)
        {
            ASSERT_EQ (output.getSample (ch, i), output.getSample (ch, i + 1)) << i;
            ASSERT_NE (output.getSample (ch, i), output.getSample (ch, i + 2)) << i;
        }
    }
}

TEST (DacDegradationProcessor, AntiAliasFilterHasUnitDcGainAndCutsAboveTheLowNyquist)
{
    for (const auto ratio : { 0.5, 0.25, 1.0 / 6.0 })
    {
        const auto taps = designAntiAliasFir (ratio);

        const auto gainAt = [&] (double cyclesPerSample)
        {
            std::complex<double> sum;

            for (int n = 0; n < antiAliasFirTaps; ++n)
                sum += static_cast<double> (taps[(size_t) n]) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * cyclesPerSample * n);

            return std::abs (sum);
        };

        double tapSum = 0.0;

        for (auto tap : taps)
            tapSum += tap;

        EXPECT_NEAR (tapSum, 1.0, 1e-6) << ratio;
        EXPECT_NEAR (gainAt (0.05 * ratio), 1.0, 5e-3) << ratio;
        // A windowed sinc is at half amplitude at its cutoff, 0.47 x ratio cycles per sample.
        EXPECT_NEAR (gainAt (0.47 * ratio), 0.5, 0.03) << ratio;
        EXPECT_LT (vdr::test::toDecibels (gainAt (0.47 * ratio + 6.0 / antiAliasFirTaps)), -55.0) << ratio;

        for (int n = 0; n < antiAliasFirTaps; ++n)
            EXPECT_EQ (taps[(size_t) n], taps[(size_t) (antiAliasFirTaps - 1 - n)]);
    }
}

TEST (DacDegradationProcessor, ToneAboveTheLowNyquistDoesNotAliasIntoTheBand)
{
    // 15 kHz sampled at 8 kHz would fold to 1 kHz without the anti-alias filter.
    for (const auto mode : { 0, 1, 2 })
    {
        const auto output = runDac (vdr::test::makeSine (2, 24000, 15000.0, hostRate), { 8000.0f, 24, mode });
        const auto alias = vdr::test::sineAmplitude (output.getReadPointer (0, 4800), 19200, 1000.0, hostRate);
        EXPECT_LT (vdr::test::toDecibels (alias), -75.0) << "mode " << mode;
    }
}

TEST (DacDegradationProcessor, ReconstructionModesKeepAnInBandToneAndDifferInTheirImages)
{
    // A 250 Hz tone at an 8 kHz converter rate: its first image lies at 7750 Hz. Holding leaves
    // the image of a zero-order hold, sin(x)/x at 7750 / 8000 (about -30 dB); linear
    // interpolation squares that, and the windowed sinc removes it.
    struct Case
    {
        int mode;
        double imageFloorDb, imageCeilingDb;
    };

    for (const auto& c : { Case { 0, -33.0, -27.0 }, Case { 1, -65.0, -52.0 }, Case { 2, -300.0, -90.0 } })
    {
        const auto output = runDac (vdr::test::makeSine (2, 24000, 250.0, hostRate, 0.5f), { 8000.0f, 24, c.mode });
        const auto tone = vdr::test::sineAmplitude (output.getReadPointer (1, 4800), 19200, 250.0, hostRate);
        const auto imageDb = vdr::test::toDecibels (vdr::test::sineAmplitude (output.getReadPointer (1, 4800), 19200, 7750.0, hostRate) / 0.5);

        EXPECT_NEAR (vdr::test::toDecibels (tone / 0.5), 0.0, 0.05) << "mode " << c.mode;
        EXPECT_GT (imageDb, c.imageFloorDb) << "mode " << c.mode;
        EXPECT_LT (imageDb, c.imageCeilingDb) << "mode " << c.mode;
    }
}

TEST (DacDegradationProcessor, ConstantInputSettlesOnItsQuantisedValueInEveryMode)
{
    for (const auto mode : { 0, 1, 2, 7 })
    {
        juce::AudioBuffer<float> buffer (2, 2000);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.3f, buffer.getNumSamples());

        buffer = runDac (std::move (buffer), { 6000.0f, 12, mode });

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (1, i), DacDegradationProcessor::quantise (0.3f, 12)) << "mode " << mode << " sample " << i;
    }
}

TEST (DacDegradationProcessor, PostFilterFollowsItsButterworthMagnitudeForEveryOrder)
{
    struct Case
    {
        double outputRate;
        float percent;
        double cutoff;
    };

    for (const auto& corner : { Case { 4000.0, 100.0f, 2000.0 }, Case { 4000.0, 400.0f, 8000.0 }, Case { 1000.0, 150.0f, 750.0 } })
    {
        for (int slope = 0; slope < 4; ++slope)
        {
            const auto order = slope + 1;

            for (const auto ratio : { 0.5, 1.0, 2.0 })
            {
                const auto frequency = corner.cutoff * ratio;
                auto buffer = vdr::test::makeSine (2, 24000, frequency, hostRate);

                DacDegradationProcessor dac;
                dac.prepare (hostRate);
                dac.applyPostFilter (buffer, corner.outputRate, true, corner.percent, slope);

                // The bilinear transform maps the analogue Butterworth curve onto warped frequencies.
                const auto omega = std::tan (juce::MathConstants<double>::pi * frequency / hostRate)
                                 / std::tan (juce::MathConstants<double>::pi * corner.cutoff / hostRate);
                const auto expectedDb = -10.0 * std::log10 (1.0 + std::pow (omega, 2.0 * order));
                const auto measuredDb = vdr::test::toDecibels (vdr::test::sineAmplitude (buffer.getReadPointer (0, 4800), 19200, frequency, hostRate));

                EXPECT_NEAR (measuredDb, expectedDb, 0.01) << "order " << order << " at " << frequency << " Hz, corner " << corner.cutoff;

                if (ratio == 1.0)
                {
                    EXPECT_NEAR (measuredDb, -3.01, 0.01) << "order " << order;
                }
            }
        }
    }
}

TEST (DacDegradationProcessor, PostFilterCornerAtTheHostNyquistLeavesTheSignalUnfiltered)
{
    const auto input = vdr::test::makeSine (2, 1024, 15000.0, hostRate, 0.9f);
    const auto output = runDac (input, { 48000.0f, 24, 0, true, 100.0f, 3 });

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), DacDegradationProcessor::quantise (input.getSample (0, i), 24));
}

// A host plays an instance for a while before it renders (a session opening, then an export):
// what follows a silence must not depend on how long the silence was, or one saved session would
// render differently every time.
TEST (DacDegradationProcessor, WhatFollowsASilenceSoundsTheSameWhateverTheSilencesLength)
{
    constexpr int toneLength = 3000;
    const auto tone = vdr::test::makeSine (2, toneLength, 700.0, hostRate, 0.6f);

    for (const int mode : { (int) DacDegradationProcessor::hold, (int) DacDegradationProcessor::linear, (int) DacDegradationProcessor::bandLimited })
    {
        SCOPED_TRACE ("mode " + juce::String (mode));
        std::vector<juce::AudioBuffer<float>> renders;

        // Silence alone after preparing, and silence after an earlier tone, of several lengths.
        for (const int silence : { 0, 37, 4000, 23333 })
        {
            for (const bool toneBefore : { false, true })
            {
                const int lead = (toneBefore ? toneLength : 0) + silence;
                if (toneBefore && silence < 20000)
                    continue; // the earlier tone must have died away for the channel to rest
                juce::AudioBuffer<float> input (2, lead + toneLength);
                input.clear();
                if (toneBefore)
                    for (int ch = 0; ch < 2; ++ch)
                        input.copyFrom (ch, 0, tone, ch, 0, toneLength);
                for (int ch = 0; ch < 2; ++ch)
                    input.copyFrom (ch, lead, tone, ch, 0, toneLength);

                DacDegradationProcessor dac;
                dac.prepare (hostRate);
                for (int start = 0; start < input.getNumSamples(); start += 256)
                {
                    juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, start, std::min (256, input.getNumSamples() - start));
                    dac.process (block, 6300.0f, 12, mode, true, 150.0f, 1);
                }

                juce::AudioBuffer<float> after (2, toneLength);
                for (int ch = 0; ch < 2; ++ch)
                    after.copyFrom (ch, 0, input, ch, lead, toneLength);
                renders.push_back (after);
            }
        }

        for (std::size_t r = 1; r < renders.size(); ++r)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < toneLength; ++i)
                    ASSERT_EQ (renders[r].getSample (ch, i), renders[0].getSample (ch, i)) << "render " << r << " channel " << ch << " sample " << i;
    }
}

TEST (DacDegradationProcessor, AToneAfterAPauseSoundsTheSameWhereverTheHostsBlocksFall)
{
    // After a pause the channels go back to waiting for sound at a sample fixed by the pause
    // alone; pauses around that point (a few hundred samples at a quarter of the host rate) put
    // it before the next tone, after it, and in the same run of the filter as the tone's start.
    constexpr int toneLength = 1500;
    const auto tone = vdr::test::makeSine (2, toneLength, 700.0, hostRate, 0.6f);

    for (const int mode : { (int) DacDegradationProcessor::hold, (int) DacDegradationProcessor::bandLimited })
        for (int pause = 300; pause <= 620; pause += 2)
        {
            juce::AudioBuffer<float> input (2, 2 * toneLength + pause);
            input.clear();
            for (int ch = 0; ch < 2; ++ch)
            {
                input.copyFrom (ch, 0, tone, ch, 0, toneLength);
                input.copyFrom (ch, toneLength + pause, tone, ch, 0, toneLength);
            }

            const DacSettings settings { 11025.0f, 12, mode, false, 100.0f, 0 };
            const auto expected = runDacInBlocks (input, settings, 1);
            for (const int blockSize : { 37, 64, 200 })
            {
                const auto output = runDacInBlocks (input, settings, blockSize);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = toneLength; i < input.getNumSamples(); ++i)
                        ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i))
                            << "mode " << mode << ", pause " << pause << ", blocks of " << blockSize << ", channel " << ch << ", sample " << i;
            }
        }
}

TEST (DacDegradationProcessor, SilenceInSmallBlocksGivesExactlyWhatOneLongBlockGives)
{
    // A tone, a long silence, and a tone again. Cut into small blocks, the silent ones find every
    // channel waiting for sound and pass it through; as one long block every sample is reduced.
    constexpr int toneLength = 2000, silenceLength = 24000, total = toneLength + silenceLength + toneLength;
    auto input = vdr::test::makeSine (2, total, 700.0, hostRate, 0.6f);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (input.getWritePointer (ch, toneLength), silenceLength);

    struct Case
    {
        float outputRate;
        int mode;
        bool postFilter;
        int slope;
    };

    for (const auto& c : { Case { 11025.0f, DacDegradationProcessor::hold, false, 0 },
                           Case { 7000.0f, DacDegradationProcessor::linear, true, 1 },
                           Case { 4000.0f, DacDegradationProcessor::bandLimited, true, 3 },
                           Case { 48000.0f, DacDegradationProcessor::hold, true, 2 } })
    {
        SCOPED_TRACE (juce::String (c.outputRate) + " Hz, mode " + juce::String (c.mode));
        DacDegradationProcessor whole, pieces;
        whole.prepare (hostRate);
        pieces.prepare (hostRate);

        auto expected = input;
        whole.process (expected, c.outputRate, 12, c.mode, c.postFilter, 150.0f, c.slope);

        auto output = input;
        for (int start = 0; start < total; start += 64)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (64, total - start));
            pieces.process (block, c.outputRate, 12, c.mode, c.postFilter, 150.0f, c.slope);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;

        EXPECT_GT (output.getMagnitude (total - toneLength, toneLength), 0.1f) << "the second tone comes through";
        EXPECT_EQ (pieces.getChannelState (0).phase, whole.getChannelState (0).phase);
        EXPECT_EQ (pieces.getChannelState (0).ringCount, whole.getChannelState (0).ringCount);
    }
}

TEST (DacDegradationProcessor, BandLimitedReconstructionIsTheSameWhateverTheBlockSizes)
{
    // A block starts its reconstructions from a fresh gathering of held samples, and within a
    // block each one keeps what it shares with the last: blocks of one sample gather every time.
    // Rates whose ratio to the host rate is not exact in binary let rounding put the window's
    // last tap past the newest held sample now and then.
    constexpr int total = 12000;
    const auto input = vdr::test::makeSine (2, total, 1300.0, hostRate, 0.7f);

    for (const float rate : { 1000.0f, 8000.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 47999.0f })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        const DacSettings settings { rate, 16, DacDegradationProcessor::bandLimited, false, 100.0f, 0 };
        const auto expected = runDac (input, settings);

        for (const int blockSize : { 1, 7, 64, 300 })
        {
            SCOPED_TRACE ("blocks of " + juce::String (blockSize));
            DacDegradationProcessor dac;
            dac.prepare (hostRate);
            auto output = input;
            for (int start = 0; start < total; start += blockSize)
            {
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (blockSize, total - start));
                dac.process (block, rate, settings.bitDepth, settings.mode, false, 100.0f, 0);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < total; ++i)
                    ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
    }
}

TEST (DacDegradationProcessor, EachChannelSoundsAsItWouldAlone)
{
    // The second channel starts later and falls silent for long enough to wait for sound again,
    // so that its clock runs apart from the first one's for a while and alike again later.
    constexpr int total = 30000;
    auto input = vdr::test::makeSine (2, total, 900.0, hostRate, 0.6f);
    auto* second = input.getWritePointer (1);
    juce::FloatVectorOperations::clear (second, 777);
    juce::FloatVectorOperations::clear (second + 9000, 5000);

    struct Case
    {
        float outputRate;
        int mode;
        int blockSize;
    };

    for (const auto& c : { Case { 32000.0f, DacDegradationProcessor::bandLimited, 64 }, Case { 11025.0f, DacDegradationProcessor::bandLimited, 300 },
                           Case { 8000.0f, DacDegradationProcessor::bandLimited, 1 }, Case { 22050.0f, DacDegradationProcessor::linear, 64 },
                           Case { 16000.0f, DacDegradationProcessor::hold, 512 } })
    {
        SCOPED_TRACE (juce::String (c.outputRate) + " Hz, mode " + juce::String (c.mode) + ", blocks of " + juce::String (c.blockSize));
        const DacSettings settings { c.outputRate, 16, c.mode, false, 100.0f, 0 };
        const auto both = runDacInBlocks (input, settings, c.blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            juce::AudioBuffer<float> alone (1, total);
            alone.copyFrom (0, 0, input, ch, 0, total);
            alone = runDacInBlocks (std::move (alone), settings, c.blockSize);

            for (int i = 0; i < total; ++i)
                ASSERT_EQ (both.getSample (ch, i), alone.getSample (0, i)) << "channel " << ch << ", sample " << i;
        }
    }
}

TEST (DacDegradationProcessor, ASampleThatIsNotFiniteSilencesOnlyTheOutputsThatReachItsHeldSamples)
{
    // Before the bad sample the output is as without it; while the held samples it spoils are in
    // reach the output is silence where it differs; once they are out of reach the output is as
    // without it again. The bad sample comes at several points of the low-rate clock, among them
    // one where the window before it waits on a stand-in for the held sample it spoils.
    constexpr int total = 9000;
    const auto clean = vdr::test::makeSine (2, total, 1300.0, hostRate, 0.7f);

    for (const float rate : { 32000.0f, 44100.0f, 8000.0f })
    {
        const DacSettings settings { rate, 16, DacDegradationProcessor::bandLimited, false, 100.0f, 0 };
        // The anti-alias filter's taps and the window's sixteen held samples, with room to spare.
        const auto reach = antiAliasFirTaps + static_cast<int> (std::ceil (20.0 * hostRate / rate));

        for (const int blockSize : { 1, 64, 512 })
        {
            const auto expected = runDacInBlocks (clean, settings, blockSize);

            for (const float badValue : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
                for (int bad = 6000; bad < 6008; ++bad)
                {
                    SCOPED_TRACE (juce::String (badValue) + " at sample " + juce::String (bad) + ", " + juce::String (rate)
                                  + " Hz in blocks of " + juce::String (blockSize));
                    auto spoilt = clean;
                    spoilt.setSample (0, bad, badValue);
                    spoilt.setSample (1, bad + 3, badValue);
                    const auto output = runDacInBlocks (spoilt, settings, blockSize);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < total; ++i)
                        {
                            const auto spoiltSpan = i >= bad && i < bad + reach;
                            if (! spoiltSpan || output.getSample (ch, i) != expected.getSample (ch, i))
                                ASSERT_EQ (output.getSample (ch, i), spoiltSpan ? 0.0f : expected.getSample (ch, i))
                                    << "channel " << ch << ", sample " << i;
                        }
                }
        }
    }
}

TEST (DacDegradationProcessor, PassesSilenceOverOnlyWhileWaitingForSoundWithAnEmptyPostFilter)
{
    // As on the audio thread: without it the post filter's decay would crawl through denormals.
    juce::ScopedNoDenormals noDenormals;
    DacDegradationProcessor dac;
    dac.prepare (hostRate);
    const auto play = [&dac] (const juce::AudioBuffer<float>& input, float rate, bool postFilter)
    {
        auto block = input;
        dac.process (block, rate, 12, DacDegradationProcessor::bandLimited, postFilter, 150.0f, 3);
    };
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    const auto tone = vdr::test::makeSine (2, 64, 700.0, hostRate, 0.5f);

    EXPECT_FALSE (dac.passesSilenceOver (8000.0f, true)) << "prepared, before any block: the clocks are not waiting yet";
    play (silence, 8000.0f, true);
    EXPECT_TRUE (dac.passesSilenceOver (8000.0f, true));
    EXPECT_FALSE (dac.passesSilenceOver (8000.0f, false)) << "switching the post filter is a change";
    EXPECT_FALSE (dac.passesSilenceOver (48000.0f, true)) << "at the host rate the channels would start afresh";

    play (tone, 8000.0f, true);
    EXPECT_FALSE (dac.passesSilenceOver (8000.0f, true)) << "sounding";

    int silentBlocks = 0;
    while (! dac.passesSilenceOver (8000.0f, true) && silentBlocks < 1000)
    {
        play (silence, 8000.0f, true);
        ++silentBlocks;
    }
    EXPECT_GT (silentBlocks, 1) << "the filters and held samples need time to empty";
    EXPECT_LT (silentBlocks, 1000) << "a silence brings the converter back to waiting";

    // Waiting, a silent block changes nothing: the state is as it was.
    const auto before = dac.getChannelState (0);
    play (silence, 8000.0f, true);
    EXPECT_EQ (dac.getChannelState (0).phase, before.phase);
    EXPECT_EQ (dac.getChannelState (0).ringCount, before.ringCount);
    EXPECT_EQ (dac.getChannelState (0).silentInputs, before.silentInputs);

    // A rest once found is remembered, so each way of touching the state must end it.
    struct Wake
    {
        const char* name;
        std::function<void()> touch;
    };
    const Wake wakes[] = {
        { "a tone through the whole converter", [&] { play (tone, 8000.0f, true); } },
        { "a tone through the post filter alone", [&] { auto block = tone; dac.applyPostFilter (block, 8000.0, true, 150.0f, 3); } },
        { "a reset, after which the clocks are not waiting yet", [&] { dac.reset(); } },
    };
    for (const auto& wake : wakes)
    {
        SCOPED_TRACE (wake.name);
        for (int block = 0; block < 1000 && ! dac.passesSilenceOver (8000.0f, true); ++block)
            play (silence, 8000.0f, true);
        ASSERT_TRUE (dac.passesSilenceOver (8000.0f, true));
        wake.touch();
        EXPECT_FALSE (dac.passesSilenceOver (8000.0f, true));
    }
}

} // namespace
} // namespace vdr
