/*
 * Implements the LFO helpers kept out of line: the delay before an LFO runs, the sine rotation
 * that carries the LFO's sine from sample to sample, and the conversion of a run of LFO values
 * into per-sample pitch and amplitude factors. SineRotation::start must come before values or
 * advance, since it sets the phase and the one- and four-step rotations they multiply by.
 * modulationFactors writes count entries into each output array, working 64 values at a time
 * through a stack buffer of cents.
 */
#include "engine/voice/LfoMath.h"

#include "engine/voice/WideClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vdr::lfo
{
std::uint64_t delaySamples (float delayMs, double hostSampleRate) noexcept
{
    const double samples = std::max (0.0, (double) delayMs * hostSampleRate * 0.001);

    // Catches zero, negative and NaN delays; 10 ms at 48 kHz gives 480 samples and goes on.
    if (! (samples > 0.0))
        return 0;

    // A delay past what a counter can reach simply never ends.
    if (samples >= 1.8e19)
        return UINT64_MAX;

    // Truncates toward zero: 1.5 ms at 44.1 kHz is 66.15 samples, so 66.
    return (std::uint64_t) samples;
}

void SineRotation::start (double phase, double newIncrement) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    // Any phase, negative ones included, starts at the same point of the cycle; -0.25 becomes
    // 0.75.
    phase -= std::floor (phase);
    sine = std::sin (twoPi * phase);
    cosine = std::cos (twoPi * phase);

    // The step rotations cost four transcendental calls, so they are only recomputed when the
    // increment changes; increment starts at -1, so the first start always computes them.
    if (newIncrement != increment)
    {
        increment = newIncrement;
        stepSine = std::sin (twoPi * increment);
        stepCosine = std::cos (twoPi * increment);
        fourStepSine = std::sin (twoPi * 4.0 * increment);
        fourStepCosine = std::cos (twoPi * 4.0 * increment);
    }
}

void SineRotation::values (float* out, int count) const noexcept
{
    constexpr int turns = 4;
    double s[turns], c[turns];
    s[0] = sine;
    c[0] = cosine;
    // Seeds lanes 1..3 one, two and three steps ahead, so lane k yields samples k, k + 4, k + 8
    // and so on.
    for (int k = 1; k < turns; ++k)
    {
        s[k] = s[k - 1] * stepCosine + c[k - 1] * stepSine;
        c[k] = c[k - 1] * stepCosine - s[k - 1] * stepSine;
    }

    int i = 0;
    // Works on local copies of the lanes, so the rotation's own state is left unchanged.
    for (; i + turns <= count; i += turns)
        for (int k = 0; k < turns; ++k)
        {
            out[i + k] = (float) s[k];
            const double next = s[k] * fourStepCosine + c[k] * fourStepSine;
            c[k] = c[k] * fourStepCosine - s[k] * fourStepSine;
            s[k] = next;
        }

    // The last count mod 4 samples come from the lanes as they stand: count 10 writes 8 in the
    // loop and 2 here.
    for (int k = 0; i + k < count; ++k)
        out[i + k] = (float) s[k];
}

namespace
{
/** pitchFactor of each of count cents, in vector registers, with fused multiply-adds where the
    processor has them (they round the series a little closer still). */
VDR_WIDE_CLONES void lfoPitchFactorsOf (const float* cents, int count, double* factors) noexcept
{
    for (int i = 0; i < count; ++i)
        factors[i] = pitchFactor (cents[i]);
}
} // namespace

VDR_WIDE_EXACT_CLONES void modulationFactors (const float* values, int count, float depthCents, int quantizationCents,
                                              float depthAmplitude, double* pitchFactors, float* amplitudeFactors) noexcept
{
    // Separate loops without branches inside, so that each runs in vector registers.
    alignas (32) float cents[64];
    // Chunks of 64 keep the cents within the stack buffer: count 100 runs as 64, then 36.
    for (int from = 0; from < count; from += 64)
    {
        const int n = std::min (64, count - from);
        const float* const v = values + from;

        if (quantizationCents > 0)
            for (int i = 0; i < n; ++i)
                cents[i] = pitchCents (depthCents, v[i], quantizationCents);
        else
        {
            // Without quantisation pitchCents is just the clamped depth times the value, so the
            // clamp is hoisted out of the loop.
            const float depth = std::clamp (depthCents, 0.0f, 2400.0f);
            for (int i = 0; i < n; ++i)
                cents[i] = depth * v[i];
        }

        double* const pitch = pitchFactors + from;
        if (quantizationCents > 0)
        {
            // Quantised cents hold their steps for many samples.
            float lastCents = 0.0f;
            // Starting from 0 cents and factor 1 gives exactly 1 for zero cents, and pitchFactor
            // runs only when the quantised cents change.
            double lastFactor = 1.0;
            for (int i = 0; i < n; ++i)
            {
                if (cents[i] != lastCents)
                {
                    lastCents = cents[i];
                    lastFactor = pitchFactor (cents[i]);
                }
                pitch[i] = lastFactor;
            }
        }
        else
        {
            lfoPitchFactorsOf (cents, n, pitch);
        }

        float* const amplitude = amplitudeFactors + from;
        for (int i = 0; i < n; ++i)
            amplitude[i] = amplitudeFactor (depthAmplitude, v[i]);
    }
}
} // namespace vdr::lfo
