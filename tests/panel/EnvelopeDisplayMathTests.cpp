/*
 * Checks the pure functions that turn an envelope's settings into the level curves and time spans
 * drawn on the panel. Key-down levels come from envelopeLevelAt and key-up levels from
 * releaseLevelAt. The axis lengths come from releaseDisplaySpan and envelopeDisplaySpan. Every
 * case starts from the default EnvelopeView and changes single fields.
 */
#include "panel/EnvelopeDisplayMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vdr::test
{
namespace
{
EnvelopeView defaults()
{
    return {}; // attack 5, decay 120, sustain 0.8, release 250, exponential, no floor, continuous
}

// Returns the defaults with only the release floor changed.
EnvelopeView withFloor (float floor)
{
    auto e = defaults();
    e.releaseFloor = floor;
    return e;
}
} // namespace

TEST (EnvelopeDisplayMath, TheShapeIsLinearOrTheVoicesExponential)
{
    EXPECT_FLOAT_EQ (envelopeShape (0.3f, 0), 0.3f);
    // Non-zero curves use the normalised exponential (1 − e^(−5x)) / (1 − e^(−5)). At x = 0.5 that
    // is about 0.924, well above the linear 0.5.
    EXPECT_FLOAT_EQ (envelopeShape (0.5f, 1), (1.0f - std::exp (-2.5f)) / (1.0f - std::exp (-5.0f)));
    EXPECT_FLOAT_EQ (envelopeShape (0.5f, 7), envelopeShape (0.5f, 1)) << "any curve but 0 is exponential";
    // Inputs outside 0..1 are clamped, for both shapes.
    EXPECT_FLOAT_EQ (envelopeShape (-1.0f, 1), 0.0f);
    EXPECT_FLOAT_EQ (envelopeShape (2.0f, 1), 1.0f);
    EXPECT_FLOAT_EQ (envelopeShape (2.0f, 0), 1.0f);
}

TEST (EnvelopeDisplayMath, LevelsAlongTheCurves)
{
    struct Case
    {
        const char* name;
        EnvelopeView envelope;
        bool keyUp;
        float t, expected;
    };

    // With the defaults, a 5 ms attack reaches 1 and a 120 ms decay reaches 0.8 at 125 ms. The
    // release falls from 1 to 0 over 250 ms. With a floor, the release stops at the floor at 250
    // ms and then fades linearly to 0 over 1 ms, so a floor of 0.3 is halved to 0.15 at 250.5. A
    // floor of 1 leaves only that 1 ms ramp.
    const Case cases[] = {
        { "attack start", defaults(), false, 0.0f, 0.0f },
        { "attack peak", defaults(), false, 5.0f, 1.0f },
        { "end of decay", defaults(), false, 125.0f, 0.8f },
        { "sustain held", defaults(), false, 1000.0f, 0.8f },
        { "release starts at 1", defaults(), true, 0.0f, 1.0f },
        { "release ends at 0", defaults(), true, 250.0f, 0.0f },
        { "floor reached at R", withFloor (0.3f), true, 250.0f, 0.3f },
        { "floor half faded", withFloor (0.3f), true, 250.5f, 0.15f },
        { "floor gone 1 ms later", withFloor (0.3f), true, 251.0f, 0.0f },
        { "floor 1: ramp start", withFloor (1.0f), true, 0.0f, 1.0f },
        { "floor 1: ramp middle", withFloor (1.0f), true, 0.5f, 0.5f },
        { "floor 1: ramp end", withFloor (1.0f), true, 1.0f, 0.0f },
        { "floor 1: after the ramp", withFloor (1.0f), true, 7.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto level = c.keyUp ? releaseLevelAt (c.envelope, c.t) : envelopeLevelAt (c.envelope, c.t);
        EXPECT_NEAR (level, c.expected, 1.0e-5f) << c.name;
    }

    auto lowSustain = defaults();
    lowSustain.sustain = 0.1f;
    EXPECT_FLOAT_EQ (releaseLevelAt (lowSustain, 0.0f), 1.0f) << "the key-up curve starts at 1 whatever the sustain";
}

TEST (EnvelopeDisplayMath, SpansOfTheTimeAxis)
{
    struct Case
    {
        const char* name;
        EnvelopeView envelope;
        float releaseSpan, span;
    };

    auto longAttack = defaults();
    longAttack.attackMs = 400.0f;
    auto allZero = defaults();
    allZero.attackMs = allZero.decayMs = allZero.releaseMs = 0.0f;
    auto floorLongRelease = withFloor (0.3f);
    floorLongRelease.releaseMs = 500.0f;

    // The cases fit span = max(attack + decay, release span), where the release span is the
    // release ms plus 1 ms when a floor is set, or only that 1 ms when the floor is 1. The minimum
    // is 0.001 when every time is zero. For example, 400 + 120 = 520 beats 250.
    const Case cases[] = {
        { "defaults", defaults(), 250.0f, 250.0f },
        { "attack and decay longer", longAttack, 250.0f, 520.0f },
        { "floor adds the 1 ms ramp", floorLongRelease, 501.0f, 501.0f },
        { "floor 1 is only the ramp", withFloor (1.0f), 1.0f, 125.0f },
        { "all zero", allZero, 0.001f, 0.001f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (releaseDisplaySpan (c.envelope), c.releaseSpan) << c.name;
        EXPECT_FLOAT_EQ (envelopeDisplaySpan (c.envelope), c.span) << c.name;
    }
}

TEST (EnvelopeDisplayMath, VolumeStepsQuantiseEveryLevelRoundingHalvesUp)
{
    auto e = defaults();
    // Five levels give four steps of 0.25, so every level sampled must be a whole multiple of
    // 0.25.
    e.quantizationLevels = 5;
    e.sustain = 0.625f; // exactly halfway between 0.5 and 0.75

    for (float t = 0.0f; t < 400.0f; t += 0.37f)
    {
        for (auto level : { envelopeLevelAt (e, t), releaseLevelAt (e, t) })
        {
            const auto steps = level * 4.0f;
            EXPECT_FLOAT_EQ (steps, std::round (steps)) << "t " << t;
        }
    }

    // 0.625 × 4 = 2.5 steps, which rounds up to 3, that is 0.75.
    EXPECT_FLOAT_EQ (envelopeLevelAt (e, 1000.0f), 0.75f) << "a half step rounds away from zero";

    e.quantizationLevels = 1;
    EXPECT_FLOAT_EQ (envelopeLevelAt (e, 1000.0f), 0.625f) << "fewer than 2 levels is continuous";
}
} // namespace vdr::test
