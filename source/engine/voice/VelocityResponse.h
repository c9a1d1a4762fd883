#pragma once

namespace vdr
{
/** Gain of a note from its velocity (0..1) through a velocity curve (0 linear, 1 soft, 2 hard,
    3 fixed) at a sensitivity of 0..1; sensitivity 0 gives 1 for every velocity.
    Pure function; safe on the audio thread. */
float velocityResponse (float velocity, int curve, float sensitivity) noexcept;

/** Factor on the filter cutoff from the note's velocity (0..1): MIDI velocities 1..127 move the
    factor from the minimum percentage to 1, linearly (mode 0) or logarithmically (mode 1); the
    logarithmic curve never takes the given cutoff below 20 Hz.
    Pure function; safe on the audio thread. */
float filterVelocityFactor (float velocity, float minimumPercent, int mode, float cutoffHz) noexcept;
} // namespace vdr
