#include "engine/voice/Interpolation.h"

#include "engine/bank/DecodedSample.h"
#include "engine/voice/WideClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vdr::interp
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Four doubles in one vector, in the compilers' generic vector notation: the tap loops below run
// four taps at a time (one AVX register where the processor has it, else two SSE2 or NEON ones).
// Every helper is always inlined into the band-limited reads, which are built for both (see
// VDR_WIDE_CLONES below), so the vectors never cross a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = double __attribute__ ((vector_size (32)));

[[gnu::always_inline]] inline Lanes load (const double* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline void store (double* p, Lanes v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// Four consecutive sample frames as doubles.
[[gnu::always_inline]] inline Lanes widen (const float* p) noexcept
{
    using Floats = float __attribute__ ((vector_size (16)));
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return __builtin_convertvector (v, Lanes);
}

[[gnu::always_inline]] inline double sumOf (Lanes v) noexcept
{
    return (v[0] + v[2]) + (v[1] + v[3]);
}

// The weights of a read, four taps at a time. Tap t lies at distance d = r + distance[t];
// weightAt gives the weights of four taps from d and the table entries at t. The centre tap, whose
// distance may be zero, takes centreWeight instead; the taps past the count up to a whole group
// take 0.
template <typename WeightAt>
[[gnu::always_inline]] inline void fillWeights (double* w, const double* distance, double r, int centre, double centreWeight,
                                                int count, WeightAt&& weightAt) noexcept
{
    // The lanes are chosen by comparing tap numbers held as doubles, which stays in the registers.
    const Lanes offset = Lanes {} + r;
    const Lanes centreWeights = Lanes {} + centreWeight;
    const Lanes centres = Lanes {} + (double) centre;
    const Lanes ends = Lanes {} + (double) count;
    Lanes taps = { 0.0, 1.0, 2.0, 3.0 };
    for (int t = 0; t < count; t += 4, taps += 4.0)
    {
        const Lanes four = weightAt (offset + load (distance + t), t);
        store (w + t, taps == centres ? centreWeights : (taps >= ends ? Lanes {} : four));
    }
}

// Sums of w, w x a and w x b over the taps (a whole number of groups of four; the weights past
// the count are 0).
struct TapSums
{
    double weights = 0.0, first = 0.0, second = 0.0;
};

template <bool both>
[[gnu::always_inline]] inline TapSums weightedSums (const double* w, const float* a, const float* b, int count) noexcept
{
    Lanes ws {}, as {}, bs {};
    for (int t = 0; t < count; t += 4)
    {
        const Lanes x = load (w + t);
        ws += x;
        as += x * widen (a + t);
        if constexpr (both)
            bs += x * widen (b + t);
    }

    return { sumOf (ws), sumOf (as), sumOf (bs) };
}
#pragma GCC diagnostic pop
} // namespace

//==============================================================================

// The helpers are always inlined into the clones, so their calling convention never matters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
using Octet = float __attribute__ ((vector_size (32)));

[[gnu::always_inline]] inline Octet loadOctet (const float* p) noexcept
{
    Octet v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline float sumOctet (Octet v) noexcept
{
    return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
}
} // namespace

VDR_WIDE_CLONES void simd::evaluateWide (const float* c, int stride, float t, float* weights) noexcept
{
    const Octet x = Octet {} + t;
    for (int g = 0; g < stride; g += 8)
    {
        const Octet w = loadOctet (c + g) + x * (loadOctet (c + stride + g) + x * (loadOctet (c + 2 * stride + g) + x * loadOctet (c + 3 * stride + g)));
        std::memcpy (weights + g, &w, sizeof (w));
    }
}

VDR_WIDE_CLONES void simd::sumWide (const float* w, const float* a, const float* b, int count, float& aOut, float& bOut) noexcept
{
    Octet sumA {}, sumB {};
    for (int g = 0; g < count; g += 8)
    {
        const Octet x = loadOctet (w + g);
        sumA += x * loadOctet (a + g);
        sumB += x * loadOctet (b + g);
    }
    aOut = sumOctet (sumA);
    bOut = sumOctet (sumB);
}
namespace
{
// The sums of four vectors of four, each added as simd::sumOf adds it: (v0 + v2) + (v1 + v3).
[[gnu::always_inline]] inline simd::Quad sumsOfFour (simd::Quad p0, simd::Quad p1, simd::Quad p2, simd::Quad p3) noexcept
{
    const simd::Quad r01 = __builtin_shufflevector (p0, p1, 0, 1, 4, 5) + __builtin_shufflevector (p0, p1, 2, 3, 6, 7);
    const simd::Quad r23 = __builtin_shufflevector (p2, p3, 0, 1, 4, 5) + __builtin_shufflevector (p2, p3, 2, 3, 6, 7);
    return __builtin_shufflevector (r01, r23, 0, 2, 4, 6) + __builtin_shufflevector (r01, r23, 1, 3, 5, 7);
}

// One read of a run, the stride known to the compiler: the products of the weights and the taps,
// folded to four lanes whose sum (as simd::sumOf adds them) is the read, as sumOctet adds them
// for the longer reads.
template <int stride, bool stereo>
struct RunReader
{
    using Vector = std::conditional_t<stride == 4, simd::Quad, Octet>;
    static constexpr int width = stride == 4 ? 4 : 8;

    const float* rows;
    const float* first;  // at the first tap of a read at frame 0
    const float* second;

    [[gnu::always_inline]] static Vector load (const float* p) noexcept
    {
        Vector v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    [[gnu::always_inline]] static simd::Quad fold (Vector v) noexcept
    {
        if constexpr (width == 4)
            return v;
        else
            return __builtin_shufflevector (v, v, 0, 1, 2, 3) + __builtin_shufflevector (v, v, 4, 5, 6, 7);
    }

    [[gnu::always_inline]] void products (double pos, simd::Quad& a, simd::Quad& b) const noexcept
    {
        // pos x phases is exact, and its whole part holds the frame (above) and the interval
        // (below): the same frame, interval and offset as prepareTabled's, with one conversion.
        const double scaled = pos * PhaseWeightTable::phases;
        const auto whole = (std::int64_t) scaled;
        const auto index = whole / PhaseWeightTable::phases;
        const auto interval = whole % PhaseWeightTable::phases;
        const Vector t = Vector {} + (float) (scaled - (double) whole);
        const float* c = rows + interval * 4 * stride;
        const float* x = first + index;
        const float* y = second + (stereo ? index : 0);

        Vector sumA {}, sumB {};
        for (int o = 0; o < stride; o += width)
        {
            const Vector w = load (c + o) + t * (load (c + stride + o) + t * (load (c + 2 * stride + o) + t * load (c + 3 * stride + o)));
            sumA += w * load (x + o);
            if constexpr (stereo)
                sumB += w * load (y + o);
        }

        a = fold (sumA);
        b = fold (sumB);
    }
};

// Reads at the positions positionAt (0), positionAt (1), ... while more (i) holds, at most count;
// the reads known to come (sure of them) four at a time, their sums added side by side.
template <int stride, bool stereo, typename PositionAt, typename More>
[[gnu::always_inline]] inline int readTabled (const TabledRun& run, int sure, int count, float* a, float* b,
                                              PositionAt&& positionAt, More&& more) noexcept
{
    const RunReader<stride, stereo> reader { run.rows, run.first - run.half, stereo ? run.second - run.half : nullptr };
    int i = 0;
    for (; i + 4 <= sure; i += 4)
    {
        simd::Quad a0, a1, a2, a3, b0, b1, b2, b3;
        reader.products (positionAt (i), a0, b0);
        reader.products (positionAt (i + 1), a1, b1);
        reader.products (positionAt (i + 2), a2, b2);
        reader.products (positionAt (i + 3), a3, b3);

        const simd::Quad sumsA = sumsOfFour (a0, a1, a2, a3);
        std::memcpy (a + i, &sumsA, sizeof (sumsA));
        const simd::Quad sumsB = stereo ? sumsOfFour (b0, b1, b2, b3) : sumsA;
        std::memcpy (b + i, &sumsB, sizeof (sumsB));
    }

    for (; i < count && more (i); ++i)
    {
        simd::Quad pa, pb;
        reader.products (positionAt (i), pa, pb);
        a[i] = simd::sumOf (pa);
        b[i] = stereo ? simd::sumOf (pb) : a[i];
    }
    return i;
}

template <bool stereo, typename... Args>
[[gnu::always_inline]] inline int readTabledOf (const TabledRun& run, Args&&... args) noexcept
{
    switch (run.stride)
    {
        case 4: return readTabled<4, stereo> (run, std::forward<Args> (args)...);
        case 8: return readTabled<8, stereo> (run, std::forward<Args> (args)...);
        case 16: return readTabled<16, stereo> (run, std::forward<Args> (args)...);
        case 24: return readTabled<24, stereo> (run, std::forward<Args> (args)...);
        case 32: return readTabled<32, stereo> (run, std::forward<Args> (args)...);
        case 40: return readTabled<40, stereo> (run, std::forward<Args> (args)...);
        default: return 0;
    }
}
} // namespace

VDR_WIDE_CLONES int readTabledRun (const TabledRun& run, double& position, double step, double limit, int count, float* a,
                                   float* b) noexcept
{
    // The reads that lie short of the limit by a whole step at least are sure to come. The
    // position moves by repeated addition, as read by read.
    const double room = (limit - position) / step - 1.0;
    const int sure = room > 0.0 ? (room < (double) count ? (int) room : count) : 0;
    double pos = position;
    auto positionAt = [&] (int) noexcept
    {
        const double at = pos;
        pos += step;
        return at;
    };
    auto more = [&] (int) noexcept { return pos < limit; };

    const int done = run.second != nullptr ? readTabledOf<true> (run, sure, count, a, b, positionAt, more)
                                           : readTabledOf<false> (run, sure, count, a, b, positionAt, more);
    position = pos;
    return done;
}

VDR_WIDE_CLONES void readTabledAt (const TabledRun& run, const double* positions, int count, float* a, float* b) noexcept
{
    auto positionAt = [positions] (int i) noexcept { return positions[i]; };
    auto more = [] (int) noexcept { return true; };
    if (run.second != nullptr)
        readTabledOf<true> (run, count, count, a, b, positionAt, more);
    else
        readTabledOf<false> (run, count, count, a, b, positionAt, more);
}
#pragma GCC diagnostic pop

//==============================================================================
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

ChannelView channelFor (const DecodedSample& sample, int channel) noexcept
{
    const auto& pcm = sample.channels[sample.numChannels >= 2 && channel >= 1 ? 1 : 0];
    return { pcm.data(), (std::int64_t) pcm.size() };
}

float nearest (const DecodedSample& s, int channel, double position) noexcept
{
    return nearest (channelFor (s, channel), position);
}

float linear (const DecodedSample& s, int channel, double position) noexcept
{
    return linear (channelFor (s, channel), position);
}

float lanczosFir (const DecodedSample& s, int channel, double position, int order, double step) noexcept
{
    return lanczosFir (channelFor (s, channel), position, order, step);
}

float blackmanSinc16 (const DecodedSample& s, int channel, double position, double step) noexcept
{
    return blackmanSinc16 (channelFor (s, channel), position, step);
}

float sampleAt (const DecodedSample& s, int channel, double position, int mode, int order, double step) noexcept
{
    return sampleAt (channelFor (s, channel), position, mode, order, step);
}

//==============================================================================
InterpolationWeights::InterpolationWeights() noexcept
    : tables (InterpolationTables::get())
{
}

bool InterpolationWeights::weightsAt (Kind newKind, int firOrder, double f, double step, double* out) noexcept
{
    // A read well inside a long sample, at a fraction whose sum with the frame is exact.
    constexpr std::int64_t frame = 64;
    const bool blackman = newKind == Kind::blackman16;
    const int taps = blackman ? 16 : firTapsForOrder (firOrder);
    const int half = blackman ? 7 : (taps - 1) / 2;
    if (! (step > 1.0))
        return false;
    setPosition (newKind, firOrder, (double) frame + f, step, 4 * frame);

    // An odd read nearer its next frame leaves its first tap out (its window is 0 there).
    const auto shift = (int) (firstTap - (frame - half));
    double sum = 0.0;
    for (int t = 0; t < tapCount; ++t)
        sum += weights[(size_t) t];
    if (! (std::abs (sum) > 1.0e-12))
        return false;

    for (int k = 0; k < taps; ++k)
        out[k] = k >= shift && k - shift < tapCount ? weights[(size_t) (k - shift)] / sum : 0.0;
    return true;
}

VDR_WIDE_CLONES void InterpolationWeights::buildKernelAngles (double cutoff, int reach) noexcept
{
    // cos and sin of pi c j for j = 0, 1, 2, ... four at a time: the first four from those of
    // pi c, each next four the last turned by 4 pi c. A rebuild (under vibrato, every sample)
    // costs one table read and a few vector steps. The angles carry the table's error of 5e-9
    // times j at most, far below what the weights of the distant taps can show.
    constexpr int centre = InterpolationTables::tapReach;
    constexpr int front = KernelAngles::front;

    double c1 = 1.0, s1 = 0.0;
    {
        const bool beyondHalf = cutoff > 0.5; // pi c = pi + pi (c - 1)
        const auto shape = tables.sincCosPi (beyondHalf ? cutoff - 1.0 : cutoff);
        const double sign = beyondHalf ? -1.0 : 1.0;
        c1 = sign * shape.cosine;
        s1 = sign * pi * (beyondHalf ? cutoff - 1.0 : cutoff) * shape.sinc;
    }
    const double c2 = c1 * c1 - s1 * s1, s2 = 2.0 * s1 * c1;
    const double c3 = c2 * c1 - s2 * s1, s3 = s2 * c1 + c2 * s1;
    const Lanes c4 = Lanes {} + (c2 * c2 - s2 * s2), s4 = Lanes {} + 2.0 * s2 * c2;

    // Tap distances reach from -(reach + 3) (the last group's unused lanes) to reach.
    const int groups = (reach + 3) / 4 + 1;
    Lanes c { 1.0, c1, c2, c3 }, s { 0.0, s1, s2, s3 };
    double* cosines = kernel.cosines.data() + front;
    double* sines = kernel.sines.data() + front;
    for (int k = 0; k < groups; ++k)
    {
        // Entry centre + j holds distance -j; entry centre - j distance j.
        store (cosines + centre + 4 * k, c);
        store (sines + centre + 4 * k, -s);
        if (4 * k <= centre)
        {
            store (cosines + centre - 4 * k - 3, __builtin_shufflevector (c, c, 3, 2, 1, 0));
            store (sines + centre - 4 * k - 3, __builtin_shufflevector (s, s, 3, 2, 1, 0));
        }

        const Lanes turnedC = c * c4 - s * s4;
        s = s * c4 + c * s4;
        c = turnedC;
    }

    kernel.cutoff = cutoff;
    kernel.reach = reach;
}

// The weight lambdas and the sums below are inlined like the helpers above (to the end of the
// file: the compiler reports the inlined vectors at its end).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
VDR_WIDE_CLONES void InterpolationWeights::prepareSinc (int firOrder, double frac, double step) noexcept
{
    // Every tap's distance is r + j with j whole and |r| <= 1/2, r the offset from the nearest
    // frame, so the only distance that can be near zero is r itself: that tap, the centre, takes
    // its weight from the sinc shapes directly.
    const bool nearerNext = frac > 0.5;
    const double r = nearerNext ? frac - 1.0 : frac;
    const bool blackman = kind == Kind::blackman16;

    int taps = blackman ? 16 : firTapsForOrder (firOrder);
    int half = blackman ? 7 : (taps - 1) / 2;
    int centre = half + (nearerNext ? 1 : 0);
    const double cutoff = blackman ? 0.94 * std::min (1.0, 1.0 / std::max (step, 1.0)) : (step > 1.0 ? 0.94 / step : 1.0);

    // An odd windowed-sinc read nearer its next frame has its first tap beyond the window's
    // reach of half the tap count, where the window is 0: that tap is left out.
    const int windowTaps = taps;
    if (! blackman && (taps & 1) != 0 && nearerNext)
    {
        --taps;
        --half;
        --centre;
    }

    // The loops run over groups of four taps: the ones past the count get weight 0.
    const int groupedTaps = (taps + 3) & ~3;
    tapCount = taps;
    firstTap = index - half;
    inside = firstTap >= 0 && firstTap + groupedTaps <= frames;

    // Tap t lies at whole-tap distance j = centre - t, found at table entry mBase + t.
    const int mBase = InterpolationTables::tapReach - centre;
    const int reach = std::max (centre, taps - 1 - centre);
    if (kernel.cutoff != cutoff || kernel.reach < reach)
        buildKernelAngles (cutoff, reach);

    const double kernelOffset = cutoff * r;
    const auto kernelShape = tables.sincCosPi (kernelOffset);
    const Lanes kernelSinR = Lanes {} + pi * kernelOffset * kernelShape.sinc;
    const Lanes kernelCosR = Lanes {} + kernelShape.cosine;
    const double* distance = tables.distances() + mBase;
    const double* kernelCos = kernel.cosines.data() + KernelAngles::front + mBase;
    const double* kernelSin = kernel.sines.data() + KernelAngles::front + mBase;
    double* w = weights.data();

    if (blackman)
    {
        // c sinc (c d) x window = sin (pi c d) / (pi d) x window, the sine that of the sum of the
        // offset and a whole-tap distance.
        const double* window = tables.blackmanWindow();
        fillWeights (w, distance, r, centre, cutoff * kernelShape.sinc * window[centre], 16, [&] (Lanes d, int t) noexcept
        {
            return (kernelSinR * load (kernelCos + t) + kernelCosR * load (kernelSin + t)) * load (window + t) * ((1.0 / pi) / d);
        });
        return;
    }

    // c sinc (c d) x sinc (2 d / N) = sin (pi c d) sin (2 pi d / N) x N / (2 pi^2 d^2).
    const auto& window = tables.window (windowTaps);
    const double windowOffset = window.offsetScale * r;
    const auto windowShape = tables.sincCosPi (windowOffset);
    const Lanes windowSinR = Lanes {} + pi * windowOffset * windowShape.sinc;
    const Lanes windowCosR = Lanes {} + windowShape.cosine;
    const double* windowCos = window.cosines.data() + mBase;
    const double* windowSin = window.sines.data() + mBase;
    const double scale = window.weightScale;
    const double centreWeight = cutoff * kernelShape.sinc * windowShape.sinc;

    fillWeights (w, distance, r, centre, centreWeight, taps, [&] (Lanes d, int t) noexcept
    {
        const Lanes inverse = 1.0 / d;
        return (kernelSinR * load (kernelCos + t) + kernelCosR * load (kernelSin + t))
             * (windowSinR * load (windowCos + t) + windowCosR * load (windowSin + t)) * (scale * inverse * inverse);
    });
}

VDR_WIDE_CLONES void InterpolationWeights::readSinc (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept
{
    const float* a = first + (inside ? firstTap : 0);
    const float* b = second != nullptr ? second + (inside ? firstTap : 0) : a;

    // Near the ends of the sample the taps read the nearest end frame.
    std::array<float, tableSize> edgeA, edgeB;
    if (! inside)
    {
        for (int t = 0; t < ((tapCount + 3) & ~3); ++t)
        {
            const auto i = std::clamp<std::int64_t> (firstTap + t, 0, frames - 1);
            edgeA[(size_t) t] = first[i];
            edgeB[(size_t) t] = b[i];
        }
        a = edgeA.data();
        b = edgeB.data();
    }

    const auto sums = second != nullptr ? weightedSums<true> (weights.data(), a, b, tapCount)
                                        : weightedSums<false> (weights.data(), a, b, tapCount);

    // Weights that nearly cancel would blow up the normalised sum: read linearly instead.
    if (! (std::abs (sums.weights) > 1.0e-12))
    {
        firstOut = readLinear (first);
        secondOut = second != nullptr ? readLinear (second) : firstOut;
        return;
    }

    const double inverse = 1.0 / sums.weights;
    firstOut = (float) (sums.first * inverse);
    secondOut = second != nullptr ? (float) (sums.second * inverse) : firstOut;
}
} // namespace vdr::interp
