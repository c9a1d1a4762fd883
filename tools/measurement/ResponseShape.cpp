/*
 * Reduces one loudspeaker impulse response to three figures: the deepest valley of its smoothed
 * magnitude between 200 Hz and 5 kHz, and, counted from the loudest sample on, the late energy
 * share and the energy centre time. The dip comes from powerSpectrum, then sixthOctaveLevels, then
 * deepestValley; the two time figures come from one pass over the samples. The buffer overload
 * measures each channel this way and keeps the worst value of each figure.
 */
#include "ResponseShape.h"

#include "SoundFigures.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vdr::voicing
{
namespace
{
constexpr double lowestHz = 200.0, highestHz = 5000.0;
constexpr int pointsPerOctave = 48;

/** Power spectrum of the response, zero-padded to at least a quarter-hertz grid at 48 kHz. */
std::vector<double> powerSpectrum (const float* samples, int numSamples, double sampleRate, double& binHz)
{
    // The transform size is the next power of two at or above numSamples, never below 2^16, and
    // the rest is zero-padded. The data vector is twice that size, as the frequency-only transform
    // requires.
    int order = 16;
    while ((1 << order) < numSamples)
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((std::size_t) size * 2, 0.0f);
    std::copy (samples, samples + numSamples, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    binHz = sampleRate / size;
    std::vector<double> power ((std::size_t) size / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k)
        power[k] = (double) data[k] * data[k];
    return power;
}

/** Mean power over a sixth of an octave around each point of a log grid, in dB. */
std::vector<double> sixthOctaveLevels (const std::vector<double>& power, double binHz)
{
    std::vector<double> levels;
    // From 200 Hz to 5 kHz is log2 25 ≈ 4.64 octaves, so 48 points an octave give floor(222.9) + 1
    // = 223 points.
    const int points = (int) std::floor (pointsPerOctave * std::log2 (highestHz / lowestHz)) + 1;
    for (int p = 0; p < points; ++p)
    {
        const double hz = lowestHz * std::pow (2.0, (double) p / pointsPerOctave);
        // Each band spans a twelfth of an octave below and above its point, a sixth of an octave
        // in all, and is clamped to the last bin at the top.
        const auto first = (std::size_t) std::ceil (hz * std::pow (2.0, -1.0 / 12.0) / binHz);
        const auto last = std::min (power.size() - 1, (std::size_t) std::floor (hz * std::pow (2.0, 1.0 / 12.0) / binHz));
        double sum = 0.0;
        for (auto k = first; k <= last; ++k)
            sum += power[k];
        levels.push_back (powerToDecibels (sum / (double) std::max<std::size_t> (1, last + 1 - first)));
    }
    return levels;
}

// Prefix and suffix maxima that include the point itself give each point the highest level on
// either side, so no depth is negative. For example, the levels 0, -10, -3 give min(0, -3) + 10 =
// 7 dB at the middle point.
double deepestValley (const std::vector<double>& levels)
{
    const auto n = levels.size();
    std::vector<double> highestBefore (n), highestAfter (n);
    for (std::size_t i = 0; i < n; ++i)
        highestBefore[i] = i == 0 ? levels[i] : std::max (highestBefore[i - 1], levels[i]);
    for (std::size_t i = n; i-- > 0;)
        highestAfter[i] = i + 1 == n ? levels[i] : std::max (highestAfter[i + 1], levels[i]);

    double deepest = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        deepest = std::max (deepest, std::min (highestBefore[i], highestAfter[i]) - levels[i]);
    return deepest;
}
} // namespace

ResponseShape measureResponseShape (const float* samples, int numSamples, double sampleRate)
{
    ResponseShape shape;
    if (numSamples < 1)
        return shape;

    double binHz = 1.0;
    shape.deepestDipDb = deepestValley (sixthOctaveLevels (powerSpectrum (samples, numSamples, sampleRate, binHz), binHz));

    int direct = 0;
    // On a tie, the earliest sample of largest magnitude is kept, because only a strictly larger
    // one moves direct.
    for (int i = 0; i < numSamples; ++i)
        if (std::abs (samples[i]) > std::abs (samples[direct]))
            direct = i;

    // 5 ms at 48 kHz is 240 samples. Energy before the direct sound is left out of every sum.
    const auto lateFrom = direct + (int) std::round (0.005 * sampleRate);
    double total = 0.0, late = 0.0, moment = 0.0;
    for (int i = direct; i < numSamples; ++i)
    {
        const double e = (double) samples[i] * samples[i];
        total += e;
        moment += e * (i - direct);
        if (i >= lateFrom)
            late += e;
    }
    if (total > 0.0)
    {
        shape.lateShareDb = powerToDecibels (late / total);
        shape.centreTimeMs = 1000.0 * moment / total / sampleRate;
    }
    return shape;
}

ResponseShape measureResponseShape (const juce::AudioBuffer<float>& response, double sampleRate)
{
    ResponseShape worst;
    for (int c = 0; c < response.getNumChannels(); ++c)
    {
        const auto shape = measureResponseShape (response.getReadPointer (c), response.getNumSamples(), sampleRate);
        // Channel 0 seeds the result. A buffer with no channels returns the defaults.
        if (c == 0)
        {
            worst = shape;
            continue;
        }
        worst.deepestDipDb = std::max (worst.deepestDipDb, shape.deepestDipDb);
        worst.lateShareDb = std::min (worst.lateShareDb, shape.lateShareDb);
        worst.centreTimeMs = std::min (worst.centreTimeMs, shape.centreTimeMs);
    }
    return worst;
}
} // namespace vdr::voicing
