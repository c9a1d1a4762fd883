/*
 * Tests VoiceEnvelope sample by sample, together with the rounding helpers that size its segments.
 * The table tests fix how milliseconds become whole samples and how values that are not numbers or
 * are out of range saturate. The envelope tests drive noteOn, getNextSample and noteOff through
 * run() and samplesIn(). They check segment lengths, exact end values, curve shapes, note-off
 * handling, parameter changes mid-note, unusable sample rates and the trace reported for the curve
 * view. makeParameters gives all three segments one curve index: 0 gives straight lines and 1 the
 * exponential shape.
 */
#include "engine/SampleCount.h"
#include "engine/voice/VoiceEnvelope.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vdr::test
{
namespace
{
using Env = VoiceEnvelope;

constexpr auto int32Max = std::numeric_limits<std::int32_t>::max();

struct LengthCase
{
    double sampleRate;
    float milliseconds;
    std::int32_t expectedSamples;
};

class SegmentLength : public ::testing::TestWithParam<LengthCase> {};

// float(rate) x ms x 0.001 in single precision, ties to even, at least 1; host values that are not
// numbers or do not fit must not reach an integer conversion unguarded.
TEST_P (SegmentLength, RoundsTheSinglePrecisionProductWithTiesToEven)
{
    EXPECT_EQ (segmentSamplesForMs (GetParam().sampleRate, GetParam().milliseconds), GetParam().expectedSamples);
}

// Beyond the commented rows: 44.1 kHz times 1 ms is 44.1 and rounds to 44. Zero, negative and NaN
// lengths all give the minimum of 1, and an infinite or too-large product, including the one from
// a rate of 1e300, saturates at int32Max.
INSTANTIATE_TEST_SUITE_P (Table, SegmentLength,
                          ::testing::Values (LengthCase { 44100.0, 5.0f, 221 },   // 220.500015 in single precision (220.5 in double)
                                             LengthCase { 1000.0, 2.5f, 2 },      // an exact tie goes to the even neighbour
                                             LengthCase { 44100.0, 1.0f, 44 },
                                             LengthCase { 48000.0, 1.0f, 48 },
                                             LengthCase { 1000.0, 0.5f, 1 },      // 0.5 rounds to 0, raised to 1
                                             LengthCase { 44100.0, 0.0f, 1 },
                                             LengthCase { 44100.0, -30.0f, 1 },
                                             LengthCase { 44100.0, nan, 1 },
                                             LengthCase { 44100.0, inf, int32Max },
                                             LengthCase { 44100.0, 1.0e30f, int32Max },
                                             LengthCase { 1.0e300, 1.0f, int32Max }));

TEST (GuardedRounding, NonFiniteAndOutOfRangeValuesSaturateInsteadOfOverflowing)
{
    // NaN becomes 0 here, so the minimum of 1 seen above comes from segmentSamplesForMs, not from
    // the rounding. 2147483648.0f is 2^31, one past the largest int32, and saturates; -3.5 and
    // -2.5 both go to their even neighbour.
    EXPECT_EQ (roundHalfEvenToInt32 (nan), 0);
    EXPECT_EQ (roundHalfEvenToInt32 (inf), int32Max);
    EXPECT_EQ (roundHalfEvenToInt32 (-inf), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ (roundHalfEvenToInt32 (2147483648.0f), int32Max);
    EXPECT_EQ (roundHalfEvenToInt32 (-3.5f), -4);
    EXPECT_EQ (roundHalfEvenToInt32 (-2.5f), -2);
}

// Fields go in aggregate order: attack, decay, sustain and release, then the attack, decay and
// release curves, then the release floor.
Env::Parameters makeParameters (float attackMs, float decayMs, float sustain, float releaseMs,
                                float floor = 0.0f, std::uint32_t curve = 0)
{
    return { attackMs, decayMs, sustain, releaseMs, curve, curve, curve, floor };
}

/** Runs the envelope and returns the output of every sample. */
std::vector<float> run (Env& env, int samples)
{
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
        out.push_back (env.getNextSample());
    return out;
}

/** Counts the samples until the envelope leaves `state`, including the sample that ends it. */
int samplesIn (Env& env, std::uint32_t state, std::vector<float>* out = nullptr)
{
    // Stops after ten million samples so that a state that never ends cannot hang the test;
    // returns 0 without sampling if the envelope is not in `state` to begin with.
    int count = 0;
    while (env.getState() == state && count < 10'000'000)
    {
        const auto value = env.getNextSample();
        if (out != nullptr)
            out->push_back (value);
        ++count;
    }
    return count;
}

TEST (VoiceEnvelopeConstruction, StartsIdleWithTheVoiceDefaults)
{
    Env env;
    EXPECT_EQ (env.getState(), Env::idle);
    EXPECT_EQ (env.getSampleRate(), 44100.0);
    const auto& p = env.getParameters();
    EXPECT_EQ (p.attackMs, 5.0f);
    EXPECT_EQ (p.decayMs, 120.0f);
    EXPECT_EQ (p.sustain, 0.8f);
    EXPECT_EQ (p.releaseMs, 250.0f);
    EXPECT_EQ (p.attackCurve, 1u);
    EXPECT_EQ (p.releaseMinimumLevel, 0.0f);
    EXPECT_EQ (env.getNextSample(), 0.0f);
}

TEST (VoiceEnvelopeStates, KeepTheirPublishedNumbers)
{
    // The raw numbers matter because makeTrace().state is compared against them directly in the
    // trace test.
    EXPECT_EQ (static_cast<std::uint32_t> (Env::idle), 0u);
    EXPECT_EQ (static_cast<std::uint32_t> (Env::attack), 1u);
    EXPECT_EQ (static_cast<std::uint32_t> (Env::decay), 2u);
    EXPECT_EQ (static_cast<std::uint32_t> (Env::sustain), 3u);
    EXPECT_EQ (static_cast<std::uint32_t> (Env::release), 4u);
    EXPECT_EQ (static_cast<std::uint32_t> (Env::finalRamp), 5u);
}

TEST (VoiceEnvelopePath, ZeroAttackStartsAtExactlyOneAndDecays)
{
    Env env;
    env.prepare (48000.0);
    env.noteOn (makeParameters (0.0f, 10.0f, 0.5f, 10.0f));

    // With no attack the very first sample is the peak, and the decay has already begun.
    EXPECT_EQ (env.getNextSample(), 1.0f);
    EXPECT_EQ (env.getState(), Env::decay);
}

struct PathCase
{
    const char* name;
    double sampleRate;
    Env::Parameters parameters;
    std::vector<std::pair<std::uint32_t, int>> expectedRuns; // (state, samples in it) after noteOn, before noteOff
    std::vector<std::pair<std::uint32_t, int>> expectedRunsAfterNoteOff;
    // Indexed by one run counter across both lists, so the ends after note-off follow the ones
    // before it; unused entries are zero.
    float expectedEndOfEachRun[8];
};

class VoiceEnvelopeSegments : public ::testing::TestWithParam<PathCase> {};

// Each segment of length L yields L samples, the last one exactly its target.
TEST_P (VoiceEnvelopeSegments, LastForTheirLengthsAndEndExactlyOnTheirTargets)
{
    const auto& param = GetParam();
    Env env;
    env.prepare (param.sampleRate);
    env.noteOn (param.parameters);

    size_t run = 0;
    for (const auto& [state, length] : param.expectedRuns)
    {
        std::vector<float> out;
        ASSERT_EQ (env.getState(), state) << "run " << run;
        // samplesIn counts the sample that leaves the state, so a run's count is its segment
        // length and its last output is the segment's end value.
        EXPECT_EQ (samplesIn (env, state, &out), length) << "run " << run;
        EXPECT_EQ (out.back(), param.expectedEndOfEachRun[run]) << "run " << run;
        ++run;
    }

    ASSERT_EQ (env.getState(), Env::sustain);
    env.noteOff();

    for (const auto& [state, length] : param.expectedRunsAfterNoteOff)
    {
        std::vector<float> out;
        ASSERT_EQ (env.getState(), state) << "run " << run;
        EXPECT_EQ (samplesIn (env, state, &out), length) << "run " << run;
        EXPECT_EQ (out.back(), param.expectedEndOfEachRun[run]) << "run " << run;
        ++run;
    }

    EXPECT_EQ (env.getState(), Env::idle);
    EXPECT_EQ (env.getNextSample(), 0.0f);
}

// Lengths follow segmentSamplesForMs. At 44.1 kHz, 5 ms gives 221, 10 ms gives 441 and 20 ms gives
// 882, while 1, 2 and 3 ms give 44, 88 and 132; at 48 kHz the products are exact. The final ramp
// lasts 44 samples at 44.1 kHz and 48 at 48 kHz. When the floor is at or above the sustain,
// note-off goes straight into that ramp from the sustain level.
INSTANTIATE_TEST_SUITE_P (
    Paths, VoiceEnvelopeSegments,
    ::testing::Values (
        PathCase { "exponential to silence", 44100.0, makeParameters (5.0f, 10.0f, 0.8f, 20.0f, 0.0f, 1),
                   { { Env::attack, 221 }, { Env::decay, 441 } }, { { Env::release, 882 } }, { 1.0f, 0.8f, 0.0f } },
        PathCase { "release floor then 44-sample ramp at 44.1 kHz", 44100.0, makeParameters (1.0f, 2.0f, 0.8f, 3.0f, 0.3f),
                   { { Env::attack, 44 }, { Env::decay, 88 } }, { { Env::release, 132 }, { Env::finalRamp, 44 } }, { 1.0f, 0.8f, 0.3f, 0.0f } },
        PathCase { "release floor then 48-sample ramp at 48 kHz", 48000.0, makeParameters (1.0f, 2.0f, 0.8f, 3.0f, 0.3f, 1),
                   { { Env::attack, 48 }, { Env::decay, 96 } }, { { Env::release, 144 }, { Env::finalRamp, 48 } }, { 1.0f, 0.8f, 0.3f, 0.0f } },
        PathCase { "floor above the sustain skips the release", 44100.0, makeParameters (1.0f, 1.0f, 0.4f, 100.0f, 0.5f),
                   { { Env::attack, 44 }, { Env::decay, 44 } }, { { Env::finalRamp, 44 } }, { 1.0f, 0.4f, 0.0f } },
        PathCase { "floor equal to the sustain skips the release", 48000.0, makeParameters (1.0f, 1.0f, 0.5f, 100.0f, 0.5f),
                   { { Env::attack, 48 }, { Env::decay, 48 } }, { { Env::finalRamp, 48 } }, { 1.0f, 0.5f, 0.0f } },
        PathCase { "sustain 0 releases from 0 to 0", 44100.0, makeParameters (1.0f, 1.0f, 0.0f, 2.0f),
                   { { Env::attack, 44 }, { Env::decay, 44 } }, { { Env::release, 88 } }, { 1.0f, 0.0f, 0.0f } }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (VoiceEnvelopeShapes, ExponentialCoversMostOfItsTravelEarlyInBothDirections)
{
    // Ten-sample segments (at 10 kHz, 1 ms): sample 3 is t = 0.3, sample 5 is t = 0.5.
    Env env;
    env.prepare (10000.0);
    env.noteOn (makeParameters (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1));
    // The decay falls from 1 to the sustain of 0 over ten samples, so the second run is the
    // falling segment.
    const auto rising = run (env, 10);
    const auto falling = run (env, 10);

    EXPECT_NEAR (rising[2], 0.78f, 0.01f);
    EXPECT_NEAR (rising[4], 0.92f, 0.01f);
    EXPECT_NEAR (falling[2], 1.0f - 0.78f, 0.01f);
    EXPECT_NEAR (falling[4], 1.0f - 0.92f, 0.01f);

    // A second note with linear curves rises from 0, so sample 3 sits at exactly 0.3.
    env.noteOn (makeParameters (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0));
    const auto linear = run (env, 10);
    EXPECT_NEAR (linear[2], 0.3f, 1e-6f);
    EXPECT_NEAR (linear[4], 0.5f, 1e-6f);
}

TEST (VoiceEnvelopeShapes, FinalRampIsARaisedCosineFromTheFloor)
{
    Env env;
    env.prepare (10000.0); // ten-sample ramp
    // The sustain equals the floor, so note-off skips the release and ramps down from 0.6. Ramp
    // sample i sits at 0.6 x (0.5 + 0.5 cos(pi (i + 1) / 10)), which gives 0.3 at i = 4.
    env.noteOn (makeParameters (0.0f, 1.0f, 0.6f, 1.0f, 0.6f));
    samplesIn (env, Env::attack);
    samplesIn (env, Env::decay);
    env.noteOff();
    ASSERT_EQ (env.getState(), Env::finalRamp);

    const auto ramp = run (env, 10);
    EXPECT_NEAR (ramp[4], 0.3f, 1e-6f) << "halfway down at t = 0.5";
    EXPECT_NEAR (ramp[0], 0.6f * (0.5f + 0.5f * std::cos (3.14159265f * 0.1f)), 1e-6f);
    for (size_t i = 1; i < ramp.size(); ++i)
        EXPECT_LT (ramp[i], ramp[i - 1]);
    EXPECT_EQ (ramp.back(), 0.0f);
    EXPECT_EQ (env.getState(), Env::idle);
}

TEST (VoiceEnvelopeNoteOff, DuringTheAttackReleasesFromTheLevelReached)
{
    Env env;
    env.prepare (1000.0);
    env.noteOn (makeParameters (10.0f, 10.0f, 0.5f, 4.0f)); // linear, 10 attack samples
    const auto attack = run (env, 4);
    // At 1 kHz the ten attack samples rise 0.1 each, so four of them reach 0.4.
    ASSERT_NEAR (attack.back(), 0.4f, 1e-6f);

    env.noteOff();
    EXPECT_EQ (env.getState(), Env::release);
    const auto release = run (env, 4);
    // The 4 ms release spans four samples from 0.4, stepping down 0.1 each: 0.3, 0.2, 0.1, 0.
    EXPECT_NEAR (release[0], 0.3f, 1e-6f);
    EXPECT_EQ (release[3], 0.0f);
    EXPECT_EQ (env.getState(), Env::idle);
}

TEST (VoiceEnvelopeNoteOff, IsIgnoredWhileReleasingAndWhenIdle)
{
    Env env;
    env.prepare (1000.0);
    env.noteOff();
    EXPECT_EQ (env.getState(), Env::idle);

    // Zero attack and decay with a sustain of 1 reach the sustain within three samples; the 10 ms
    // release then falls 0.1 per sample from 1.
    env.noteOn (makeParameters (0.0f, 0.0f, 1.0f, 10.0f));
    run (env, 3);
    env.noteOff();
    const auto first = run (env, 3);
    // A second note-off mid-release must neither restart the release nor reshape it.
    env.noteOff();
    const auto second = run (env, 3);

    EXPECT_NEAR (first[2], 0.7f, 1e-6f);
    EXPECT_NEAR (second[0], 0.6f, 1e-6f) << "the release kept going";
    EXPECT_EQ (env.getState(), Env::release);
}

TEST (VoiceEnvelopeParameters, SustainChangesWaitForTheDecayToEndButMoveTheSustainAtOnce)
{
    Env env;
    env.prepare (1000.0);
    auto p = makeParameters (0.0f, 4.0f, 0.2f, 10.0f);
    env.noteOn (p);
    run (env, 2); // attack sample + first decay sample

    p.sustain = 0.6f;
    // Raised while the 4 ms decay is half done; its remaining samples still head for 0.2.
    env.setParameters (p);
    const auto decayTail = run (env, 3);
    EXPECT_EQ (decayTail.back(), 0.2f) << "the running decay keeps the target it began with";
    EXPECT_EQ (env.getState(), Env::sustain);
    EXPECT_EQ (env.getNextSample(), 0.6f);

    p.sustain = 1.7f; // clamped
    env.setParameters (p);
    EXPECT_EQ (env.makeTrace().level, 1.0f) << "sustain follows at once";
    EXPECT_EQ (env.getNextSample(), 1.0f);
}

TEST (VoiceEnvelopePrepare, RatesThatAreNotUsableCountAsOneHertz)
{
    // NaN, infinity, zero and negative rates all fall back to 1 Hz, and prepare returns a sounding
    // envelope to idle.
    for (const auto rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, -44100.0 })
    {
        Env env;
        env.noteOn (makeParameters (5.0f, 5.0f, 0.5f, 5.0f));
        env.prepare (rate);
        EXPECT_EQ (env.getSampleRate(), 1.0) << rate;
        EXPECT_EQ (env.getState(), Env::idle) << rate;

        env.noteOn (makeParameters (2000.0f, 5.0f, 0.5f, 5.0f));
        // At 1 Hz, 2000 ms is 2 samples.
        EXPECT_EQ (samplesIn (env, Env::attack), 2) << rate;
    }
}

TEST (VoiceEnvelopeTrace, DescribesThePositionOnTheCurveView)
{
    Env env;
    env.prepare (1000.0);
    // At 1 kHz the attack is 10 samples and the decay 30, so position runs over the 40 ms of
    // attack plus decay.
    env.noteOn (makeParameters (10.0f, 30.0f, 0.5f, 20.0f));

    auto trace = env.makeTrace();
    EXPECT_EQ (trace.state, 1u);
    EXPECT_EQ (trace.position, 0.0f);
    EXPECT_FLOAT_EQ (trace.segmentLengthMs, 10.0f);

    run (env, 5);
    trace = env.makeTrace();
    EXPECT_FLOAT_EQ (trace.segmentProgress, 0.5f);
    EXPECT_FLOAT_EQ (trace.position, 10.0f * 0.5f / 40.0f);
    EXPECT_FALSE (trace.releasing);

    // Twenty more samples cover the rest of the attack and 15 of the 30 decay samples, so the
    // decay is half done.
    run (env, 5 + 15);
    trace = env.makeTrace();
    EXPECT_EQ (trace.state, 2u);
    EXPECT_FLOAT_EQ (trace.position, (30.0f * 0.5f + 10.0f) / 40.0f);

    // The last 15 decay samples end the decay, and the sustain sits at position 1.
    run (env, 15);
    EXPECT_EQ (env.makeTrace().position, 1.0f);

    env.noteOff();
    // During the release, position is the release's own progress: 5 of 20 ms gives 0.25.
    run (env, 5);
    trace = env.makeTrace();
    EXPECT_EQ (trace.state, 4u);
    EXPECT_TRUE (trace.releasing);
    EXPECT_FLOAT_EQ (trace.position, 0.25f);
    EXPECT_FLOAT_EQ (trace.segmentLengthMs, 20.0f);
    EXPECT_EQ (trace.level, env.getLevel());
}
} // namespace
} // namespace vdr::test
