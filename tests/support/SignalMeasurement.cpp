/*
 * Generates test sines and measures the amplitude of one frequency in a signal by a least-squares
 * fit, with a decibel conversion for the result.
 */
#include "support/SignalMeasurement.h"

#include <array>
#include <cmath>

namespace vdr::test
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequencyHz, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // The phase is computed in double straight from the sample index for each sample, so no
        // phase error builds up over long buffers.
        const auto value = amplitude * static_cast<float> (std::sin (twoPi * frequencyHz * i / sampleRate));

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, value);
    }

    return buffer;
}

double sineAmplitude (const float* samples, int numSamples, double frequencyHz, double sampleRate)
{
    // Normal equations of the fit x[i] ~ a sin + b cos + c, solved by Cramer's rule.
    std::array<std::array<double, 3>, 3> m {};
    std::array<double, 3> v {};

    // Accumulates the Gram matrix m of the basis and the basis's products v with the samples.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = twoPi * frequencyHz * i / sampleRate;
        const std::array<double, 3> basis { std::sin (w), std::cos (w), 1.0 };

        for (size_t r = 0; r < 3; ++r)
        {
            v[r] += basis[r] * samples[i];

            for (size_t c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }

    const auto det3 = [] (const std::array<std::array<double, 3>, 3>& a)
    {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
             - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
             + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };

    const auto det = det3 (m);

    // A singular system yields 0; this happens with fewer than three samples, at 0 Hz (where the
    // cosine equals the constant) or at exactly half the sample rate (where the sine is all zero).
    if (std::abs (det) < 1e-300)
        return 0.0;

    std::array<double, 2> coefficients {};

    // Only the sine and cosine weights are solved, since the constant does not enter the
    // amplitude.
    for (size_t unknown = 0; unknown < 2; ++unknown)
    {
        auto replaced = m;

        for (size_t r = 0; r < 3; ++r)
            replaced[r][unknown] = v[r];

        coefficients[unknown] = det3 (replaced) / det;
    }

    // a sin + b cos is a sine of amplitude sqrt(a² + b²), so a = 0.3 and b = 0.4 give 0.5.
    return std::hypot (coefficients[0], coefficients[1]);
}

// A gain of 0.5 gives about -6.02 dB, and a gain of 0 gives negative infinity.
double toDecibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace vdr::test
