#include "PreviousInterpolation.h"

#include <algorithm>
#include <cmath>

// The weight sums and the reads run two taps to an SSE2 register where the target has one (every
// x86-64 does); elsewhere the same sums in the same order run one tap at a time.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define VDR_INTERPOLATION_SSE2 1
 #include <emmintrin.h>
#else
 #define VDR_INTERPOLATION_SSE2 0
#endif

namespace vdr::bench::previous
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double tinyArgument = 1.0e-12;

/** Replaces the values of each group of four by their reciprocals, with one division for a pair
    of products: with q = 1 / (a b), 1 / a = q b and 1 / b = q a, two lanes to a register. The
    values must be aligned to 16 bytes and far from overflow. */
void reciprocalsOfGroups (double* values, int groups) noexcept
{
    for (int g = 0; g < groups; ++g, values += 4)
    {
       #if VDR_INTERPOLATION_SSE2
        const __m128d v0 = _mm_load_pd (values), v1 = _mm_load_pd (values + 2);
        const __m128d q = _mm_div_pd (_mm_set1_pd (1.0), _mm_mul_pd (v0, v1));
        _mm_store_pd (values, _mm_mul_pd (q, v1));
        _mm_store_pd (values + 2, _mm_mul_pd (q, v0));
       #else
        for (int lane = 0; lane < 2; ++lane)
        {
            const double v0 = values[lane], v1 = values[lane + 2];
            const double q = 1.0 / (v0 * v1);
            values[lane] = q * v1;
            values[lane + 2] = q * v0;
        }
       #endif
    }
}

// The weight loops, apart so that their arrays are known not to overlap and the loops run two
// taps to a register without run-time overlap checks.
void windowedSincWeights (double* __restrict w, const double* __restrict kernelCos, const double* __restrict kernelSin,
                          const double* __restrict window, const double* __restrict inverse, double sinR, double cosR,
                          int count) noexcept
{
    constexpr double inversePi = 1.0 / pi;
    for (int t = 0; t < count; ++t)
        w[t] = (sinR * kernelCos[t] + cosR * kernelSin[t]) * window[t] * (inversePi * inverse[t]);
}

void lanczosWeights (double* __restrict w, const double* __restrict kernelCos, const double* __restrict kernelSin,
                     const double* __restrict windowCos, const double* __restrict windowSin, const double* __restrict inverse,
                     double sinR, double cosR, double windowSinR, double windowCosR, double inverseScale, int count) noexcept
{
    for (int t = 0; t < count; ++t)
        w[t] = (sinR * kernelCos[t] + cosR * kernelSin[t]) * (windowSinR * windowCos[t] + windowCosR * windowSin[t])
             * (inverse[t] * inverse[t] * inverseScale);
}

std::int64_t clampIndex (std::int64_t index, std::int64_t frames) noexcept
{
    return std::clamp<std::int64_t> (index, 0, frames - 1);
}
} // namespace

InterpolationWeights::InterpolationWeights() noexcept
{
    // The window goes by tap number, so it never changes.
    for (int i = 0; i < 16; ++i)
        blackmanWindow[(size_t) i] = 0.42 - 0.5 * std::cos (2.0 * pi * i / 15.0) + 0.08 * std::cos (4.0 * pi * i / 15.0);

    // Entries past the table's end only feed the unread padding of a tap group.
    wholeDistances.fill (1000.0);
    for (int m = 0; m < tableSize; ++m)
        wholeDistances[(size_t) m] = (double) (tableReach - m);
}

void InterpolationWeights::prepareAngleTable (AngleTable& table, double angle) noexcept
{
    if (table.key == angle)
        return;

    table.key = angle;
    // Entry m holds the angle's multiple j = tableReach - m.
    auto* cosines = table.cosines.data() + tableReach;
    auto* sines = table.sines.data() + tableReach;

    if (angle == pi)
    {
        // Whole turns of pi: exact signs and zeros rather than sin(pi) rounding noise.
        for (int j = 0; j <= tableReach; ++j)
        {
            cosines[-j] = cosines[j] = (j % 2 == 0) ? 1.0 : -1.0;
            sines[-j] = sines[j] = 0.0;
        }
        return;
    }

    const double c1 = std::cos (angle);
    const double s1 = std::sin (angle);
    double c = 1.0, s = 0.0;
    cosines[0] = 1.0;
    sines[0] = 0.0;

    for (int j = 1; j <= tableReach; ++j)
    {
        const double next = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next;
        cosines[-j] = cosines[j] = c;
        sines[-j] = s;  // +j lies towards the start of the table
        sines[j] = -s;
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
        computeSincWeights (cutoff, 16, shift + 7, r, step, blackmanWindow.data(), 0.0);
    }
    else
    {
        const int taps = firTapsForOrder (firOrder);
        const int half = (taps - 1) / 2;
        const double cutoff = step > 1.0 ? 0.94 / step : 1.0;
        tapCount = taps;
        firstTap = index - half;
        computeSincWeights (cutoff, taps, shift + half, r, step, nullptr, taps / 2.0);
    }

    inside = firstTap >= 0 && firstTap + tapCount <= frames;
}

InterpolationWeights::Rotation InterpolationWeights::rotationTo (double r, double step) const noexcept
{
    Rotation rotation;

    if (! tracking || step != lastStep || readsSinceAnchor >= anchorInterval || std::abs (r) < 1.0e-3)
        return rotation;

    const double delta = r - lastOffset;
    const double crossed = step - delta;

    if (! (std::abs (crossed) <= tableReach))
        return rotation;

    const auto whole = (double) (long) (crossed + (crossed >= 0.0 ? 0.5 : -0.5));

    rotation.residual = delta - (step - whole);

    // Anything beyond rounding means the position did not simply move by the step.
    if (! (std::abs (rotation.residual) < 1.0e-9))
        return rotation;

    rotation.wholeFrames = (int) whole;
    rotation.valid = true;
    return rotation;
}

void InterpolationWeights::updateOffsetSine (OffsetSine& target, const AngleTable& table, double angle, double r,
                                             double step, const Rotation& rotation) noexcept
{
    if (! rotation.valid || target.angle != angle)
    {
        target.angle = angle;
        target.stepKey = -1.0;
        target.sine = std::sin (angle * r);
        target.cosine = std::cos (angle * r);
        return;
    }

    if (target.stepKey != step)
    {
        target.stepKey = step;
        target.stepSine = std::sin (angle * step);
        target.stepCosine = std::cos (angle * step);
    }

    // Rotate by angle x (step - wholeFrames + residual): the step's rotation, the table's
    // rotation back by the whole frames, and a small-angle rotation by the residual.
    const auto m = (size_t) (tableReach - rotation.wholeFrames);
    const double wholeCos = table.cosines[m];
    const double wholeSin = table.sines[m];
    const double c1 = target.stepCosine * wholeCos + target.stepSine * wholeSin;
    const double s1 = target.stepSine * wholeCos - target.stepCosine * wholeSin;
    const double e = angle * rotation.residual;
    const double ce = 1.0 - 0.5 * e * e;
    const double c = c1 * ce - s1 * e;
    const double s = s1 * ce + c1 * e;

    const double sine = target.sine * c + target.cosine * s;
    target.cosine = target.cosine * c - target.sine * s;
    target.sine = sine;
}

void InterpolationWeights::computeSincWeights (double cutoff, int taps, int firstDistance, double r, double step,
                                               const double* tapWindow, double halfTaps) noexcept
{
    // Tap t lies at distance r + j with j = firstDistance - t, found at table entry mBase + t.
    const int mBase = tableReach - firstDistance;
    const double* distance = wholeDistances.data() + mBase;
    double* w = weights.data();

    const auto rotation = rotationTo (r, step);
    readsSinceAnchor = rotation.valid ? readsSinceAnchor + 1 : 0;
    tracking = true;
    lastOffset = r;
    lastStep = step;

    const double kernelAngle = pi * cutoff;
    prepareAngleTable (kernelAngles, kernelAngle);
    updateOffsetSine (kernelOffset, kernelAngles, kernelAngle, r, step, rotation);
    const double sinR = kernelOffset.sine;
    const double cosR = kernelOffset.cosine;
    const double* kernelCos = kernelAngles.cosines.data() + mBase;
    const double* kernelSin = kernelAngles.sines.data() + mBase;

    // sinc (d c) c = sin (pi c d) / (pi d). The loops below run two taps to a vector register.
    // The centre tap, whose distance may be zero, takes a stand-in distance of 1 and its weight is
    // set afterwards; entries past the last tap are computed and never read.
    const int padded = (taps + 1) & ~1;
    const int groups = (taps + 3) / 4;
    alignas (16) std::array<double, maxFirTaps + 3> inverse;
    for (int t = 0; t < groups * 4; ++t)
        inverse[(size_t) t] = r + distance[t];
    inverse[(size_t) firstDistance] = 1.0;
    reciprocalsOfGroups (inverse.data(), groups);

    const double* inv = inverse.data();
    double centreWindow;
    bool zeroFirst = false, zeroLast = false;

    if (tapWindow != nullptr)
    {
        windowedSincWeights (w, kernelCos, kernelSin, tapWindow, inv, sinR, cosR, padded);

        centreWindow = tapWindow[firstDistance];
    }
    else
    {
        // Lanczos window sinc (d / halfTaps) = sin (phi d) / (phi d) with phi = pi / halfTaps,
        // zero from |d| >= halfTaps on.
        const double windowAngle = pi / halfTaps;
        prepareAngleTable (windowAngles, windowAngle);
        updateOffsetSine (windowOffset, windowAngles, windowAngle, r, step, rotation);
        const double windowSinR = windowOffset.sine;
        const double windowCosR = windowOffset.cosine;
        const double* windowCos = windowAngles.cosines.data() + mBase;
        const double* windowSin = windowAngles.sines.data() + mBase;
        const double inverseScale = 1.0 / (pi * windowAngle);

        lanczosWeights (w, kernelCos, kernelSin, windowCos, windowSin, inv, sinR, cosR, windowSinR, windowCosR, inverseScale, padded);

        // Only the outermost taps can reach the window's edge.
        zeroFirst = ! (std::abs (r + distance[0]) < halfTaps);
        zeroLast = ! (std::abs (r + distance[taps - 1]) < halfTaps);

        const double u = r / halfTaps;
        centreWindow = std::abs (u) < tinyArgument ? 1.0 : windowSinR / (windowAngle * r);
    }

    const double centreKernel = std::abs (r * cutoff) < tinyArgument ? cutoff : sinR / (pi * r);
    const double centreWeight = centreKernel * centreWindow;

    // Four running sums, over the taps of each remainder modulo 4, of the weights as the loops
    // stored them; the centre and the window's edges are corrected in the sum and then in the
    // weights, so that no single store sits between the loops' stores and the sum's reads.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int t = 0;
   #if VDR_INTERPOLATION_SSE2
    {
        __m128d first = _mm_setzero_pd(), second = _mm_setzero_pd();
        for (; t + 4 <= taps; t += 4)
        {
            first = _mm_add_pd (first, _mm_load_pd (w + t));
            second = _mm_add_pd (second, _mm_load_pd (w + t + 2));
        }
        s0 = _mm_cvtsd_f64 (first);
        s1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (first, first));
        s2 = _mm_cvtsd_f64 (second);
        s3 = _mm_cvtsd_f64 (_mm_unpackhi_pd (second, second));
    }
   #else
    for (; t + 4 <= taps; t += 4)
    {
        s0 += w[t];
        s1 += w[t + 1];
        s2 += w[t + 2];
        s3 += w[t + 3];
    }
   #endif
    for (; t < taps; ++t)
        s0 += w[t];

    double sum = (s0 + s1) + (s2 + s3) - w[firstDistance] + centreWeight;
    w[firstDistance] = centreWeight;

    if (zeroFirst)
    {
        sum -= w[0];
        w[0] = 0.0;
    }

    if (zeroLast)
    {
        sum -= w[taps - 1];
        w[taps - 1] = 0.0;
    }

    useLinearFallback = std::abs (sum) <= tinyArgument;
    inverseWeightSum = useLinearFallback ? 0.0 : 1.0 / sum;
}

void InterpolationWeights::readSinc (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept
{
    const double* w = weights.data();
    double a0 = 0.0, a1 = 0.0, b0 = 0.0, b1 = 0.0;

    if (inside && second == nullptr)
    {
        // One channel: the same sums, taken once.
        const float* a = first + firstTap;
        int t = 0;
       #if VDR_INTERPOLATION_SSE2
        {
            __m128d sumA = _mm_setzero_pd();
            for (; t + 2 <= tapCount; t += 2)
            {
                const __m128d pairA = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a + t))));
                sumA = _mm_add_pd (sumA, _mm_mul_pd (_mm_load_pd (w + t), pairA));
            }
            a0 = _mm_cvtsd_f64 (sumA);
            a1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (sumA, sumA));
        }
       #else
        for (; t + 2 <= tapCount; t += 2)
        {
            a0 += w[t] * (double) a[t];
            a1 += w[t + 1] * (double) a[t + 1];
        }
       #endif
        if (t < tapCount)
            a0 += w[t] * (double) a[t];

        b0 = a0;
        b1 = a1;
    }
    else if (inside)
    {
        // Sums over the even and the odd taps of each channel.
        const float* a = first + firstTap;
        const float* b = second + firstTap;
        int t = 0;
       #if VDR_INTERPOLATION_SSE2
        {
            __m128d sumA = _mm_setzero_pd(), sumB = _mm_setzero_pd();
            for (; t + 2 <= tapCount; t += 2)
            {
                const __m128d weight = _mm_load_pd (w + t);
                const __m128d pairA = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a + t))));
                const __m128d pairB = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (b + t))));
                sumA = _mm_add_pd (sumA, _mm_mul_pd (weight, pairA));
                sumB = _mm_add_pd (sumB, _mm_mul_pd (weight, pairB));
            }
            a0 = _mm_cvtsd_f64 (sumA);
            a1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (sumA, sumA));
            b0 = _mm_cvtsd_f64 (sumB);
            b1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (sumB, sumB));
        }
       #else
        for (; t + 2 <= tapCount; t += 2)
        {
            a0 += w[t] * (double) a[t];
            a1 += w[t + 1] * (double) a[t + 1];
            b0 += w[t] * (double) b[t];
            b1 += w[t + 1] * (double) b[t + 1];
        }
       #endif
        if (t < tapCount)
        {
            a0 += w[t] * (double) a[t];
            b0 += w[t] * (double) b[t];
        }
    }
    else
    {
        const float* b = second != nullptr ? second : first;
        for (int t = 0; t < tapCount; ++t)
        {
            const auto i = clampIndex (firstTap + t, frames);
            a0 += w[t] * (double) first[i];
            b0 += w[t] * (double) b[i];
        }
    }

    firstOut = (float) ((a0 + a1) * inverseWeightSum);
    secondOut = (float) ((b0 + b1) * inverseWeightSum);
}
} // namespace vdr::bench::previous

#undef VDR_INTERPOLATION_SSE2
