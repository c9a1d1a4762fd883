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

/** 2^x for |x| <= 1000, within one unit in the last place of the exact value, and exactly 1 at
    0: 2^round(x) from the exponent bits times a series for 2^f, |f| <= 1/2 (the first term left
    out is below 5e-18). A pitch factor taken per sample without a library call; the position
    adds up its steps, so it keeps double precision. */
inline double exp2Of (double x) noexcept
{
    constexpr double rounder = 6755399441055744.0; // 1.5 x 2^52: adding and taking it away rounds to a whole number
    const double shifted = x + rounder;
    const double whole = shifted - rounder;
    const double f = x - whole;
    const double series = 1.0 + f * (0.6931471805599453 + f * (0.24022650695910072 + f * (0.05550410866482158
                        + f * (0.009618129107628477 + f * (0.0013333558146428443 + f * (0.0001540353039338161
                        + f * (1.5252733804059841e-05 + f * (1.321548679014431e-06 + f * (1.01780860092397e-07
                        + f * (7.054911620801123e-09 + f * (4.4455382718708116e-10 + f * (2.5678435993488206e-11
                        + f * 1.3691488853904128e-12))))))))))));

    // The whole number sits in the low bits of the shifted value.
    std::int64_t shiftedBits, rounderBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (shifted));
    std::memcpy (&rounderBits, &rounder, sizeof (rounder));
    const std::int64_t scaleBits = (shiftedBits - rounderBits + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return series * scale;
}

/** The factors of a piece of LFO values, as pitchCents and amplitudeFactor give them: the pitch
    factor 2^(cents / 1200) (exactly 1 where the cents are 0) and the amplitude factor of each. */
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

private:
    double sine = 0.0, cosine = 1.0;
    double increment = -1.0; // the increment whose rotation is kept below
    double stepSine = 0.0, stepCosine = 1.0;
};
} // namespace vdr::lfo
