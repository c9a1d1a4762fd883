#include <gtest/gtest.h>

#include "measurement/ResponseShape.h"
#include "measurement/SoundFigures.h"

#include <cmath>

using vdr::voicing::measureResponseShape;
using vdr::voicing::measureSound;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;

enum class Right
{
    same,
    inverted,
    independent
};

/** A second of a sine (plus an offset) on the left, and on the right the same, its inverse or an
    unrelated noise of the same power. */
juce::AudioBuffer<float> stereo (double hz, double amplitude, Right right, double offset = 0.0)
{
    juce::AudioBuffer<float> buffer (2, (int) rate);
    juce::Random random (7);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto left = amplitude * std::sin (2.0 * pi * hz * i / rate) + offset;
        buffer.setSample (0, i, (float) left);
        const auto noise = amplitude * (random.nextFloat() * 2.0 - 1.0) * std::sqrt (1.5);
        buffer.setSample (1, i, (float) (right == Right::same ? left : right == Right::inverted ? -left : noise));
    }
    return buffer;
}
} // namespace

TEST (SoundFigures, AFullScaleKilohertzSineOnBothChannelsReadsZeroAsOnALoudnessMeter)
{
    const auto figures = measureSound (stereo (1000.0, 1.0, Right::same), (int) rate, rate);
    EXPECT_NEAR (figures.levelDb, 0.0, 0.1);

    // Halving the amplitude is 6 dB quieter; the weighting counts the lowest bass for less.
    EXPECT_NEAR (measureSound (stereo (1000.0, 0.5, Right::same), (int) rate, rate).levelDb, -6.02, 0.1);
    EXPECT_LT (measureSound (stereo (30.0, 1.0, Right::same), (int) rate, rate).levelDb, -1.0);
}

TEST (SoundFigures, CorrelationAndMonoLossTellHowTheStereoPairFoldsToMono)
{
    struct Row
    {
        Right right;
        double correlation, monoLossLow, monoLossHigh;
    };
    const Row rows[] = { { Right::same, 1.0, -0.01, 0.01 }, { Right::independent, 0.0, 2.5, 3.6 }, { Right::inverted, -1.0, 60.0, 1000.0 } };
    for (const auto& row : rows)
    {
        const auto figures = measureSound (stereo (500.0, 0.5, row.right), (int) rate, rate);
        EXPECT_NEAR (figures.correlation, row.correlation, 0.05) << (int) row.right;
        EXPECT_GE (figures.monoLossDb, row.monoLossLow) << (int) row.right;
        EXPECT_LE (figures.monoLossDb, row.monoLossHigh) << (int) row.right;
    }
}

TEST (SoundFigures, HighShareCountsTheEnergyAboveTwoKilohertz)
{
    EXPECT_NEAR (measureSound (stereo (6000.0, 0.5, Right::same), (int) rate, rate).highShareDb, 0.0, 0.2);
    EXPECT_LT (measureSound (stereo (500.0, 0.5, Right::same), (int) rate, rate).highShareDb, -40.0);
}

TEST (SoundFigures, AnOffsetIsFoundWhileTheLowestNotesOnsetLeavesNone)
{
    EXPECT_NEAR (measureSound (stereo (440.0, 0.5, Right::same, 0.001), (int) rate, rate).dcDb, -60.0, 0.5);
    // The lowest piano key struck at full scale: its first half cycle is no offset.
    EXPECT_LT (measureSound (stereo (27.5, 0.9, Right::same), (int) rate, rate).dcDb, -100.0);
}

TEST (ResponseShape, ADirectSoundAloneHasNoDipAndNoRoom)
{
    std::vector<float> impulse (4800, 0.0f);
    impulse[10] = 1.0f;
    const auto shape = measureResponseShape (impulse.data(), (int) impulse.size(), rate);
    EXPECT_NEAR (shape.deepestDipDb, 0.0, 0.01);
    EXPECT_LT (shape.lateShareDb, -150.0);
    EXPECT_NEAR (shape.centreTimeMs, 0.0, 1.0e-9);
}

TEST (ResponseShape, ALoudSingleEchoCombsTheResponseWhileADiffuseDecayDoesNot)
{
    // An echo as loud as the direct sound 3 ms later: nulls every 333 Hz, far deeper than 10 dB.
    std::vector<float> echo (4800, 0.0f);
    echo[10] = 1.0f;
    echo[10 + 144] = 0.95f;
    const auto combed = measureResponseShape (echo.data(), (int) echo.size(), rate);
    EXPECT_GT (combed.deepestDipDb, 15.0);
    EXPECT_NEAR (combed.centreTimeMs, 1.46, 0.05);

    // A direct sound followed by a noise decay of a fifth of its energy, arriving after 5 ms.
    std::vector<float> room (9600, 0.0f);
    room[0] = 1.0f;
    juce::Random random (3);
    double tail = 0.0;
    for (int i = 300; i < (int) room.size(); ++i)
    {
        room[(std::size_t) i] = (float) (0.02 * (random.nextFloat() * 2.0 - 1.0) * std::exp (-(i - 300) / 1200.0));
        tail += (double) room[(std::size_t) i] * room[(std::size_t) i];
    }
    const auto diffuse = measureResponseShape (room.data(), (int) room.size(), rate);
    EXPECT_LT (diffuse.deepestDipDb, 10.0);
    EXPECT_NEAR (diffuse.lateShareDb, 10.0 * std::log10 (tail / (1.0 + tail)), 0.01);
}
