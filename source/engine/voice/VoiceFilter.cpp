#include "engine/voice/VoiceFilter.h"

#include <algorithm>
#include <cmath>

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
    updateCutoff(); // the resonance's term stays as it was
}

void VoiceFilter::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    update();
}

namespace
{
constexpr double pi = 3.14159265358979323846;

/** tan of an angle in [0, pi/2], to about 1e-15 relative: sine and cosine series on [0, pi/4],
    and the cotangent of the complement above it. Written without branches, so that a loop over
    many angles runs in vector registers. */
inline double tangentInRange (double angle) noexcept
{
    const bool complement = angle > 0.25 * pi;
    const double x = complement ? 0.5 * pi - angle : angle;
    const double x2 = x * x;
    // Taylor series to x^15 and x^16: the first term left out is below 1e-16 on [0, pi/4].
    const double sine = x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0
                      + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0 + x2 * (-1.0 / 1307674368000.0))))))));
    const double cosine = 1.0 + x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0
                        + x2 * (-1.0 / 3628800.0 + x2 * (1.0 / 479001600.0 + x2 * (-1.0 / 87178291200.0
                        + x2 * (1.0 / 20922789888000.0))))))));
    return (complement ? cosine : sine) / (complement ? sine : cosine);
}

inline bool inSeriesRange (double angle) noexcept
{
    return angle >= 0.0 && angle < 0.5 * pi;
}

/** tan of any angle: the series inside [0, pi/2), the library outside it. The filter envelope
    moves the cutoff every sample, and the library's tangent dominated the cost of that. */
double tangent (double angle) noexcept
{
    return inSeriesRange (angle) ? tangentInRange (angle) : std::tan (angle);
}

/** h from g as the framework's filter evaluates it, in mixed float and double steps. */
inline float hFor (float g, float R2) noexcept
{
    return (float) (1.0 / (1.0 + R2 * g + g * g));
}
} // namespace

void VoiceFilter::coefficientsFor (const float* cutoffs, int count, float* gOut, float* hOut, float* gPlusR2Out) const noexcept
{
    const float r2 = R2;
    const double rate = sampleRate;
    for (int i = 0; i < count; ++i)
    {
        // Outside the series' range (a cutoff at or above half the rate) the value is replaced below.
        const float gi = (float) tangentInRange (std::clamp (pi * cutoffs[i] / rate, 0.0, 0.5 * pi));
        gOut[i] = gi;
        hOut[i] = hFor (gi, r2);
        gPlusR2Out[i] = gi + r2;
    }

    for (int i = 0; i < count; ++i)
    {
        if (const double angle = pi * cutoffs[i] / rate; ! inSeriesRange (angle))
        {
            const auto gi = (float) std::tan (angle);
            gOut[i] = gi;
            hOut[i] = hFor (gi, r2);
            gPlusR2Out[i] = gi + r2;
        }
    }
}

void VoiceFilter::update() noexcept
{
    // Mixed float and double steps exactly as the framework's filter takes them, so that both give
    // the same coefficients (the tangent to within a unit of the float it is rounded to).
    R2 = (float) (1.0 / resonance);
    updateCutoff();
}

void VoiceFilter::updateCutoff() noexcept
{
    g = (float) tangent (pi * cutoffFrequency / sampleRate);
    h = hFor (g, R2);
}
} // namespace vdr
