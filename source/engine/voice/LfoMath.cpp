#include "engine/voice/LfoMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vdr::lfo
{
std::uint64_t delaySamples (float delayMs, double hostSampleRate) noexcept
{
    const double samples = std::max (0.0, (double) delayMs * hostSampleRate * 0.001);

    if (! (samples > 0.0))
        return 0;

    // A delay past what a counter can reach simply never ends.
    if (samples >= 1.8e19)
        return UINT64_MAX;

    return (std::uint64_t) samples;
}

float shape (double phase, int waveform) noexcept
{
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

void SineRotation::start (double phase, double newIncrement) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    phase -= std::floor (phase);
    sine = std::sin (twoPi * phase);
    cosine = std::cos (twoPi * phase);

    if (newIncrement != increment)
    {
        increment = newIncrement;
        stepSine = std::sin (twoPi * increment);
        stepCosine = std::cos (twoPi * increment);
    }
}

float pitchCents (float depthCents, float value, int quantizationCents) noexcept
{
    float cents = std::clamp (depthCents, 0.0f, 2400.0f) * value;

    if (quantizationCents > 0)
    {
        const auto step = (float) quantizationCents;
        cents = std::round (cents / step) * step;
    }

    return cents;
}

float amplitudeFactor (float depth, float value) noexcept
{
    return std::max (0.0f, 1.0f + std::clamp (depth, 0.0f, 1.0f) * value);
}

double phaseIncrement (float rateHz, double hostSampleRate) noexcept
{
    return (double) std::clamp (rateHz, 0.01f, 30.0f) / hostSampleRate;
}
} // namespace vdr::lfo
