#pragma once

#include <cstdint>

namespace vdr
{
/** The envelope the curve view draws: times in ms, levels 0..1. Curves are 0 linear, 1
    exponential; a release floor of 0 means none; fewer than 2 quantisation levels means a
    continuous level. */
struct EnvelopeView
{
    float attackMs = 5.0f;
    float decayMs = 120.0f;
    float sustain = 0.8f;
    float releaseMs = 250.0f;
    std::int32_t attackCurve = 1;
    std::int32_t decayCurve = 1;
    std::int32_t releaseCurve = 1;
    float releaseFloor = 0.0f;
    std::int32_t quantizationLevels = 0;
};

/** The voice envelope's segment shape at t (limited to 0..1): t itself for curve 0, the
    exponential with shape constant 5 for any other curve. */
float envelopeShape (float t, int curve) noexcept;

/** Length of the key-up curve: the release plus the 1 ms final ramp after a floor, or only the
    ramp when the floor is 1 or more. */
float releaseDisplaySpan (const EnvelopeView& envelope) noexcept;

/** The plot's time axis: the longer of attack plus decay and the key-up curve. */
float envelopeDisplaySpan (const EnvelopeView& envelope) noexcept;

/** Key-down level t ms after the key went down (attack, decay, then the sustain level). */
float envelopeLevelAt (const EnvelopeView& envelope, float t) noexcept;

/** Key-up level t ms after the key was released; it always starts at 1, whatever the sustain. */
float releaseLevelAt (const EnvelopeView& envelope, float t) noexcept;
} // namespace vdr
