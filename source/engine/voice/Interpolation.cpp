#include "engine/voice/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace vdr::interp
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double tinyArgument = 1.0e-12;

std::int64_t clampIndex (std::int64_t index, std::int64_t frames) noexcept
{
    return std::clamp<std::int64_t> (index, 0, frames - 1);
}
} // namespace

Kind kindForMode (int mode, int firOrder) noexcept
{
    switch (mode)
    {
        case 0:
        case 3:
            return Kind::nearest;
        case 2:
            return Kind::blackman16;
        case 4:
            return Kind::windowedSinc;
        default:
            return firOrder == 0 ? Kind::linear : Kind::windowedSinc;
    }
}

int firTapsForOrder (int firOrder) noexcept
{
    // Widened so that the largest order cannot overflow the + 1.
    return (int) std::clamp<std::int64_t> ((std::int64_t) firOrder + 1, 2, maxFirTaps);
}

int effectiveFirOrder (int mode, int firOrder) noexcept
{
    return mode == 4 ? 3 : firOrder;
}

float nearest (ChannelView channel, double position) noexcept
{
    if (channel.data == nullptr || channel.frames <= 0)
        return 0.0f;

    const auto index = (std::int64_t) clampPosition (position, channel.frames);
    return channel.data[index];
}

float linear (ChannelView channel, double position) noexcept
{
    if (channel.data == nullptr || channel.frames <= 0)
        return 0.0f;

    const double p = clampPosition (position, channel.frames);
    const auto index = (std::int64_t) p;
    const float a = channel.data[index];
    const float b = channel.data[std::min (index + 1, channel.frames - 1)];
    return a + (b - a) * (float) (p - (double) index);
}

float lanczosFir (ChannelView channel, double position, int order, double step) noexcept
{
    InterpolationWeights reader;
    reader.setPosition (Kind::windowedSinc, order, position, step, channel.data == nullptr ? 0 : channel.frames);
    return reader.read (channel.data);
}

float blackmanSinc16 (ChannelView channel, double position, double step) noexcept
{
    InterpolationWeights reader;
    reader.setPosition (Kind::blackman16, 0, position, step, channel.data == nullptr ? 0 : channel.frames);
    return reader.read (channel.data);
}

float sampleAt (ChannelView channel, double position, int mode, int order, double step) noexcept
{
    switch (kindForMode (mode, order))
    {
        case Kind::nearest: return nearest (channel, position);
        case Kind::linear: return linear (channel, position);
        case Kind::windowedSinc:
        case Kind::blackman16: break;
    }

    InterpolationWeights reader;
    reader.setPosition (kindForMode (mode, order), effectiveFirOrder (mode, order), position, step,
                        channel.data == nullptr ? 0 : channel.frames);
    return reader.read (channel.data);
}

//==============================================================================
InterpolationWeights::InterpolationWeights() noexcept
{
    // The window goes by tap number, so it never changes.
    for (int i = 0; i < 16; ++i)
        blackmanWindow[(size_t) i] = 0.42 - 0.5 * std::cos (2.0 * pi * i / 15.0) + 0.08 * std::cos (4.0 * pi * i / 15.0);
}

void InterpolationWeights::prepareAngleTable (AngleTable& table, double angle) noexcept
{
    if (table.key == angle)
        return;

    table.key = angle;
    auto* cosines = table.cosines.data() + tableReach;
    auto* sines = table.sines.data() + tableReach;

    if (angle == pi)
    {
        // Whole turns of pi: exact signs and zeros rather than sin(pi) rounding noise.
        for (int j = 0; j <= tableReach; ++j)
        {
            cosines[j] = cosines[-j] = (j % 2 == 0) ? 1.0 : -1.0;
            sines[j] = sines[-j] = 0.0;
        }
        return;
    }

    const double c1 = std::cos (angle);
    const double s1 = std::sin (angle);
    cosines[0] = 1.0;
    sines[0] = 0.0;

    for (int j = 1; j <= tableReach; ++j)
    {
        cosines[j] = cosines[j - 1] * c1 - sines[j - 1] * s1;
        sines[j] = sines[j - 1] * c1 + cosines[j - 1] * s1;
        cosines[-j] = cosines[j];
        sines[-j] = -sines[j];
    }
}

void InterpolationWeights::prepareSinc (int firOrder, double frac, double step) noexcept
{
    // Every tap's distance is r + j with j whole and |r| <= 0.5, so the only distance that can be
    // near zero is r itself, whose sine is taken directly and keeps its full relative precision.
    const bool nearerNext = frac > 0.5;
    const double r = nearerNext ? frac - 1.0 : frac;
    const int shift = nearerNext ? 1 : 0;

    if (kind == Kind::blackman16)
    {
        const double cutoff = 0.94 * std::min (1.0, 1.0 / std::max (step, 1.0));
        tapCount = 16;
        firstTap = index - 7;
        computeSincWeights (cutoff, 16, shift + 7, r, blackmanWindow.data(), 0.0);
    }
    else
    {
        const int taps = firTapsForOrder (firOrder);
        const int half = (taps - 1) / 2;
        const double cutoff = step > 1.0 ? 0.94 / step : 1.0;
        tapCount = taps;
        firstTap = index - half;
        computeSincWeights (cutoff, taps, shift + half, r, nullptr, taps / 2.0);
    }

    inside = firstTap >= 0 && firstTap + tapCount <= frames;
}

void InterpolationWeights::computeSincWeights (double cutoff, int taps, int firstDistance, double r,
                                               const double* tapWindow, double halfTaps) noexcept
{
    const double kernelAngle = pi * cutoff;
    prepareAngleTable (kernelAngles, kernelAngle);
    const double sinR = std::sin (kernelAngle * r);
    const double cosR = std::cos (kernelAngle * r);
    const auto* kernelCos = kernelAngles.cosines.data() + tableReach;
    const auto* kernelSin = kernelAngles.sines.data() + tableReach;

    double windowSinR = 0.0, windowCosR = 1.0, windowAngle = 0.0;
    const double* windowCos = nullptr;
    const double* windowSin = nullptr;

    if (tapWindow == nullptr)
    {
        windowAngle = pi / halfTaps;
        prepareAngleTable (windowAngles, windowAngle);
        windowSinR = std::sin (windowAngle * r);
        windowCosR = std::cos (windowAngle * r);
        windowCos = windowAngles.cosines.data() + tableReach;
        windowSin = windowAngles.sines.data() + tableReach;
    }

    double sum = 0.0;

    for (int t = 0; t < taps; ++t)
    {
        const int j = firstDistance - t;
        const double d = r + j;

        double kernel = cutoff;
        if (std::abs (d * cutoff) >= tinyArgument)
            kernel = (sinR * kernelCos[j] + cosR * kernelSin[j]) / (pi * d);

        double window;
        if (tapWindow != nullptr)
        {
            window = tapWindow[t];
        }
        else
        {
            const double u = d / halfTaps;
            if (std::abs (u) < tinyArgument)
                window = 1.0;
            else if (std::abs (u) < 1.0)
                window = (windowSinR * windowCos[j] + windowCosR * windowSin[j]) / (windowAngle * d);
            else
                window = 0.0;
        }

        const double w = kernel * window;
        weights[(size_t) t] = w;
        sum += w;
    }

    useLinearFallback = std::abs (sum) <= tinyArgument;
    inverseWeightSum = useLinearFallback ? 0.0 : 1.0 / sum;
}

float InterpolationWeights::readSinc (const float* channel) const noexcept
{
    double sum = 0.0;

    if (inside)
    {
        const float* taps = channel + firstTap;
        for (int t = 0; t < tapCount; ++t)
            sum += weights[(size_t) t] * (double) taps[t];
    }
    else
    {
        for (int t = 0; t < tapCount; ++t)
            sum += weights[(size_t) t] * (double) channel[clampIndex (firstTap + t, frames)];
    }

    return (float) (sum * inverseWeightSum);
}
} // namespace vdr::interp
