#include <gtest/gtest.h>

#include "engine/voice/LfoMath.h"
#include "engine/voice/VelocityResponse.h"

#include <cmath>
#include <limits>

TEST (VoiceCurves, VelocityResponseFollowsCurveAndSensitivity)
{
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

TEST (VoiceCurves, TriangleMatchesTheArcSineOfTheSine)
{
    constexpr double pi = 3.14159265358979323846;
    for (int i = 0; i <= 4000; ++i)
    {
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
    const Row rows[] = { { 0.0f, 0.0f }, { 0.3f, 0.0f }, { 0.34f, 100.0f }, { -0.34f, -100.0f },
                         { 0.99f, 100.0f }, { 1.0f, 200.0f }, { -1.0f, -200.0f } };

    for (const auto& row : rows)
        EXPECT_EQ (vdr::lfo::pitchCents (150.0f, row.value, 100), row.expected) << row.value;

    EXPECT_FLOAT_EQ (vdr::lfo::pitchCents (150.0f, 0.3f, 0), 45.0f);
    EXPECT_FLOAT_EQ (vdr::lfo::pitchCents (5000.0f, 0.5f, 0), 1200.0f);
    EXPECT_FLOAT_EQ (vdr::lfo::amplitudeFactor (0.5f, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ (vdr::lfo::amplitudeFactor (3.0f, -1.0f), 0.0f);
}

TEST (VoiceCurves, LfoDelayAndPhaseAdvance)
{
    struct Row { float delayMs; double rate; std::uint64_t expected; };
    const Row rows[] = { { 10.0f, 44100.0, 441 }, { 0.1f, 44100.0, 4 }, { 0.0f, 48000.0, 0 },
                         { -5.0f, 48000.0, 0 }, { std::numeric_limits<float>::quiet_NaN(), 48000.0, 0 } };
    for (const auto& row : rows)
        EXPECT_EQ (vdr::lfo::delaySamples (row.delayMs, row.rate), row.expected) << row.delayMs;

    EXPECT_DOUBLE_EQ (vdr::lfo::phaseIncrement (100.0f, 100.0), 0.3);          // rate clamped to 30 Hz
    EXPECT_NEAR (vdr::lfo::phaseIncrement (0.0f, 1000.0), 0.00001, 1.0e-12);   // and to 0.01 Hz
    EXPECT_DOUBLE_EQ (vdr::lfo::advancePhase (0.9, 0.3), 0.9 + 0.3 - 1.0);
    EXPECT_DOUBLE_EQ (vdr::lfo::advancePhase (0.5, 0.25), 0.75);
    EXPECT_DOUBLE_EQ (vdr::lfo::advancePhase (0.5, 2.75), 0.25) << "a host slower than the LFO still wraps";
}
