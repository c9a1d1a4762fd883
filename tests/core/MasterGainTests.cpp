/*
 * Tests for the master gain helpers: converting decibels to a linear gain, the ramp length in
 * samples, and applyMasterGain, which drives a juce::SmoothedValue towards a target across
 * buffers. A smoother prepared with masterGainRampSteps ramps linearly over 20 ms. An unchanged
 * target continues the ramp across calls, a new target restarts it from the current value, and an
 * unprepared smoother jumps straight to the target. The applied gain must also mark the buffer as
 * written.
 */
#include <gtest/gtest.h>

#include "core/MasterGain.h"

#include <cmath>

namespace
{
juce::AudioBuffer<float> ones (int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, numSamples);
    return buffer;
}

// Sets the ramp length first, then the start value without ramping, so each test begins steady at
// startDecibels.
juce::SmoothedValue<float> preparedGain (double sampleRate, float startDecibels)
{
    juce::SmoothedValue<float> gain;
    gain.reset (vdr::masterGainRampSteps (sampleRate));
    gain.setCurrentAndTargetValue (vdr::masterGainFromDecibels (startDecibels));
    return gain;
}
} // namespace

TEST (MasterGain, DecibelsMapToSinglePrecisionGainWithSilenceAtMinus100)
{
    struct Row { float decibels; float expected; };
    const Row rows[] = {
        { 0.0f, 1.0f },
        { -6.0f, 0.50118723f },
        { -36.0f, 0.015848932f },
        { 6.0f, 1.9952623f },
        { -99.9f, 1.01158e-5f },
        { -100.0f, 0.0f },
        { -140.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (vdr::masterGainFromDecibels (row.decibels), row.expected, row.expected * 1.0e-5f) << row.decibels << " dB";
}

TEST (MasterGain, MovingTheGainRampsLinearlyOverTwentyMilliseconds)
{
    struct Row { double rate; int expectedSteps; };
    // Twenty milliseconds of samples: 44100 * 0.02 is 882 and 48000 * 0.02 is 960.
    const Row rows[] = { { 44100.0, 882 }, { 48000.0, 960 }, { 96000.0, 1920 }, { 22050.0, 441 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        ASSERT_EQ (vdr::masterGainRampSteps (row.rate), row.expectedSteps);

        auto gain = preparedGain (row.rate, -6.0f);
        const float start = vdr::masterGainFromDecibels (-6.0f);
        const int length = row.expectedSteps + 100;
        auto buffer = ones (length);

        // One block longer than the ramp: the ramp and the steady part after it.
        vdr::applyMasterGain (gain, 0.0f, buffer);

        // At 48000 Hz this is (1 - 0.50118723) / 960, about 0.00052 per sample.
        const float step = (1.0f - start) / static_cast<float> (row.expectedSteps);
        for (int i = 0; i < length; ++i)
        {
            // The smoother advances before its first sample, so sample 0 is already one step above
            // the start and sample steps - 1 reaches the target.
            const float expected = i < row.expectedSteps ? start + step * static_cast<float> (i + 1) : 1.0f;
            ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-4f) << "sample " << i; // the smoother accumulates its step
            ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << "sample " << i;
        }
        EXPECT_LT (buffer.getSample (0, row.expectedSteps - 2), 1.0f);
        EXPECT_EQ (buffer.getSample (0, row.expectedSteps - 1), 1.0f) << "the ramp ends exactly on its last step";
    }
}

TEST (MasterGain, AnUnchangedTargetContinuesTheRampAndANewOneRestartsItFromTheCurrentGain)
{
    // Starts at -6 dB at 48000 Hz; each 480-sample block is half of the 960-step ramp.
    auto gain = preparedGain (48000.0, -6.0f);

    auto first = ones (480);
    vdr::applyMasterGain (gain, 0.0f, first);
    const float halfway = first.getSample (0, 479);

    auto second = ones (480);
    vdr::applyMasterGain (gain, 0.0f, second);
    // The first sample of the second block is one step past the end of the first, so the ramp was
    // not restarted.
    EXPECT_NEAR (second.getSample (0, 0) - halfway, halfway - first.getSample (0, 478), 1.0e-6f) << "no restart";
    EXPECT_EQ (second.getSample (0, 479), 1.0f) << "the ramp ends after 960 samples in all";

    auto third = ones (1000);
    vdr::applyMasterGain (gain, -36.0f, third);
    const float target = vdr::masterGainFromDecibels (-36.0f);
    // The new ramp starts from 1.0 and covers the distance to -36 dB (0.015848932) in another 960
    // steps.
    EXPECT_NEAR (third.getSample (0, 0), 1.0f - (1.0f - target) / 960.0f, 1.0e-6f);
    EXPECT_GT (third.getSample (0, 958), target);
    EXPECT_EQ (third.getSample (0, 959), target);
    EXPECT_EQ (third.getSample (1, 999), target);
}

TEST (MasterGain, WithoutARampLengthTheGainJumpsToItsTarget)
{
    // Without reset the ramp length is zero, so setting a target takes effect immediately.
    juce::SmoothedValue<float> unprepared; // as before the first prepareToPlay
    auto buffer = ones (16);
    vdr::applyMasterGain (unprepared, -36.0f, buffer);
    // The expected value is the decibel formula, 10 to the power of dB / 20.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (buffer.getSample (0, i), std::pow (10.0f, -36.0f * 0.05f)) << i;
}

TEST (MasterGain, AppliedGainMarksTheBufferAsWritten)
{
    auto gain = preparedGain (48000.0, 0.0f);
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    ASSERT_TRUE (buffer.hasBeenCleared());

    vdr::applyMasterGain (gain, 0.0f, buffer);

    EXPECT_FALSE (buffer.hasBeenCleared());
    // The gain is 1 on a buffer of zeros, so the output is silent, yet it must no longer count as
    // cleared.
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
}
