/*
 * Designs the coefficients the converter stage uses: a 31-tap Blackman-windowed sinc that
 * band-limits the input before the low-rate clock samples it, and a cookbook low-pass biquad
 * normalised by a0.
 */
#include "engine/effects/DacFilterDesign.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vdr
{
std::array<float, antiAliasFirTaps> designAntiAliasFir (double ratio) noexcept
{
    const auto r = std::clamp (ratio, 0.0, 1.0);
    // The ratio is clamped to 0..1 first, so a ratio of 0.5 puts the cutoff at 0.235 cycles per
    // host sample.
    const auto cutoff = 0.47 * r;
    constexpr int centre = antiAliasFirTaps / 2;
    constexpr double windowSpan = antiAliasFirTaps - 1;
    constexpr auto pi = juce::MathConstants<double>::pi;

    std::array<float, antiAliasFirTaps> taps {};
    double sum = 0.0;

    for (int n = 0; n < antiAliasFirTaps; ++n)
    {
        const auto m = static_cast<double> (n - centre);
        // At the centre tap sin(2πcm)/(πm) has the limit 2c, so that value is used instead of
        // dividing by zero.
        const auto ideal = std::abs (m) < 1e-12 ? 2.0 * cutoff
                                                : std::sin (2.0 * pi * cutoff * m) / (pi * m);
        const auto window = 0.42 - 0.5 * std::cos (2.0 * pi * n / windowSpan)
                            + 0.08 * std::cos (4.0 * pi * n / windowSpan);
        taps[(size_t) n] = static_cast<float> (window * ideal);
        sum += taps[(size_t) n];
    }

    // Scaling by the sum gives unit gain at DC; at ratio 0 every tap is 0, so the scaling is
    // skipped and the taps stay 0.
    if (std::abs (sum) > 1e-12)
        for (auto& tap : taps)
            tap = static_cast<float> (tap / sum);

    return taps;
}

LowpassBiquadCoefficients designLowpassBiquad (double cutoffHz, double sampleRate, double q) noexcept
{
    const auto w = 2.0 * juce::MathConstants<double>::pi * cutoffHz / sampleRate;
    const auto cosW = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha;

    LowpassBiquadCoefficients c;
    c.b0 = static_cast<float> ((1.0 - cosW) / 2.0 / a0);
    c.b1 = static_cast<float> ((1.0 - cosW) / a0);
    c.b2 = c.b0;
    c.a1 = static_cast<float> (-2.0 * cosW / a0);
    c.a2 = static_cast<float> ((1.0 - alpha) / a0);
    return c;
}
} // namespace vdr
