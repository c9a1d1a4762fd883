/*
 * Builds the shared tables for band-limited reads. definingWeights gives the normalised weights of
 * one read, and windowOverDistance gives each tap's window over pi d. PhaseWeightTable stores, for
 * every key from 2 to blackmanKey, one cubic per fraction interval, fitted to four samples of
 * either set. InterpolationTables holds sinc and cosine shapes sampled at steps of 1 / resolution,
 * plus the sixteen Blackman window values.
 */
#include "engine/voice/InterpolationTables.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace vdr::interp
{
namespace
{
double sinc (double u)
{
    constexpr auto pi = juce::MathConstants<double>::pi;
    // Near u = 0 it returns the limit 1 rather than dividing 0 by 0.
    return std::abs (u) < 1.0e-12 ? 1.0 : std::sin (pi * u) / (pi * u);
}
} // namespace

namespace
{
// The taps of a read of one key: their count, the centre tap, and each tap's window.
struct KeyTaps
{
    explicit KeyTaps (int key) noexcept
        : blackman (key == PhaseWeightTable::blackmanKey), taps (tapsOfKey (key)), centre (directTap (key, false))
    {
    }

    // The window of tap k at distance d: the Blackman window's tap k, or sinc (2 d / taps), 0 from
    // |d| = taps / 2 on.
    double window (int k, double d) const noexcept
    {
        constexpr auto pi = juce::MathConstants<double>::pi;
        if (blackman)
            return 0.42 - 0.5 * std::cos (2.0 * pi * k / 15.0) + 0.08 * std::cos (4.0 * pi * k / 15.0);

        // For example, 8 taps at d = 2 gives u = 0.5; from d = 4 on, the window is 0.
        const double u = d / (taps / 2.0);
        return std::abs (u) < 1.0 ? sinc (u) : 0.0;
    }

    bool blackman;
    int taps, centre;
};
} // namespace

bool definingWeights (int key, double f, double cutoff, double* w) noexcept
{
    const KeyTaps read (key);
    double sum = 0.0;

    for (int k = 0; k < read.taps; ++k)
    {
        const double d = f + read.centre - k;
        // Scaling by the cutoff keeps the sum near 1 when the cutoff is below 1.
        w[k] = sinc (d * cutoff) * cutoff * read.window (k, d);
        sum += w[k];
    }

    // The negated test also rejects a NaN sum. On false, w keeps its unnormalised weights.
    if (! (std::abs (sum) > 1.0e-12))
        return false;

    for (int k = 0; k < read.taps; ++k)
        w[k] /= sum;
    return true;
}

void windowOverDistance (int key, double f, bool nearerNext, double* v) noexcept
{
    const KeyTaps read (key);
    const int direct = directTap (key, nearerNext);

    for (int k = 0; k < read.taps; ++k)
    {
        const double d = f + read.centre - k;
        // The direct tap would divide by a d at or near 0, so it stores 0 instead.
        v[k] = k == direct ? 0.0 : read.window (k, d) / (juce::MathConstants<double>::pi * d);
    }
}

void PhaseWeightTable::fitInterval (const std::array<const double*, 4>& points, int taps, int stride, float* rows) noexcept
{
    for (int k = 0; k < stride; ++k)
    {
        // Padding columns past the last tap get all-zero coefficients, so padded reads weigh those
        // frames 0.
        if (k >= taps)
        {
            for (int n = 0; n < 4; ++n)
                rows[n * stride + k] = 0.0f;
            continue;
        }

        // The cubic through the weights at t = 0, 1/3, 2/3 and 1 of the interval.
        const double f0 = points[0][k], f1 = points[1][k], f2 = points[2][k], f3 = points[3][k];
        rows[k] = (float) f0;
        // These are the coefficients of a + b t + c t² + d t³. Summed at t = 1 they give back f3.
        rows[stride + k] = (float) ((-11.0 * f0 + 18.0 * f1 - 9.0 * f2 + 2.0 * f3) / 2.0);
        rows[2 * stride + k] = (float) (9.0 * (2.0 * f0 - 5.0 * f1 + 4.0 * f2 - f3) / 2.0);
        rows[3 * stride + k] = (float) (9.0 * (-f0 + 3.0 * f1 - 3.0 * f2 + f3) / 2.0);
    }
}

PhaseWeightTable::PhaseWeightTable (Content content)
{
    std::size_t size = 0;
    // Keys sit back to back, each taking phases × 4 × stride floats from its offset.
    for (int key = 2; key <= blackmanKey; ++key)
    {
        tables[(std::size_t) key] = { size, strideFor (tapsOfKey (key)) };
        size += (std::size_t) (phases * 4 * tables[(std::size_t) key].stride);
    }
    data.assign (size, 0.0f);

    std::array<std::array<double, maxStride>, 4> f {};
    const std::array<const double*, 4> points { f[0].data(), f[1].data(), f[2].data(), f[3].data() };
    for (int key = 2; key <= blackmanKey; ++key)
    {
        const int taps = tapsOfKey (key);
        // With these cutoffs the weights sum to about 1 at every fraction, far from cancelling.
        const double cutoff = key == blackmanKey ? 0.94 : 1.0;
        for (int i = 0; i < phases; ++i)
        {
            for (int n = 0; n < 4; ++n)
            {
                // n = 3 lands on the start of interval i + 1, so neighbouring cubics meet at their
                // shared end.
                const double at = (i + n / 3.0) / phases;
                if (content == Content::weights)
                    definingWeights (key, at, cutoff, f[(size_t) n].data());
                else
                    windowOverDistance (key, at, i >= phases / 2, f[(size_t) n].data());
            }

            fitInterval (points, taps, stride (key), data.data() + tables[(std::size_t) key].offset + (std::size_t) (i * 4 * stride (key)));
        }
    }
}

const InterpolationTables& InterpolationTables::get() noexcept
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static const InterpolationTables tables;
    return tables;
}

InterpolationTables::InterpolationTables()
{
    constexpr auto pi = juce::MathConstants<double>::pi;
    for (int i = 0; i < halfEntries; ++i)
    {
        const double x = (double) i / resolution;
        shapes[(size_t) i] = { i == 0 ? 1.0 : std::sin (pi * x) / (pi * x), std::cos (pi * x) };
    }

    // Exact at a half turn, so that whole-tap angles of whole and half turns come out exact.
    shapes[(size_t) resolution / 2].cosine = 0.0;

    const KeyTaps blackmanTaps (PhaseWeightTable::blackmanKey);
    for (int i = 0; i < 16; ++i)
        blackman[(size_t) i] = blackmanTaps.window (i, 0.0);
}
} // namespace vdr::interp
