#include "engine/effects/RealSpectrumTransform.h"

#include "engine/voice/WideClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
/** One stage's butterflies for one group: a += w b and b = a - w b, over h pairs. */
[[gnu::always_inline]] inline void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                  const float* __restrict wr, const float* __restrict wi, int h) noexcept
{
    for (int k = 0; k < h; ++k)
    {
        const auto tr = br[k] * wr[k] - bi[k] * wi[k];
        const auto ti = br[k] * wi[k] + bi[k] * wr[k];
        const auto xr = ar[k], xi = ai[k];
        br[k] = xr - tr;
        bi[k] = xi - ti;
        ar[k] = xr + tr;
        ai[k] = xi + ti;
    }
}
/** The complex transform of `half` values already in bit-reversed order, in place: all its
    stages in one function, so that the wider build runs every stage without a call between. */
VDR_WIDE_EXACT_CLONES
void butterflyStages (float* __restrict re, float* __restrict im, const float* wr, const float* wi, int half) noexcept
{
    // The first two stages together: their factors are 1 and -i, so they need no products.
    if (half >= 4)
    {
        for (int g = 0; g < half; g += 4)
        {
            const auto r0 = re[g] + re[g + 1], i0 = im[g] + im[g + 1];
            const auto r1 = re[g] - re[g + 1], i1 = im[g] - im[g + 1];
            const auto r2 = re[g + 2] + re[g + 3], i2 = im[g + 2] + im[g + 3];
            const auto r3 = re[g + 2] - re[g + 3], i3 = im[g + 2] - im[g + 3];
            re[g] = r0 + r2;
            im[g] = i0 + i2;
            re[g + 2] = r0 - r2;
            im[g + 2] = i0 - i2;
            // -i (r3 + i i3) = i3 - i r3
            re[g + 1] = r1 + i3;
            im[g + 1] = i1 - r3;
            re[g + 3] = r1 - i3;
            im[g + 3] = i1 + r3;
        }
    }

    for (int h = half >= 4 ? 4 : 1; h < half; h *= 2)
        for (int group = 0; group < half; group += 2 * h)
            butterflies (re + group, im + group, re + group + h, im + group + h, wr + h, wi + h, h);
}
/** Bins 1 .. half - 1 of the real signal's spectrum from the half-size transform z (see forward()). */
VDR_WIDE_EXACT_CLONES
void separateHalves (const float* __restrict zr, const float* __restrict zi, const float* __restrict wr, const float* __restrict wi,
                     float* __restrict real, float* __restrict imaginary, int half) noexcept
{
    for (int k = 1; k < half; ++k)
    {
        const auto mr = zr[half - k], mi = -zi[half - k];
        const auto er = 0.5f * (zr[k] + mr), ei = 0.5f * (zi[k] + mi);
        const auto orr = 0.5f * (zi[k] - mi), oi = -0.5f * (zr[k] - mr);
        real[k] = er + wr[k] * orr - wi[k] * oi;
        imaginary[k] = ei + wr[k] * oi + wi[k] * orr;
    }
}
/** Bins 1 .. half - 1 of the half-size transform z whose real signal has the given spectrum (see
    inverse()), in natural order. */
VDR_WIDE_EXACT_CLONES
void joinHalves (const float* __restrict real, const float* __restrict imaginary, const float* __restrict wr, const float* __restrict wi,
                 float* __restrict zr, float* __restrict zi, int half) noexcept
{
    for (int k = 1; k < half; ++k)
    {
        const auto mr = real[half - k], mi = -imaginary[half - k];
        const auto er = 0.5f * (real[k] + mr), ei = 0.5f * (imaginary[k] + mi);
        const auto dr = 0.5f * (real[k] - mr), di = 0.5f * (imaginary[k] - mi);
        // O = D / W^k = D conj W^k
        const auto orr = dr * wr[k] + di * wi[k], oi = di * wr[k] - dr * wi[k];
        zr[k] = er - oi;
        zi[k] = -(ei + orr);
    }
}
/** output = the conjugate of z, scaled, as real and imaginary parts in turn. */
VDR_WIDE_EXACT_CLONES
void interleaveConjugate (const float* __restrict zr, const float* __restrict zi, float scale, float* __restrict output, int half) noexcept
{
    for (int n = 0; n < half; ++n)
    {
        output[2 * n] = zr[n] * scale;
        output[2 * n + 1] = -zi[n] * scale;
    }
}
} // namespace

RealSpectrumTransform::RealSpectrumTransform (int order)
    : size (1 << std::max (order, 2)),
      half (size / 2),
      butterflyReal ((size_t) half),
      butterflyImaginary ((size_t) half),
      splitReal ((size_t) (half + 1)),
      splitImaginary ((size_t) (half + 1)),
      reversal ((size_t) half),
      workReal ((size_t) half),
      workImaginary ((size_t) half)
{
    for (int h = 1; h < half; h *= 2)
        for (int k = 0; k < h; ++k)
        {
            const auto angle = -juce::MathConstants<double>::twoPi * (double) k / (double) (2 * h);
            butterflyReal[(size_t) (h + k)] = (float) std::cos (angle);
            butterflyImaginary[(size_t) (h + k)] = (float) std::sin (angle);
        }

    for (int k = 0; k <= half; ++k)
    {
        const auto angle = -juce::MathConstants<double>::twoPi * (double) k / (double) size;
        splitReal[(size_t) k] = (float) std::cos (angle);
        splitImaginary[(size_t) k] = (float) std::sin (angle);
    }

    for (int i = 0, j = 0; i < half; ++i)
    {
        reversal[(size_t) i] = j;

        // j counts up in bit-reversed order.
        auto bit = half >> 1;

        for (; bit > 0 && (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j |= bit;
    }
}

void RealSpectrumTransform::transformHalf() noexcept
{
    butterflyStages (workReal.data(), workImaginary.data(), butterflyReal.data(), butterflyImaginary.data(), half);
}

void RealSpectrumTransform::forward (const float* input, float* real, float* imaginary) noexcept
{
    auto* __restrict zr = workReal.data();
    auto* __restrict zi = workImaginary.data();

    // Straight into bit-reversed order, which the butterflies start from.
    const auto* order = reversal.data();

    for (int n = 0; n < half; ++n)
    {
        zr[order[n]] = input[2 * n];
        zi[order[n]] = input[2 * n + 1];
    }

    transformHalf();

    // With Z the half-size transform: bin k = E + W^k O, where E = (Z[k] + conj Z[half - k]) / 2
    // is the even samples' spectrum and O = (Z[k] - conj Z[half - k]) / 2i the odd samples'.
    // Bins 0 and half both come from Z[0], where E and O are real.
    real[0] = zr[0] + zi[0];
    imaginary[0] = 0.0f;
    real[half] = zr[0] - zi[0];
    imaginary[half] = 0.0f;

    separateHalves (zr, zi, splitReal.data(), splitImaginary.data(), real, imaginary, half);
}

void RealSpectrumTransform::inverse (const float* real, const float* imaginary, float* output) noexcept
{
    // The steps of forward() backwards: E and O from the bin and its mirror, Z = E + i O; the
    // half-size inverse is the forward transform of the conjugate, conjugated and scaled.
    auto* __restrict zr = workReal.data();
    auto* __restrict zi = workImaginary.data();
    const auto* __restrict wr = splitReal.data();
    const auto* __restrict wi = splitImaginary.data();

    // Bin 0 and bin half are real: E = (X0 + Xhalf) / 2, O = (X0 - Xhalf) / 2. The rest is worked
    // out side by side in the output's room, then put into the bit-reversed order the butterflies
    // start from.
    auto* __restrict orderedReal = output;
    auto* __restrict orderedImaginary = output + half;
    orderedReal[0] = 0.5f * (real[0] + real[half]);
    orderedImaginary[0] = -0.5f * (real[0] - real[half]);
    joinHalves (real, imaginary, wr, wi, orderedReal, orderedImaginary, half);

    const auto* order = reversal.data();

    for (int k = 0; k < half; ++k)
    {
        zr[order[k]] = orderedReal[k];
        zi[order[k]] = orderedImaginary[k];
    }

    transformHalf();

    interleaveConjugate (zr, zi, 1.0f / (float) half, output, half);
}
} // namespace vdr
