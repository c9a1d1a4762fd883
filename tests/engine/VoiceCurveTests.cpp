/*
 * Checks the per-sample curve functions a voice relies on: velocity response, the filter's
 * velocity factor, LFO waveforms, pitch quantisation and its conversion to a frequency ratio, LFO
 * delay, phase advance and the batched modulation factors. Most tests walk a table of inputs and
 * expected outputs and tag each failure with the row's name or input. Pitch ratios are compared
 * with an extended-precision exp2 by counting the representable doubles between the two results.
 */
#include <gtest/gtest.h>

#include "engine/voice/LfoMath.h"
#include "engine/voice/VelocityResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Every row fits 1 - s + s * curve(v). With a hard curve giving 0.25 at v = 0.5 and s = 0.5, that
// is 0.5 + 0.125 = 0.625. With s = 0 the result is 1 whatever the curve.
TEST (VoiceCurves, VelocityResponseFollowsCurveAndSensitivity)
{
    // curve is an index: the row names read 0 as linear, 1 soft, 2 hard and 3 fixed, and 9 must
    // fall back to linear.
    struct Row { const char* name; float velocity; int curve; float sensitivity; float expected; };
    const Row rows[] = {
        { "hard at half sensitivity", 0.5f, 2, 0.5f, 0.625f },
        { "soft at full sensitivity", 0.25f, 1, 1.0f, 0.5f },
        { "linear at full sensitivity", 0.3f, 0, 1.0f, 0.3f },
        { "fixed ignores velocity", 0.1f, 3, 1.0f, 1.0f },
        { "no sensitivity gives unity", 0.1f, 2, 0.0f, 1.0f },
        { "velocity above one is clamped", 1.5f, 0, 1.0f, 1.0f },
        { "negative velocity is clamped", -0.5f, 0, 1.0f, 0.0f },
        { "sensitivity above one is clamped", 0.5f, 0, 3.0f, 0.5f },
        { "unknown curve reads as linear", 0.4f, 9, 1.0f, 0.4f },
    };

    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (vdr::velocityResponse (row.velocity, row.curve, row.sensitivity), row.expected) << row.name;
}

// The rows fit t = (127 v - 1) / 126, so velocity 1/127 gives 0. Linear mode is p + (1 - p) t, so
// 20% at t = 0.5 gives 0.6. Log mode is p^(1 - t), so 4% at t = 0.5 gives 0.2. The floor lifts the
// result to 20 Hz over the cutoff: 10% of 100 Hz becomes 0.2, and 0% of 2000 Hz becomes 0.01.
TEST (VoiceCurves, FilterVelocityFactorSpansMinimumToOne)
{
    const float softest = 1.0f / 127.0f;
    const float middle = 64.0f / 127.0f; // half-way between velocities 1 and 127
    struct Row { const char* name; float velocity; float percent; int mode; float cutoff; float expected; };
    const Row rows[] = {
        { "linear, full velocity", 1.0f, 25.0f, 0, 1000.0f, 1.0f },
        { "linear, softest velocity", softest, 25.0f, 0, 1000.0f, 0.25f },
        { "linear, middle velocity", middle, 20.0f, 0, 1000.0f, 0.6f },
        { "linear, velocity 0 reads as softest", 0.0f, 25.0f, 0, 1000.0f, 0.25f },
        { "linear, percent above 100 is clamped", softest, 150.0f, 0, 1000.0f, 1.0f },
        { "log, full velocity", 1.0f, 10.0f, 1, 1000.0f, 1.0f },
        { "log, softest velocity", softest, 10.0f, 1, 1000.0f, 0.1f },
        { "log, middle velocity is the geometric mean", middle, 4.0f, 1, 1000.0f, 0.2f },
        { "log, floor keeps the cutoff at 20 Hz", softest, 10.0f, 1, 100.0f, 0.2f },
        { "log, zero percent still stops at 20 Hz", softest, 0.0f, 1, 2000.0f, 0.01f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (vdr::filterVelocityFactor (row.velocity, row.percent, row.mode, row.cutoff), row.expected, 1.0e-6f) << row.name;
}

// The triangle is compared with 2/pi * asin(sin(2 pi phase)), which peaks at phase 0.25. Waveform
// 0 and the unknown 5 must both give the plain sine.
TEST (VoiceCurves, TriangleMatchesTheArcSineOfTheSine)
{
    constexpr double pi = 3.14159265358979323846;
    for (int i = 0; i <= 4000; ++i)
    {
        // Scaled by 0.999999 so the last phase stays just under 1.
        const double phase = i / 4000.0 * 0.999999;
        const double s = std::sin (2.0 * pi * phase);
        EXPECT_NEAR (vdr::lfo::shape (phase, 1), (float) (2.0 / pi * std::asin (s)), 1.0e-6) << phase;
        EXPECT_FLOAT_EQ (vdr::lfo::shape (phase, 0), (float) s) << phase;
        EXPECT_FLOAT_EQ (vdr::lfo::shape (phase, 5), (float) s) << phase;
    }
}

TEST (VoiceCurves, PitchQuantisationRoundsHalvesAwayFromZero)
{
    // 150 cents of depth on 100-cent steps: silent below a third, a semitone up to the peak,
    // two semitones only at the very peak.
    struct Row { float value; float expected; };
    // 150 * 0.34 = 51 cents is 0.51 steps and rounds to one. 150 * 0.3 = 45 rounds to none. The
    // peak's 150 is exactly 1.5 steps, which rounds away from zero to 200.
    const Row rows[] = { { 0.0f, 0.0f }, { 0.3f, 0.0f }, { 0.34f, 100.0f }, { -0.34f, -100.0f },
                         { 0.99f, 100.0f }, { 1.0f, 200.0f }, { -1.0f, -200.0f } };

    for (const auto& row : rows)
        EXPECT_EQ (vdr::lfo::pitchCents (150.0f, row.value, 100), row.expected) << row.value;

    // Quantisation 0 leaves the cents free: 150 * 0.3 = 45. Below, 5000 * 0.5 would be 2500 but is
    // held to 1200.
    EXPECT_FLOAT_EQ (vdr::lfo::pitchCents (150.0f, 0.3f, 0), 45.0f);
    EXPECT_FLOAT_EQ (vdr::lfo::pitchCents (5000.0f, 0.5f, 0), 1200.0f);
    // A depth of 0.5 halves the level at the trough, and a depth of 3 gives 0 rather than a
    // negative gain.
    EXPECT_FLOAT_EQ (vdr::lfo::amplitudeFactor (0.5f, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ (vdr::lfo::amplitudeFactor (3.0f, -1.0f), 0.0f);
}

TEST (VoiceCurves, LfoDelayAndPhaseAdvance)
{
    struct Row { float delayMs; double rate; std::uint64_t expected; };
    // Delays round ms * rate / 1000: 10 ms at 44100 Hz is 441, and 0.1 ms is 4.41, which becomes
    // 4. Zero, negative and NaN give no delay.
    const Row rows[] = { { 10.0f, 44100.0, 441 }, { 0.1f, 44100.0, 4 }, { 0.0f, 48000.0, 0 },
                         { -5.0f, 48000.0, 0 }, { std::numeric_limits<float>::quiet_NaN(), 48000.0, 0 } };
    for (const auto& row : rows)
        EXPECT_EQ (vdr::lfo::delaySamples (row.delayMs, row.rate), row.expected) << row.delayMs;

    // The increment is the clamped rate over the sample rate: 30 / 100 = 0.3 and 0.01 / 1000 =
    // 1e-5.
    EXPECT_DOUBLE_EQ (vdr::lfo::phaseIncrement (100.0f, 100.0), 0.3);          // rate clamped to 30 Hz
    EXPECT_NEAR (vdr::lfo::phaseIncrement (0.0f, 1000.0), 0.00001, 1.0e-12);   // and to 0.01 Hz
    EXPECT_DOUBLE_EQ (vdr::lfo::advancePhase (0.9, 0.3), 0.9 + 0.3 - 1.0);
    EXPECT_DOUBLE_EQ (vdr::lfo::advancePhase (0.5, 0.25), 0.75);
    // 0.5 + 2.75 = 3.25 keeps only its fraction, so wrapping removes whole cycles, not a single 1.
    EXPECT_DOUBLE_EQ (vdr::lfo::advancePhase (0.5, 2.75), 0.25) << "a host slower than the LFO still wraps";
}

namespace
{
/** How many doubles lie between a and b (0 when equal). */
std::int64_t ulpsApart (double a, double b)
{
    // Compares raw bit patterns as integers. For finite doubles of one sign, neighbouring values
    // differ by one, and every pitch factor here is positive.
    std::int64_t x, y;
    std::memcpy (&x, &a, sizeof (a));
    std::memcpy (&y, &b, sizeof (b));
    return x > y ? x - y : y - x;
}

/** 2^(cents / 1200) in extended precision, rounded once to double. */
double exactPitchFactor (double cents)
{
    return (double) std::exp2 ((long double) cents / 1200.0L);
}
} // namespace

TEST (VoiceCurves, PitchFactorStaysWithinAnUlpOfTheExactValue)
{
    // Whole octaves are exact, and no offset is exactly no change.
    struct Row { double cents; double expected; };
    // 120000 cents is 100 octaves, so the last row expects 2^100 exactly.
    const Row exact[] = { { 0.0, 1.0 }, { -0.0, 1.0 }, { 1200.0, 2.0 }, { -1200.0, 0.5 }, { 2400.0, 4.0 },
                          { -2400.0, 0.25 }, { 4800.0, 16.0 }, { 120000.0, 1267650600228229401496703205376.0 } };
    for (const auto& row : exact)
        EXPECT_EQ (vdr::lfo::pitchFactor (row.cents), row.expected) << row.cents;

    // Every offset a quantised or free LFO can ask for, the halves of octaves where the whole
    // octaves round, and the smallest.
    std::int64_t worst = 0;
    for (double cents = -4800.0; cents <= 4800.0; cents += 0.37)
        worst = std::max (worst, ulpsApart (vdr::lfo::pitchFactor (cents), exactPitchFactor (cents)));
    for (double cents : { 1.0e-30, -1.0e-12, 3.0e-7, 599.99997, 600.0, -600.0, 600.00003, 1800.0, -1800.0, 99999.5 })
        worst = std::max (worst, ulpsApart (vdr::lfo::pitchFactor (cents), exactPitchFactor (cents)));
    EXPECT_LE (worst, 1);
}

// Batched factors must match pitchCents followed by a ratio within one ulp of 2^(cents/1200), and
// match amplitudeFactor bit for bit.
TEST (VoiceCurves, PieceFactorsMatchTheSampleRules)
{
    // A piece longer than a voice's, with the values an LFO reaches: its peaks, nothing, and
    // the halves that quantisation rounds.
    std::vector<float> values;
    for (int i = 0; i < 150; ++i)
        values.push_back ((float) std::sin (0.05 * i));
    for (float v : { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.0000001f })
        values.push_back (v);

    struct Row { const char* name; float depthCents; int quantization; float depthAmplitude; };
    const Row rows[] = {
        { "free pitch and amplitude", 30.0f, 0, 0.2f },
        { "quantised pitch", 150.0f, 100, 0.0f },
        { "steps of a semitone and a half", 2400.0f, 1500, 1.0f },
        { "depths past their ranges", 9000.0f, 0, 3.0f },
        { "amplitude only", 0.0f, 0, 0.7f },
    };

    for (const auto& row : rows)
    {
        const auto count = (int) values.size();
        std::vector<double> pitch ((size_t) count);
        std::vector<float> amplitude ((size_t) count);
        vdr::lfo::modulationFactors (values.data(), count, row.depthCents, row.quantization, row.depthAmplitude,
                                     pitch.data(), amplitude.data());

        for (int i = 0; i < count; ++i)
        {
            const float v = values[(size_t) i];
            const float cents = vdr::lfo::pitchCents (row.depthCents, v, row.quantization);
            // A zero offset must give a ratio of exactly 1.
            if (cents == 0.0f)
                EXPECT_EQ (pitch[(size_t) i], 1.0) << row.name << " at " << v;
            else
                EXPECT_LE (ulpsApart (pitch[(size_t) i], exactPitchFactor (cents)), 1) << row.name << " at " << v;
            EXPECT_EQ (amplitude[(size_t) i], vdr::lfo::amplitudeFactor (row.depthAmplitude, v)) << row.name << " at " << v;
        }
    }
}

TEST (VoiceCurves, ShapeTakesTheFractionOfAnyPhase)
{
    struct Row { double phase; double within; };
    // Negative phases wrap upward (-0.25 reads as 0.75), and whole numbers read as phase 0.
    const Row rows[] = { { 1.25, 0.25 }, { -0.25, 0.75 }, { 3.6, 0.6 }, { 1.0, 0.0 }, { -1.0, 0.0 } };
    for (const auto& row : rows)
        for (int waveform : { 0, 1 })
            EXPECT_NEAR (vdr::lfo::shape (row.phase, waveform), vdr::lfo::shape (row.within, waveform), 1.0e-6f)
                << row.phase << " waveform " << waveform;
}
