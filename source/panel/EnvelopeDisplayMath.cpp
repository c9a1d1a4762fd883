/*
 * Computes the envelope curve view's numbers: segment shapes, the time span the plot covers, and
 * the key-down and key-up levels t ms into each phase. Both level functions pass their result
 * through quantisedLevel, and every division by a segment length, except the attack's, floors that
 * length at 0.001 ms.
 */
#include "panel/EnvelopeDisplayMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
constexpr float shapeConstant = 5.0f; // the voice envelope's exponential shape

float quantisedLevel (const EnvelopeView& envelope, float level) noexcept
{
    const auto q = envelope.quantizationLevels;

    if (q < 2)
        return level;

    const auto steps = static_cast<float> (q - 1);
    return std::round (steps * level) / steps; // halves away from zero, as the voice does
}

// Half a cosine from 1 at t = 0 down to 0 at t = 1; with t in ms this is the 1 ms final ramp, and
// a t outside 0..1 holds the end values.
float finalRamp (float t) noexcept
{
    return 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * std::clamp (t, 0.0f, 1.0f));
}
} // namespace

float envelopeShape (float t, int curve) noexcept
{
    t = std::clamp (t, 0.0f, 1.0f);

    if (curve == 0)
        return t;

    // Normalised so the shape is 0 at t = 0 and exactly 1 at t = 1; at t = 0.5 it gives (1 −
    // e^−2.5) / (1 − e^−5) ≈ 0.924.
    return (1.0f - std::exp (-shapeConstant * t)) / (1.0f - std::exp (-shapeConstant));
}

float releaseDisplaySpan (const EnvelopeView& envelope) noexcept
{
    if (envelope.releaseFloor >= 1.0f)
        return 1.0f;

    // With releaseMs 250 and a floor of 0.3 the span is 251 ms; with a floor of 0 no ramp follows,
    // so it stays 250 ms.
    return std::max (envelope.releaseMs, 0.001f) + (envelope.releaseFloor > 0.0f ? 1.0f : 0.0f);
}

float envelopeDisplaySpan (const EnvelopeView& envelope) noexcept
{
    // With the struct's defaults (5 + 120 ms against a 250 ms release) the axis is 250 ms long.
    return std::max (std::max (envelope.attackMs + envelope.decayMs, 0.001f), releaseDisplaySpan (envelope));
}

float envelopeLevelAt (const EnvelopeView& envelope, float t) noexcept
{
    const auto a = envelope.attackMs;
    const auto d = envelope.decayMs;
    float level;

    // Decay scales the shape by sustain − 1, so the level goes from 1 at the decay's start to
    // sustain at its end.
    if (t < a)
        level = envelopeShape (t / a, envelope.attackCurve);
    else if (t < a + d)
        level = 1.0f + envelopeShape ((t - a) / std::max (d, 0.001f), envelope.decayCurve) * (envelope.sustain - 1.0f);
    else
        level = envelope.sustain;

    return quantisedLevel (envelope, level);
}

float releaseLevelAt (const EnvelopeView& envelope, float t) noexcept
{
    const auto r = envelope.releaseMs;
    const auto floor = envelope.releaseFloor;
    float level;

    // A floor of 1 or more skips the release segment and plays only the ramp from 1 to 0;
    // otherwise the release moves from 1 to the floor over r ms, then the ramp takes the floor to
    // 0, which is a constant 0 when there is no floor.
    if (floor >= 1.0f)
        level = finalRamp (t);
    else if (t < r)
        level = 1.0f + envelopeShape (t / std::max (r, 0.001f), envelope.releaseCurve) * (floor - 1.0f);
    else
        level = finalRamp (t - r) * floor;

    return quantisedLevel (envelope, level);
}
} // namespace vdr
