#include "engine/effects/SaturationProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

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
TEST (SaturationProcessor, ARestCountedInOneStepLeavesTheRampsWhereBlockByBlockWould)
{
    // Settings change as the silence begins; one stage passes the silence over block by block,
    // the other counts it. The sound after it comes out bit for bit the same, whether the rest
    // ends inside the ramps or long after them.
    struct Row
    {
        const char* name;
        std::vector<int> blockSizes; // repeated until the rest's length
        std::int64_t restSamples;
    };
    const Row rows[] = {
        { "inside the ramps", { 64 }, 300 },
        { "uneven blocks across the ramps' end", { 17, 1, 333, 64 }, 5000 },
        { "hours in large pieces", { 1 << 29, 7 }, std::int64_t { 3 } * 3600 * 48000 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        std::array<SaturationProcessor, 2> stages; // block by block, counted
        juce::AudioBuffer<float> sound (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sound.getNumSamples(); ++i)
                sound.setSample (ch, i, 0.8f * std::sin (0.05f * (float) (i + 40 * ch)));

        for (auto& stage : stages)
        {
            stage.prepare (48000.0);
            auto before = sound;
            stage.process (before, 6.0f, 0.5f, -3.0f);
        }

        std::int64_t blocks = 0, counted = 0;
        for (std::int64_t done = 0; done < row.restSamples; ++blocks)
        {
            const auto n = (int) std::min<std::int64_t> (row.blockSizes[(size_t) (blocks % (std::int64_t) row.blockSizes.size())],
                                                         row.restSamples - done);
            stages[0].advanceSilently (n, 24.0f, 0.9f, 2.0f);
            if (stages[1].restFor (n))
                ++counted;
            else
                stages[1].advanceSilently (n, 24.0f, 0.9f, 2.0f);
            done += n;
        }
        EXPECT_EQ (counted, blocks - 1) << "only the first silent block runs";

        std::array<juce::AudioBuffer<float>, 2> heard { sound, sound };
        for (size_t k = 0; k < 2; ++k)
            stages[k].process (heard[k], 24.0f, 0.9f, 2.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sound.getNumSamples(); ++i)
                ASSERT_EQ (heard[1].getSample (ch, i), heard[0].getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
}
} // namespace
} // namespace vdr
