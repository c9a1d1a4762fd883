#pragma once

#include <cmath>
#include <cstdint>

namespace vdr::lfo
{
/** Samples a voice waits before its LFO runs: max(0, delay x rate x 0.001) truncated; a delay
    that is not a number waits 0 samples. */
std::uint64_t delaySamples (float delayMs, double hostSampleRate) noexcept;

/** LFO output at a phase of 0..1: a sine for waveform 0 (and any unknown waveform), a triangle
    with the sine's phase and peaks for waveform 1. */
float shape (double phase, int waveform) noexcept;

/** Pitch offset in cents for an LFO value v: depth (clamped to 0..2400) x v, rounded to whole
    multiples of the quantisation step when that is above 0 (halves away from zero). */
float pitchCents (float depthCents, float value, int quantizationCents) noexcept;

/** Amplitude factor for an LFO value v: max(0, 1 + clamp(depth, 0, 1) x v). */
float amplitudeFactor (float depth, float value) noexcept;

/** Phase step per sample at a rate clamped to 0.01..30 Hz. */
double phaseIncrement (float rateHz, double hostSampleRate) noexcept;

/** The phase one sample later, kept within 0..1 (the fraction of phase + increment). */
inline double advancePhase (double phase, double increment) noexcept
{
    phase += increment;
    return phase >= 1.0 ? phase - std::floor (phase) : phase;
}
/** The sine LFO's output carried from one sample to the next by rotating its sine and cosine, so
    that a voice pays one sine and cosine per piece of samples instead of one per sample. start
    takes them directly at the phase; each advance rotates them by one phase increment, which
    tracks shape (phase, 0) of the advancing phase to within rounding.

    Audio thread; never allocates, locks or throws. */
class SineRotation
{
public:
    void start (double phase, double increment) noexcept;

    float value() const noexcept { return (float) sine; }

    void advance() noexcept
    {
        const double next = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = next;
    }

private:
    double sine = 0.0, cosine = 1.0;
    double increment = -1.0; // the increment whose rotation is kept below
    double stepSine = 0.0, stepCosine = 1.0;
};
} // namespace vdr::lfo
