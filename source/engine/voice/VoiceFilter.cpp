#include "engine/voice/VoiceFilter.h"

#include "engine/voice/WideClones.h"
#include "engine/voice/WideOctet.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace vdr
{
void VoiceFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
    update();
}

void VoiceFilter::setCutoffFrequency (float newCutoffHz) noexcept
{
    cutoffFrequency = newCutoffHz;
    cutoffPending = true; // the resonance's term stays as it was
    heldFromRun = false;
}

void VoiceFilter::holdCutoff (float cutoffHz, const Coefficients& coefficients) noexcept
{
    // g + R2 is the sum coefficientsFor() takes too, so only g and h are kept.
    cutoffFrequency = cutoffHz;
    g = coefficients.g;
    h = coefficients.h;
    cutoffPending = false;
    heldFromRun = true;
}

void VoiceFilter::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    update();
}

namespace
{
// The single-precision series below runs on eight floats in one vector, in the compilers' generic
// vector notation; always inlined, so their calling convention never matters (to the end of the
// file: the compiler reports the inlined vectors at its end).
#pragma GCC diagnostic ignored "-Wpsabi"

/** tan of an angle in [0, pi/2), to about 1e-15 relative: sine and cosine series on [0, pi/4],
    and the cotangent of the complement above it. The filter envelope moves the cutoff every
    sample, and the library's tangent dominated the cost of that. */
double tangent (double angle) noexcept
{
    constexpr auto pi = juce::MathConstants<double>::pi;
    if (! (angle >= 0.0 && angle < 0.5 * pi))
        return std::tan (angle);

    const bool complement = angle > 0.25 * pi;
    const double x = complement ? 0.5 * pi - angle : angle;
    const double x2 = x * x;
    // Taylor series to x^15 and x^16: the first term left out is below 1e-16 on [0, pi/4].
    const double sine = x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0
                      + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0 + x2 * (-1.0 / 1307674368000.0))))))));
    const double cosine = 1.0 + x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0
                        + x2 * (-1.0 / 3628800.0 + x2 * (1.0 / 479001600.0 + x2 * (-1.0 / 87178291200.0
                        + x2 * (1.0 / 20922789888000.0))))))));
    return complement ? cosine / sine : sine / cosine;
}

/** h from g as the framework's filter evaluates it, in mixed float and double steps. */
inline float hFor (float g, float R2) noexcept
{
    return (float) (1.0 / (1.0 + R2 * g + g * g));
}

using wide::Octet;

/** tan (pi c / rate) for eight cutoffs c in (0, rate / 2), in single precision: sine and cosine
    series on [0, pi/4], the cotangent of the complement above it. The complement's angle comes
    from rate / 2 - c, which single precision holds to its last place, so that cutoffs near half
    the rate keep their accuracy. Within a few units in the last place of the float the double
    tangent rounds to. */
[[gnu::always_inline]] inline Octet tangentOfCutoffs (Octet cutoff, float halfRate, float radiansPerHertz) noexcept
{
    const auto complement = cutoff > 0.5f * halfRate;
    const Octet x = (complement ? halfRate - cutoff : cutoff) * radiansPerHertz;
    const Octet x2 = x * x;
    const Octet sine = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
    const Octet cosine = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f
                        + x2 * (-1.0f / 3628800.0f)))));
    return (complement ? cosine : sine) / (complement ? sine : cosine);
}
} // namespace

VDR_WIDE_CLONES void VoiceFilter::coefficientsFor (const float* cutoffs, int count, float* gOut, float* hOut,
                                                   float* gPlusR2Out) const noexcept
{
    const float r2 = R2;
    const auto halfRate = (float) (0.5 * sampleRate);
    const auto radiansPerHertz = (float) (juce::MathConstants<double>::pi / sampleRate);

    auto coefficientsOf = [&] (Octet c, Octet& g, Octet& h, Octet& gPlusR2) noexcept
    {
        g = tangentOfCutoffs (c, halfRate, radiansPerHertz);
        h = 1.0f / (1.0f + r2 * g + g * g);
        gPlusR2 = g + r2;
    };

    // Eight at a time; the last group padded.
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        Octet c, g, h, gPlusR2;
        std::memcpy (&c, cutoffs + i, sizeof (c));
        coefficientsOf (c, g, h, gPlusR2);
        std::memcpy (gOut + i, &g, sizeof (g));
        std::memcpy (hOut + i, &h, sizeof (h));
        std::memcpy (gPlusR2Out + i, &gPlusR2, sizeof (gPlusR2));
    }

    if (i < count)
    {
        Octet c = Octet {} + 1000.0f, g, h, gPlusR2;
        for (int k = 0; k < count - i; ++k)
            c[k] = cutoffs[i + k];
        coefficientsOf (c, g, h, gPlusR2);
        for (int k = 0; k < count - i; ++k)
        {
            gOut[i + k] = g[k];
            hOut[i + k] = h[k];
            gPlusR2Out[i + k] = gPlusR2[k];
        }
    }

    // A cutoff outside (0, rate / 2) takes the full-precision path.
    for (int j = 0; j < count; ++j)
    {
        if (! (cutoffs[j] > 0.0f && cutoffs[j] < halfRate))
        {
            const auto gj = (float) tangent (juce::MathConstants<double>::pi * cutoffs[j] / sampleRate);
            gOut[j] = gj;
            hOut[j] = hFor (gj, r2);
            gPlusR2Out[j] = gj + r2;
        }
    }
}

void VoiceFilter::update() noexcept
{
    // Mixed float and double steps exactly as the framework's filter takes them, so that both give
    // the same coefficients (the tangent to within a unit of the float it is rounded to).
    R2 = (float) (1.0 / resonance);
    updateCutoff();
    heldFromRun = false;
}

void VoiceFilter::updateCutoff() const noexcept
{
    g = (float) tangent (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
    h = hFor (g, R2);
    cutoffPending = false;
}
} // namespace vdr
