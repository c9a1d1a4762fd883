#include "engine/voice/InterpolationTables.h"

#include <cmath>

namespace vdr::interp
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

const InterpolationTables& InterpolationTables::get() noexcept
{
    static const InterpolationTables tables;
    return tables;
}

InterpolationTables::InterpolationTables() noexcept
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
