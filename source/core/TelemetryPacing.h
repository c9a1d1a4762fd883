#pragma once

namespace vdr
{
/** Samples between two telemetry frames: about 60 frames a second, never less than one sample. */
int telemetryPeriodSamples (double sampleRate) noexcept;

/** Advances the telemetry countdown by one block and tells whether a frame is due in it.

    While capture is off the countdown stays at 0, so the first block after capture starts is due
    at once. A due block re-arms the countdown into 1 .. period, carrying over the overshoot so the
    average rate stays at one frame per period whatever the block size; the caller attempts its
    frame whether or not the ring has room, the pacing does not wait for it.

    Called on the audio thread; never allocates, locks or throws.
*/
bool advanceTelemetryCountdown (int& countdown, int numSamples, bool captureEnabled, double sampleRate) noexcept;
} // namespace vdr
