/*
 * Builds the two weighting biquads from their corner frequencies through the prewarp k = tan(pi f
 * / fs), so the same curve holds at any sample rate, and filters each sample through the shelf
 * first and the high-pass second. Each biquad keeps its own two-value state, so one instance
 * serves one channel.
 */
#include "LoudnessWeighting.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vdr::voicing
{
LoudnessWeighting::LoudnessWeighting (double sampleRate)
{
    // The shelf: corner, gain and quality of the meter's head model.
    {
        const double k = std::tan (juce::MathConstants<double>::pi * 1681.974450955533 / sampleRate);
        const double q = 0.7071752369554196;
        const double vh = std::pow (10.0, 3.999843853973347 / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0 };
        shelf.a = { 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    // The high-pass that discounts the lowest bass.
    {
        const double k = std::tan (juce::MathConstants<double>::pi * 38.13547087602444 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        highPass.b = { 1.0, -2.0, 1.0 };
        highPass.a = { 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
}

double LoudnessWeighting::Biquad::process (double x) noexcept
{
    // Transposed direct form II.
    const double y = b[0] * x + z1;
    // z1 and z2 carry the feedback terms into the next sample; both start at zero, so the first
    // outputs are the filter's response from rest.
    z1 = b[1] * x - a[0] * y + z2;
    z2 = b[2] * x - a[1] * y;
    return y;
}

double LoudnessWeighting::process (double x) noexcept
{
    return highPass.process (shelf.process (x));
}
} // namespace vdr::voicing
