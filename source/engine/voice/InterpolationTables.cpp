#include "engine/voice/InterpolationTables.h"

#include <cmath>
#include <vector>

namespace vdr::interp
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double sinc (double u)
{
    return std::abs (u) < 1.0e-12 ? 1.0 : std::sin (pi * u) / (pi * u);
}
} // namespace

bool definingWeights (int key, double f, double cutoff, double* w) noexcept
{
    const bool blackman = key == PhaseWeightTable::blackmanKey;
    const int taps = blackman ? 16 : key;
    const int centre = blackman ? 7 : (taps - 1) / 2;
    double sum = 0.0;

    for (int k = 0; k < taps; ++k)
    {
        const double d = f + centre - k;
        double window;
        if (blackman)
            window = 0.42 - 0.5 * std::cos (2.0 * pi * k / 15.0) + 0.08 * std::cos (4.0 * pi * k / 15.0);
        else
        {
            const double u = d / (taps / 2.0);
            window = std::abs (u) < 1.0e-12 ? 1.0 : (std::abs (u) < 1.0 ? sinc (u) : 0.0);
        }
        w[k] = sinc (d * cutoff) * cutoff * window;
        sum += w[k];
    }

    if (! (std::abs (sum) > 1.0e-12))
        return false;

    for (int k = 0; k < taps; ++k)
        w[k] /= sum;
    return true;
}

void PhaseWeightTable::fitInterval (const std::array<const double*, 4>& points, int taps, int stride, float* rows) noexcept
{
    for (int k = 0; k < stride; ++k)
    {
        if (k >= taps)
        {
            for (int n = 0; n < 4; ++n)
                rows[n * stride + k] = 0.0f;
            continue;
        }

        // The cubic through the weights at t = 0, 1/3, 2/3 and 1 of the interval.
        const double f0 = points[0][k], f1 = points[1][k], f2 = points[2][k], f3 = points[3][k];
        rows[k] = (float) f0;
        rows[stride + k] = (float) ((-11.0 * f0 + 18.0 * f1 - 9.0 * f2 + 2.0 * f3) / 2.0);
        rows[2 * stride + k] = (float) (9.0 * (2.0 * f0 - 5.0 * f1 + 4.0 * f2 - f3) / 2.0);
        rows[3 * stride + k] = (float) (9.0 * (-f0 + 3.0 * f1 - 3.0 * f2 + f3) / 2.0);
    }
}

PhaseWeightTable::PhaseWeightTable()
{
    std::size_t size = 0;
    for (int key = 2; key <= blackmanKey; ++key)
    {
        const int taps = key == blackmanKey ? 16 : key;
        tables[(std::size_t) key] = { size, strideFor (taps) };
        size += (std::size_t) (phases * 4 * tables[(std::size_t) key].stride);
    }
    data.assign (size, 0.0f);

    std::array<std::array<double, maxStride>, 4> f {};
    const std::array<const double*, 4> points { f[0].data(), f[1].data(), f[2].data(), f[3].data() };
    for (int key = 2; key <= blackmanKey; ++key)
    {
        const int taps = key == blackmanKey ? 16 : key;
        // With these cutoffs the weights sum to about 1 at every fraction, far from cancelling.
        const double cutoff = key == blackmanKey ? 0.94 : 1.0;
        for (int i = 0; i < phases; ++i)
        {
            for (int n = 0; n < 4; ++n)
                definingWeights (key, (i + n / 3.0) / phases, cutoff, f[(size_t) n].data());

            fitInterval (points, taps, stride (key), data.data() + tables[(std::size_t) key].offset + (std::size_t) (i * 4 * stride (key)));
        }
    }
}

const InterpolationTables& InterpolationTables::get() noexcept
{
    static const InterpolationTables tables;
    return tables;
}

InterpolationTables::InterpolationTables()
{
    for (int i = 0; i < halfEntries; ++i)
    {
        const double x = (double) i / resolution;
        shapes[(size_t) i] = { i == 0 ? 1.0 : std::sin (pi * x) / (pi * x), std::cos (pi * x) };
    }

    // Exact at a half turn, so that whole-tap angles of whole and half turns come out exact.
    shapes[(size_t) resolution / 2].cosine = 0.0;

    for (int taps = 2; taps < (int) windows.size(); ++taps)
    {
        auto& w = windows[(size_t) taps];
        for (int m = 0; m < tapTableSize; ++m)
        {
            const int j = tapReach - m;
            w.cosines[(size_t) m] = std::cos (2.0 * pi * j / taps);
            w.sines[(size_t) m] = std::sin (2.0 * pi * j / taps);
        }
        w.offsetScale = 2.0 / taps;
        w.weightScale = taps / (2.0 * pi * pi);
        w.halfTaps = taps / 2.0;
    }

    for (int m = 0; m < tapTableSize; ++m)
        wholeDistances[(size_t) m] = (double) (tapReach - m);

    for (int i = 0; i < 16; ++i)
        blackman[(size_t) i] = 0.42 - 0.5 * std::cos (2.0 * pi * i / 15.0) + 0.08 * std::cos (4.0 * pi * i / 15.0);
}
} // namespace vdr::interp
