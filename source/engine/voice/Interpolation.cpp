#include "engine/voice/Interpolation.h"

#include "engine/bank/DecodedSample.h"
#include "engine/voice/WideClones.h"
#include "engine/voice/WideOctet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vdr::interp
{
namespace
{
// Four doubles in one vector, in the compilers' generic vector notation (one AVX register where the
// processor has it, else two SSE2 or NEON ones). Every helper is always inlined into the
// band-limited reads, which are built for both (see VDR_WIDE_CLONES below), so the vectors never
// cross a call.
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

#pragma GCC diagnostic pop
} // namespace

//==============================================================================

// The helpers are always inlined into the clones, so their calling convention never matters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
using wide::Octet;
using wide::loadOctet;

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
        // (below): the same frame, interval and offset as prepareTabled's, with one conversion
        // (positions are never negative here).
        const double scaled = pos * PhaseWeightTable::phases;
        const auto whole = (std::uint64_t) scaled;
        const auto index = whole / PhaseWeightTable::phases;
        const auto interval = whole % PhaseWeightTable::phases;
        const Vector t = Vector {} + (float) (scaled - (double) whole);
        const float* c = rows + interval * 4 * stride;
        const float* x = first + index;
        const float* y = second + (stereo ? index : 0);

        // Sixteen taps at a time for the longest reads, where the processor has the widest vectors.
        if constexpr (stride >= 32)
        {
            using Sixteen = float __attribute__ ((vector_size (64)));
            constexpr int sixteens = stride / 16 * 16;
            Sixteen wideA {}, wideB {};
            accumulate (c, x, y, 0, sixteens, Sixteen {} + t[0], wideA, wideB);

            Octet sumA = __builtin_shufflevector (wideA, wideA, 0, 1, 2, 3, 4, 5, 6, 7) + __builtin_shufflevector (wideA, wideA, 8, 9, 10, 11, 12, 13, 14, 15);
            Octet sumB = __builtin_shufflevector (wideB, wideB, 0, 1, 2, 3, 4, 5, 6, 7) + __builtin_shufflevector (wideB, wideB, 8, 9, 10, 11, 12, 13, 14, 15);
            accumulate (c, x, y, sixteens, stride, t, sumA, sumB);
            a = fold (sumA);
            b = fold (sumB);
        }
        else
        {
            Vector sumA {}, sumB {};
            accumulate (c, x, y, 0, stride, t, sumA, sumB);
            a = fold (sumA);
            b = fold (sumB);
        }
    }

    // Adds the products of the weights at offset t and the taps, from tap `from` up to `to`, as
    // many taps at a time as V holds.
    template <typename V>
    [[gnu::always_inline]] static void accumulate (const float* c, const float* x, const float* y, int from, int to, V t, V& sumA,
                                                   V& sumB) noexcept
    {
        for (int o = from; o < to; o += (int) (sizeof (V) / sizeof (float)))
        {
            // Copied into place rather than returned: a wide vector never crosses a call.
            V c0, c1, c2, c3, p;
            std::memcpy (&c0, c + o, sizeof (V));
            std::memcpy (&c1, c + stride + o, sizeof (V));
            std::memcpy (&c2, c + 2 * stride + o, sizeof (V));
            std::memcpy (&c3, c + 3 * stride + o, sizeof (V));
            std::memcpy (&p, x + o, sizeof (V));
            const V w = c0 + t * (c1 + t * (c2 + t * c3));
            sumA += w * p;
            if constexpr (stereo)
            {
                V q;
                std::memcpy (&q, y + o, sizeof (V));
                sumB += w * q;
            }
        }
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

VDR_WIDEST_CLONES int readTabledRun (const TabledRun& run, double& position, double step, double limit, int count, float* a,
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

VDR_WIDEST_CLONES void readTabledAt (const TabledRun& run, const double* positions, int count, float* a, float* b) noexcept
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
    const int taps = tapsOfKey (tableKey (newKind, firOrder));
    if (! (step > 1.0))
        return false;
    setPosition (newKind, firOrder, (double) frame + f, step, 4 * frame);

    double sum = 0.0;
    for (int t = 0; t < tapCount; ++t)
        sum += tabledWeights[(size_t) t];
    if (! (std::abs (sum) > 1.0e-12))
        return false;

    for (int k = 0; k < taps; ++k)
        out[k] = tabledWeights[(size_t) k] / sum;
    return true;
}

// The helpers below are inlined into the clones (to the end of the file: the compiler reports
// the inlined vectors at its end).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
// Sums of w, w x a and w x b over the taps of a read above step 1 (4 of them, or a whole number
// of eight; the weights past the read's taps are 0), in two sets, of the even and of the odd
// eights, so that the additions run side by side.
struct TapSums
{
    float weights = 0.0f, first = 0.0f, second = 0.0f;
};

template <bool both>
[[gnu::always_inline]] inline TapSums weightedSums (const float* w, const float* a, const float* b, int count) noexcept
{
    if (count == 4)
    {
        const simd::Quad x = simd::loadQuad (w);
        simd::Quad sb {};
        if constexpr (both)
            sb = x * simd::loadQuad (b);
        return { simd::sumOf (x), simd::sumOf (x * simd::loadQuad (a)), simd::sumOf (sb) };
    }

    Octet ws {}, as {}, bs {}, wo {}, ao {}, bo {};
    int t = 0;
    for (; t + 16 <= count; t += 16)
    {
        const Octet x = loadOctet (w + t), y = loadOctet (w + t + 8);
        ws += x;
        wo += y;
        as += x * loadOctet (a + t);
        ao += y * loadOctet (a + t + 8);
        if constexpr (both)
        {
            bs += x * loadOctet (b + t);
            bo += y * loadOctet (b + t + 8);
        }
    }

    if (t < count)
    {
        const Octet x = loadOctet (w + t);
        ws += x;
        as += x * loadOctet (a + t);
        if constexpr (both)
            bs += x * loadOctet (b + t);
    }

    return { sumOctet (ws + wo), sumOctet (as + ao), sumOctet (bs + bo) };
}

// A read's outputs from its sums, normalised by the sum of its weights; false where the weights
// nearly cancel, which would blow up the normalised sum (such a read falls back to linear).
[[gnu::always_inline]] inline bool normalised (const TapSums& sums, bool stereo, float& a, float& b) noexcept
{
    if (! (std::abs (sums.weights) > 1.0e-12f))
        return false;

    const float inverse = 1.0f / sums.weights;
    a = sums.first * inverse;
    b = stereo ? sums.second * inverse : a;
    return true;
}

// A band-limited read above step 1 at fraction f of a frame and cutoff c = 0.94 / step.
//
// Tap k of the table's row lies at distance d = r + j, j = direct - k whole and |r| <= 1/2 the
// offset from the nearest frame (the direct tap's). It weighs c sinc (c d) x window (d) =
// sin (pi c d) x window (d) / (pi d); the table holds window (d) / (pi d) for every tap but the
// direct one, whose distance may be zero: that one takes its weight from the sinc shapes directly.
//
// The sines start from the group of four taps that holds the centre tap (the direct tap, or the
// one before it when the next frame is nearer). Its first tap lies at j = direct - 4 start, 0..4
// (the angle pi c r + j theta with theta = pi c, whose sine and cosine follow from those of
// pi c r); each of its taps is that angle less 0, theta, 2 theta, 3 theta, and the next group's
// the same less 4 theta. From there, four taps on,
// sin (x - 4 theta) = 2 cos (4 theta) sin (x) - sin (x + 4 theta), and four taps back the same
// the other way. The group depends on the key alone, so that the loops always run the same way
// for a key (whichever frame is nearer, which no branch could foresee).
struct SincRead
{
    const float* rows;        // the interval's rows of windows over distance
    float t;                  // the offset within the interval
    int direct, start;        // the direct tap, the group the sines start from
    double sinA, cosA, sinB, cosB, c1, s1, c2, s2, c3, s3, c4;
    double directWeight;

    [[gnu::always_inline]] SincRead (const InterpolationTables& tables, int key, const float* keyRows, int stride, double frac,
                                     double step) noexcept
    {
        constexpr auto pi = juce::MathConstants<double>::pi;
        const double cutoff = 0.94 / step;
        const double at = frac * PhaseWeightTable::phases;
        const auto interval = (int) at;
        t = (float) (at - (double) interval);
        rows = keyRows + interval * 4 * stride;
        const bool nearerNext = interval >= PhaseWeightTable::phases / 2;
        const double r = nearerNext ? frac - 1.0 : frac;
        direct = directTap (key, nearerNext);
        start = directTap (key, false) / 4;

        {
            const bool beyondHalf = cutoff > 0.5; // pi c = pi + pi (c - 1)
            const auto shape = tables.sincCosPi (beyondHalf ? cutoff - 1.0 : cutoff);
            const double sign = beyondHalf ? -1.0 : 1.0;
            c1 = sign * shape.cosine;
            s1 = sign * pi * (beyondHalf ? cutoff - 1.0 : cutoff) * shape.sinc;
        }
        c2 = c1 * c1 - s1 * s1;
        s2 = 2.0 * s1 * c1;
        c3 = c2 * c1 - s2 * s1;
        s3 = s2 * c1 + c2 * s1;
        c4 = c2 * c2 - s2 * s2;
        const double s4 = 2.0 * s2 * c2;

        const auto offset = tables.sincCosPi (cutoff * r);
        const double sinR = pi * cutoff * r * offset.sinc, cosR = offset.cosine;
        const auto j = (std::size_t) (direct - 4 * start);
        const std::array<double, 5> wholeCosines { 1.0, c1, c2, c3, c4 }, wholeSines { 0.0, s1, s2, s3, s4 };
        const double cj = wholeCosines[j], sj = wholeSines[j];
        sinA = sinR * cj + cosR * sj;
        cosA = cosR * cj - sinR * sj;
        sinB = sinA * c4 - cosA * s4;
        cosB = cosA * c4 + sinA * s4;

        const double window = key == PhaseWeightTable::blackmanKey ? tables.blackmanWindow()[direct]
                                                                   : tables.sincCosPi (r * (2.0 / key)).sinc;
        directWeight = cutoff * offset.sinc * window;
    }

    // The weights of the row's taps (stride of them) into w. The sines are worked out in double
    // precision (the recurrence would carry a float's rounding out to the last tap), the rest in
    // single.
    [[gnu::always_inline]] void weights (int stride, float* w) const noexcept
    {
        const Lanes cosines { 1.0, c1, c2, c3 }, sines { 0.0, s1, s2, s3 };
        const Lanes twiceC4 = Lanes {} + 2.0 * c4;
        const int groups = stride / 4;
        // The taps padded to a whole row of the tables, and one group of four beyond (the sines
        // start from a pair of groups).
        alignas (32) std::array<double, PhaseWeightTable::maxStride + 4> sine;
        double* x = sine.data();

        const Lanes g0 = sinA * cosines - cosA * sines;
        const Lanes g1 = sinB * cosines - cosB * sines;
        store (x + 4 * start, g0);
        store (x + 4 * start + 4, g1);
        {
            Lanes before = g0, here = g1;
            for (int g = start + 2; g < groups; ++g)
            {
                const Lanes next = twiceC4 * here - before;
                store (x + 4 * g, next);
                before = here;
                here = next;
            }
        }
        {
            Lanes after = g1, here = g0;
            for (int g = start - 1; g >= 0; --g)
            {
                const Lanes next = twiceC4 * here - after;
                store (x + 4 * g, next);
                after = here;
                here = next;
            }
        }

        // Times the window over distance (zero for the padding), then the direct tap's own weight.
        const float* c0 = rows;
        const float* cA = rows + stride;
        const float* cB = rows + 2 * stride;
        const float* cC = rows + 3 * stride;
        auto quadOf = [x] (int from) noexcept { return __builtin_convertvector (load (x + from), simd::Quad); };
        if (stride == 4)
        {
            const simd::Quad u = simd::Quad {} + t;
            const simd::Quad v = simd::loadQuad (c0) + u * (simd::loadQuad (cA) + u * (simd::loadQuad (cB) + u * simd::loadQuad (cC)));
            const simd::Quad product = quadOf (0) * v;
            std::memcpy (w, &product, sizeof (product));
        }
        else
        {
            const Octet u = Octet {} + t;
            for (int o = 0; o < stride; o += 8)
            {
                const Octet v = loadOctet (c0 + o) + u * (loadOctet (cA + o) + u * (loadOctet (cB + o) + u * loadOctet (cC + o)));
                const Octet product = __builtin_shufflevector (quadOf (o), quadOf (o + 4), 0, 1, 2, 3, 4, 5, 6, 7) * v;
                std::memcpy (w + o, &product, sizeof (product));
            }
        }

        w[direct] = (float) directWeight;
    }
};
} // namespace

VDR_WIDE_CLONES void InterpolationWeights::prepareSinc (int firOrder, double frac, double step) noexcept
{
    const int key = tableKey (kind, firOrder);
    const auto& table = tables.windowsOverDistance();
    const int stride = table.stride (key);
    tapCount = stride;
    firstTap = index - directTap (key, false);
    inside = firstTap >= 0 && firstTap + stride <= frames;

    SincRead (tables, key, table.rows (key, 0), stride, frac, step).weights (stride, tabledWeights.data());
}

VDR_WIDE_CLONES void readSincAt (const SincRun& run, const double* positions, const double* steps, int count, float* a, float* b) noexcept
{
    const auto& tables = InterpolationTables::get();
    const auto& table = tables.windowsOverDistance();
    const int stride = table.stride (run.key);
    const float* rows = table.rows (run.key, 0);
    const int half = directTap (run.key, false);

    // Four reads at a time, so that their weights' long chains of dependent steps overlap.
    constexpr int room = PhaseWeightTable::maxStride;
    alignas (32) std::array<float, 4 * room> w;
    std::array<std::int64_t, 4> firstTaps {};
    for (int i = 0; i < count; i += 4)
    {
        const int n = std::min (4, count - i);
        for (int k = 0; k < n; ++k)
        {
            const double p = positions[i + k];
            const auto index = (std::int64_t) p;
            firstTaps[(size_t) k] = index - half;
            SincRead (tables, run.key, rows, stride, p - (double) index, steps[i + k]).weights (stride, w.data() + k * room);
        }

        for (int k = 0; k < n; ++k)
        {
            const float* x = w.data() + k * room;
            const float* from = run.first + firstTaps[(size_t) k];
            const auto sums = run.second != nullptr ? weightedSums<true> (x, from, run.second + firstTaps[(size_t) k], stride)
                                                    : weightedSums<false> (x, from, from, stride);
            const int at = i + k;
            if (! normalised (sums, run.second != nullptr, a[at], b[at]))
            {
                a[at] = linear (ChannelView { run.first, run.frames }, positions[at]);
                b[at] = run.second != nullptr ? linear (ChannelView { run.second, run.frames }, positions[at]) : a[at];
            }
        }
    }
}

VDR_WIDE_CLONES void InterpolationWeights::readSinc (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept
{
    const float* a = first + (inside ? firstTap : 0);
    const float* b = second != nullptr ? second + (inside ? firstTap : 0) : a;

    // Near the ends of the sample the taps read the nearest end frame.
    std::array<float, PhaseWeightTable::maxStride> edgeA, edgeB;
    if (! inside)
    {
        for (int t = 0; t < tapCount; ++t)
        {
            const auto i = std::clamp<std::int64_t> (firstTap + t, 0, frames - 1);
            edgeA[(size_t) t] = first[i];
            edgeB[(size_t) t] = b[i];
        }
        a = edgeA.data();
        b = edgeB.data();
    }

    const auto sums = second != nullptr ? weightedSums<true> (tabledWeights.data(), a, b, tapCount)
                                        : weightedSums<false> (tabledWeights.data(), a, b, tapCount);

    if (! normalised (sums, second != nullptr, firstOut, secondOut))
    {
        firstOut = readLinear (first);
        secondOut = second != nullptr ? readLinear (second) : firstOut;
    }
}
} // namespace vdr::interp
