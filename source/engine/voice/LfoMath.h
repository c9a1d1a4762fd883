#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vdr::lfo
{
/** Samples a voice waits before its LFO runs: max(0, delay x rate x 0.001) truncated; a delay
    that is not a number waits 0 samples. */
std::uint64_t delaySamples (float delayMs, double hostSampleRate) noexcept;

// The functions below are asked once per sample of a modulated voice: they live here so that
// the voice's loops take them in without a call.

/** LFO output at a phase of 0..1: a sine for waveform 0 (and any unknown waveform), a triangle
    with the sine's phase and peaks for waveform 1. */
inline float shape (double phase, int waveform) noexcept
{
    // A phase already in 0..1 (as the voice keeps it) is its own fraction.
    if (! (phase >= 0.0 && phase < 1.0))
        phase -= std::floor (phase);

    if (waveform == 1)
    {
        // (2 / pi) asin (sin (2 pi phase)) is exactly this broken line; the closed form costs two
        // transcendental calls per sample and differs from it only by rounding.
        if (phase < 0.25)
            return (float) (4.0 * phase);
        if (phase < 0.75)
            return (float) (2.0 - 4.0 * phase);
        return (float) (4.0 * phase - 4.0);
    }

    return (float) std::sin (juce::MathConstants<double>::twoPi * phase);
}

/** Pitch offset in cents for an LFO value v: depth (clamped to 0..2400) x v, rounded to whole
    multiples of the quantisation step when that is above 0 (halves away from zero). */
inline float pitchCents (float depthCents, float value, int quantizationCents) noexcept
{
    float cents = std::clamp (depthCents, 0.0f, 2400.0f) * value;

    if (quantizationCents > 0)
    {
        const auto step = (float) quantizationCents;
        cents = std::round (cents / step) * step;
    }

    return cents;
}

/** Amplitude factor for an LFO value v: max(0, 1 + clamp(depth, 0, 1) x v). */
inline float amplitudeFactor (float depth, float value) noexcept
{
    return std::max (0.0f, 1.0f + std::clamp (depth, 0.0f, 1.0f) * value);
}

/** Phase step per sample at a rate clamped to 0.01..30 Hz. */
inline double phaseIncrement (float rateHz, double hostSampleRate) noexcept
{
    return (double) std::clamp (rateHz, 0.01f, 30.0f) / hostSampleRate;
}

/** 2^(cents / 1200) for |cents| below 10^6, within one unit in the last place of the exact value,
    exact at whole octaves and 1 at 0: the whole octaves from the exponent bits, the cents left
    over (at most 600 either way, taken away exactly) through a series (the first term left out
    is below 5e-18). A pitch factor without a library call; the position adds up its steps, so
    it keeps double precision. */
inline double pitchFactor (double cents) noexcept
{
    constexpr double rounder = 6755399441055744.0; // 1.5 x 2^52: adding and taking it away rounds to a whole number
    const double shifted = cents * (1.0 / 1200.0) + rounder;
    const double octaves = shifted - rounder;
    const double r = cents - octaves * 1200.0;
    const double series = 1.0 + r * (0.0005776226504666211 + r * (1.6682396316604216e-07 + r * (3.212043325510508e-11
                        + r * (4.638372447737499e-15 + r * (5.358457974226966e-19 + r * (5.158611162478302e-23
                        + r * (4.256758074853449e-27 + r * (3.0734998519900505e-31 + r * (1.9725812563502898e-35
                        + r * (1.1394076135538317e-39 + r * (5.983160415480107e-44 + r * (2.880007481130491e-48
                        + r * 1.2796596573956089e-52))))))))))));

    // The whole octaves sit in the low bits of the shifted value.
    std::int64_t shiftedBits, rounderBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (shifted));
    std::memcpy (&rounderBits, &rounder, sizeof (rounder));
    const std::int64_t scaleBits = (shiftedBits - rounderBits + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return series * scale;
}

/** The factors of a piece of LFO values, as pitchCents and amplitudeFactor give them: the pitch
    factor (exactly 1 where the cents are 0) and the amplitude factor of each. */
void modulationFactors (const float* values, int count, float depthCents, int quantizationCents, float depthAmplitude,
                        double* pitchFactors, float* amplitudeFactors) noexcept;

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

    /** The values of the next count samples, as value() and advance() one after the other give
        them to within float rounding, leaving the rotation where it stands. Four rotations by
        four increments run interleaved, so that no sample waits on the one before it. */
    void values (float* out, int count) const noexcept;

private:
    double sine = 0.0, cosine = 1.0;
    double increment = -1.0; // the increment whose rotations are kept below
    double stepSine = 0.0, stepCosine = 1.0;
    double fourStepSine = 0.0, fourStepCosine = 1.0;
};
} // namespace vdr::lfo
