/*
 * Measures a stereo recording in one pass over its samples. Each sample goes through a loudness
 * weighting for each channel and one for the mid sum, through a two-stage 2 kHz high-pass for each
 * channel, and into a Blackman-Harris weighted sum. The summed energies are turned into the
 * figures in dB at the end. Every filter is built inside measureSound, so calls share no state.
 */
#include "SoundFigures.h"

#include "LoudnessWeighting.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vdr::voicing
{
namespace
{
constexpr double brightnessCornerHz = 2000.0;

/** A cookbook high-pass biquad; two in a row with these qualities make a 4th-order Butterworth. */
class HighPass
{
public:
    HighPass (double hz, double q, double sampleRate)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q);
        const double c = std::cos (w);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 + c) / 2.0 / a0;
        b1 = -(1.0 + c) / a0;
        b2 = b0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
};

/** The four-term Blackman-Harris window: its side lobes lie 92 dB down, so even the lowest
    note's fundamental leaks nothing measurable into the mean. */
double blackmanHarris (int n, int length) noexcept
{
    const double x = 2.0 * juce::MathConstants<double>::pi * n / (length - 1);
    return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
}
} // namespace

double powerToDecibels (double power) noexcept
{
    // Powers at or below 1e-20, zero and negative values included, all map to the -200 dB floor.
    return power > 1.0e-20 ? 10.0 * std::log10 (power) : -200.0;
}

SoundFigures measureSound (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate)
{
    SoundFigures figures;
    numSamples = std::min (numSamples, buffer.getNumSamples());
    // With fewer than two samples the window's length - 1 would be zero, so such buffers return
    // the default figures.
    if (numSamples < 2 || buffer.getNumChannels() < 1)
        return figures;

    const float* left = buffer.getReadPointer (0);
    // A one-channel buffer reads channel 0 for both sides.
    const float* right = buffer.getReadPointer (std::min (1, buffer.getNumChannels() - 1));

    LoudnessWeighting weightLeft (sampleRate), weightRight (sampleRate), weightMono (sampleRate);
    HighPass highLeftA (brightnessCornerHz, 0.5411961, sampleRate), highLeftB (brightnessCornerHz, 1.3065630, sampleRate);
    HighPass highRightA (brightnessCornerHz, 0.5411961, sampleRate), highRightB (brightnessCornerHz, 1.3065630, sampleRate);

    double ll = 0.0, rr = 0.0, lr = 0.0, mono = 0.0, raw = 0.0, high = 0.0;
    double dcLeft = 0.0, dcRight = 0.0, windowSum = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double l = left[i], r = right[i];
        const double wl = weightLeft.process (l), wr = weightRight.process (r), wm = weightMono.process (0.5 * (l + r));
        ll += wl * wl;
        rr += wr * wr;
        lr += wl * wr;
        mono += wm * wm;

        raw += l * l + r * r;
        const double hl = highLeftB.process (highLeftA.process (l)), hr = highRightB.process (highRightA.process (r));
        high += hl * hl + hr * hr;

        const double w = blackmanHarris (i, numSamples);
        dcLeft += w * l;
        dcRight += w * r;
        windowSum += w;
    }

    const double n = numSamples;
    // The weighted powers of the two channels are added, not averaged, so the same signal on both
    // channels reads 3 dB above one channel alone.
    figures.levelDb = -0.691 + powerToDecibels ((ll + rr) / n);
    figures.correlation = ll > 0.0 && rr > 0.0 ? lr / std::sqrt (ll * rr) : 1.0;
    // For identical channels the mid power equals each side's, so the ratio is 1 and the loss is 0
    // dB. For uncorrelated channels of equal power the ratio is 2, about 3 dB. Opposite channels
    // cancel, and the 1e-30 floor then bounds the result.
    figures.monoLossDb = ll + rr > 0.0 ? powerToDecibels ((ll + rr) / std::max (2.0 * mono, 1.0e-30)) : 0.0;
    figures.highShareDb = raw > 0.0 ? powerToDecibels (high / raw) : -200.0;
    // Dividing by the window sum turns the weighted sums into weighted means, and the larger
    // offset of the two channels is kept.
    const double dc = std::max (std::abs (dcLeft), std::abs (dcRight)) / windowSum;
    figures.dcDb = powerToDecibels (dc * dc);
    return figures;
}
} // namespace vdr::voicing
