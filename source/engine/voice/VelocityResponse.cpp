/*
 * Maps a note's velocity to an amplitude factor through a curve and a sensitivity, and to a cutoff
 * factor, either linear or exponential.
 */
#include "engine/voice/VelocityResponse.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
float velocityResponse (float velocity, int curve, float sensitivity) noexcept
{
    const float v = std::clamp (velocity, 0.0f, 1.0f);
    float shaped = v;

    switch (curve)
    {
        case 1: shaped = std::sqrt (v); break;
        case 2: shaped = v * v; break;
        case 3: shaped = 1.0f; break;
        default: break;
    }

    // Sensitivity blends from 1 to the shaped curve: velocity 0.25 on curve 1 at sensitivity 0.5
    // gives 1 + (0.5 - 1) x 0.5 = 0.75.
    return 1.0f + (shaped - 1.0f) * std::clamp (sensitivity, 0.0f, 1.0f);
}

float filterVelocityFactor (float velocity, float minimumPercent, int mode, float cutoffHz) noexcept
{
    // MIDI velocity 1 is the softest a note can be, so it maps to 0.
    const float v = std::clamp ((velocity - 1.0f / 127.0f) / (126.0f / 127.0f), 0.0f, 1.0f);
    const float minimum = std::clamp (minimumPercent, 0.0f, 100.0f) * 0.01f;

    if (mode == 1)
        return std::exp (std::log (std::max (minimum, 20.0f / std::max (cutoffHz, 20.0f))) * (1.0f - v));

    // With a 50 % minimum, velocity 64/127 gives v = 0.5 and a factor of 0.75.
    return (1.0f - minimum) * v + minimum;
}
} // namespace vdr
