#include "engine/effects/SaturationProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vdr
{
namespace
{
/** Runs a constant input long enough for every ramp to arrive and returns the last output. */
float settledOutput (float input, float driveDb, float mix, float outputDb)
{
    SaturationProcessor saturation;
    saturation.prepare (48000.0);

    juce::AudioBuffer<float> buffer (2, 2000);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, buffer.getNumSamples());

    saturation.process (buffer, driveDb, mix, outputDb);
    EXPECT_EQ (buffer.getSample (0, 1999), buffer.getSample (1, 1999));
    return buffer.getSample (0, 1999);
}

TEST (SaturationProcessor, TransferCurveIsANormalisedTanhWithMixAndOutputGain)
{
    const auto tanhCurve = [] (float x, float g) { return std::tanh (x * g) / std::tanh (g); };
    const auto dB = [] (float decibels) { return std::pow (10.0f, decibels / 20.0f); };

    struct Case
    {
        float input, driveDb, mix, outputDb, expected;
    };

    const Case cases[] = {
        { 0.5f, 0.0f, 1.0f, 0.0f, 0.60678f },
        { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f },
        { -0.5f, 0.0f, 1.0f, 0.0f, -0.60678f },
        { 1.0f, 24.0f, 1.0f, 0.0f, 1.0f },                                    // full scale stays full scale
        { 0.5f, -5.0f, 1.0f, 0.0f, 0.60678f },                                // drive below 0 dB counts as 0 dB
        { 0.1f, 30.0f, 1.0f, 0.0f, tanhCurve (0.1f, dB (30.0f)) },
        { 0.1f, 45.0f, 1.0f, 0.0f, tanhCurve (0.1f, dB (30.0f)) },            // drive above 30 dB counts as 30 dB
        { 0.5f, 12.0f, 0.0f, -6.0f, 0.5f * dB (-6.0f) },                      // no mix: only the output gain
        { 0.5f, 6.0f, 0.5f, -3.0f, (0.5f * tanhCurve (0.5f, dB (6.0f)) + 0.25f) * dB (-3.0f) },
        { 0.5f, 0.0f, 0.0f, 12.0f, 0.5f * dB (6.0f) },                        // output above 6 dB counts as 6 dB
        { 0.5f, 0.0f, 0.0f, -40.0f, 0.5f * dB (-24.0f) },                     // output below -24 dB counts as -24 dB
        { 0.5f, 0.0f, 3.0f, 0.0f, 0.60678f },                                 // mix above 1 counts as 1
    };

    for (const auto& c : cases)
        EXPECT_NEAR (settledOutput (c.input, c.driveDb, c.mix, c.outputDb), c.expected, 2e-5)
            << c.input << " at drive " << c.driveDb << ", mix " << c.mix << ", output " << c.outputDb;
}

TEST (SaturationProcessor, SettingsRampFromNeutralOverTwentyMillisecondsOneStepPerFrame)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SaturationProcessor saturation;
        saturation.prepare (rate);
        const auto steps = static_cast<int> (std::floor (rate * 0.02));
        EXPECT_EQ (saturation.getRampLengthInSamples(), steps);

        juce::AudioBuffer<float> buffer (2, steps + 200);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());

        // The parameter defaults, reached from drive 1, mix 0 and output 1.
        saturation.process (buffer, 6.0f, 0.5f, -3.0f);

        const auto final = buffer.getSample (0, buffer.getNumSamples() - 1);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;

            if (i < steps - 1)
                ASSERT_GT (std::abs (buffer.getSample (0, i) - final), 1e-6f) << "still ramping at frame " << i;
            else
                ASSERT_NEAR (buffer.getSample (0, i), final, 1e-7f) << "arrived at frame " << i;
        }

        // The first frame already takes one step away from the neutral settings.
        EXPECT_NE (buffer.getSample (0, 0), 0.5f);
        EXPECT_NEAR (buffer.getSample (0, 0), 0.5f, 1e-3f);
    }
}

TEST (SaturationProcessor, ResetReturnsToTheNeutralSettings)
{
    SaturationProcessor saturation;
    saturation.prepare (48000.0);

    juce::AudioBuffer<float> buffer (1, 2000);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 2000);
    saturation.process (buffer, 20.0f, 1.0f, 6.0f);

    saturation.reset();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 2000);
    saturation.process (buffer, 0.0f, 0.0f, 0.0f);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.5f) << i;
}
} // namespace
} // namespace vdr
