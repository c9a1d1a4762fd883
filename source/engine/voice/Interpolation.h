#pragma once

#include "engine/voice/InterpolationTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vdr
{
struct DecodedSample;
}

namespace vdr::interp
{
/** One channel of PCM as a plain pointer and its frame count. */
struct ChannelView
{
    const float* data = nullptr;
    std::int64_t frames = 0;
};

/** The reading rule behind an interpolation mode and FIR order. */
enum class Kind
{
    nearest,
    linear,
    windowedSinc,
    blackman16
};

/** Most taps a windowed-sinc read uses (order 32). */
inline constexpr int maxFirTaps = 33;

/** Maps an interpolation mode (0 nearest, 1 linear or FIR, 2 Blackman 16-tap, 3 nearest with the
    hold low-pass, 4 FIR order 3, anything else as 1) to its reading rule. */
Kind kindForMode (int mode, int firOrder) noexcept;

/** Tap count of a windowed-sinc read of the given order: clamp(order + 1, 2, 33). */
inline int firTapsForOrder (int firOrder) noexcept
{
    // Compared before adding, so that the largest order cannot overflow.
    return firOrder < 1 ? 2 : (firOrder >= maxFirTaps - 1 ? maxFirTaps : firOrder + 1);
}

/** The key of the tables (PhaseWeightTable) that a band-limited read of this kind and FIR order
    reads: its tap count, or PhaseWeightTable::blackmanKey. */
inline int tableKey (Kind kind, int firOrder) noexcept
{
    return kind == Kind::blackman16 ? PhaseWeightTable::blackmanKey : firTapsForOrder (firOrder);
}

/** FIR order that a mode actually reads with (mode 4 always uses order 3). */
int effectiveFirOrder (int mode, int firOrder) noexcept;

/** Position clamped to the channel's frames; positions that are not numbers read frame 0. */
inline double clampPosition (double position, std::int64_t frames) noexcept
{
    if (! (position > 0.0))
        return 0.0;

    const auto last = (double) (frames - 1);
    return position < last ? position : last;
}

// Single reads of one channel. Positions are clamped to the channel, taps outside it read the
// nearest end frame, an empty channel reads 0. Called on the audio thread; never allocate.
float nearest (ChannelView channel, double position) noexcept;
float linear (ChannelView channel, double position) noexcept;
float lanczosFir (ChannelView channel, double position, int order, double step) noexcept;
float blackmanSinc16 (ChannelView channel, double position, double step) noexcept;
float sampleAt (ChannelView channel, double position, int mode, int order, double step) noexcept;

/** The PCM an output channel reads: channel 0 of a mono sample for every output channel,
    channel min(ch, 1) of a stereo sample. */
ChannelView channelFor (const DecodedSample& sample, int channel) noexcept;

// The same reads on a channel of a decoded sample.
float nearest (const DecodedSample& sample, int channel, double position) noexcept;
float linear (const DecodedSample& sample, int channel, double position) noexcept;
float lanczosFir (const DecodedSample& sample, int channel, double position, int order, double step) noexcept;
float blackmanSinc16 (const DecodedSample& sample, int channel, double position, double step) noexcept;
float sampleAt (const DecodedSample& sample, int channel, double position, int mode, int order, double step) noexcept;

/** The weights of one read position, computed once so that every channel of a sample is read
    with the same weights.

    The band-limited weights come from tables made once for every voice (InterpolationTables).
    At steps of 1 and below the normalised weights depend on the fraction alone and are read from
    PhaseWeightTable (the common case). Above, each tap weighs sin (pi c d) times its window over
    pi d, the latter tabulated by fraction as well; the sines follow from those of the read's
    offset from its nearest frame and of the cutoff's whole-tap angle, four taps at a time, so a
    read takes no sine of its own and no division but its normalisation. Every read depends on its
    own kind, order, step and position alone.

    Called on the audio thread; never allocates, locks or throws. Construct readers before audio
    starts (the first construction builds the shared tables). */
class InterpolationWeights
{
public:
    InterpolationWeights() noexcept;

    /** Prepares the read at a position of a sample with the given frame count (0 reads silence). */
    void setPosition (Kind newKind, int firOrder, double position, double step, std::int64_t frameCount) noexcept
    {
        kind = newKind;
        frames = frameCount;

        if (frames <= 0)
            return;

        const double p = clampPosition (position, frames);
        index = (std::int64_t) p;
        const double frac = p - (double) index;
        fraction = (float) frac;

        tabled = false;
        if (kind == Kind::windowedSinc || kind == Kind::blackman16)
        {
            // Steps of 1 and below (and steps that are not numbers) keep the full cutoff, whose
            // weights depend on the fraction alone.
            if (! (step > 1.0))
                prepareTabled (firOrder, frac);
            else
                prepareSinc (firOrder, frac, step);
        }
    }

    /** Reads one channel at the prepared position; the channel must hold the frame count given
        to setPosition. */
    float read (const float* channel) const noexcept
    {
        if (channel == nullptr || frames <= 0)
            return 0.0f;

        if (kind == Kind::nearest)
            return channel[index];

        if (kind == Kind::linear)
            return readLinear (channel);

        float unused = 0.0f, result = 0.0f;
        if (tabled)
            readTabled (channel, nullptr, result, unused);
        else
            readSinc (channel, nullptr, result, unused);
        return result;
    }

    /** Reads two channels of the same frame count with the same weights. */
    void readPair (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept
    {
        if (first == nullptr || second == nullptr || frames <= 0 || kind == Kind::nearest || kind == Kind::linear)
        {
            firstOut = read (first);
            secondOut = read (second);
            return;
        }

        if (tabled)
            readTabled (first, second, firstOut, secondOut);
        else
            readSinc (first, second, firstOut, secondOut);
    }

    /** The normalised weights of a band-limited read (windowed sinc or Blackman) at a step above 1
        and a fraction 0 <= f < 1, as the reads above compute them, laid out as definingWeights
        lays them out. Returns false where the weights nearly cancel (such reads fall back to
        linear). */
    bool weightsAt (Kind newKind, int firOrder, double f, double step, double* out) noexcept;

private:
    void prepareSinc (int firOrder, double frac, double step) noexcept;
    void prepareTabled (int firOrder, double frac) noexcept;
    void readTabled (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept;
    void readSinc (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept;

    float readLinear (const float* channel) const noexcept
    {
        const float a = channel[index];
        const float b = channel[index + 1 < frames ? index + 1 : frames - 1];
        return a + (b - a) * fraction;
    }

    const InterpolationTables& tables;
    Kind kind = Kind::linear;
    std::int64_t frames = 0;
    std::int64_t index = 0;
    std::int64_t firstTap = 0;
    float fraction = 0.0f;
    int tapCount = 0;
    bool inside = false;
    bool tabled = false;
    alignas (32) std::array<float, PhaseWeightTable::maxStride> tabledWeights {}; // tapCount of them, normalised where tabled
};

/** What a run of band-limited reads from tabulated weights needs: the coefficient rows of the
    first interval (interval i at rows + i x 4 x stride, as PhaseWeightTable lays them out), the
    tap before the centre count, and the channels. */
struct TabledRun
{
    const float* rows = nullptr;
    int stride = 0;
    int half = 0;
    const float* first = nullptr;
    const float* second = nullptr; // nullptr: the first channel's value goes to both outputs
};

/** Reads at position, position + step, ... into a[] and b[] while the position is below limit,
    at most count reads, and leaves position past the last read. Every read must have all its
    taps inside the channels: half <= position and limit <= min (frames - 1, frames - stride +
    half + 1). Returns the number of reads. Each read is the tabulated read of prepareTabled,
    whose arithmetic it repeats (it may fuse the multiply-adds, and adds the longest reads' taps
    sixteen at a time). Audio thread; never allocates. */
int readTabledRun (const TabledRun& run, double& position, double step, double limit, int count, float* a, float* b) noexcept;

/** The same reads at given positions (each with every tap inside the channels), into a[] and b[]. */
void readTabledAt (const TabledRun& run, const double* positions, int count, float* a, float* b) noexcept;

/** What band-limited reads above step 1, each at its own step, need: the key of their taps
    (2..33 taps of a windowed sinc, or PhaseWeightTable::blackmanKey) and the channels. */
struct SincRun
{
    int key = 0;
    const float* first = nullptr;
    const float* second = nullptr; // nullptr: the first channel's value goes to both outputs
    std::int64_t frames = 0;
};

/** Reads at the given positions, each at its own step above 1, into a[] and b[], every tap of
    each inside the channels (as readTabledAt's). Each read is InterpolationWeights's read (it may
    fuse the multiply-adds); four are worked out side by side. Audio thread; never allocates. */
void readSincAt (const SincRun& run, const double* positions, const double* steps, int count, float* a, float* b) noexcept;

namespace simd
{
// Four floats in one vector register, in the compilers' generic vector notation (SSE on x86-64,
// NEON on ARM, plain code where there is none).
using Quad = float __attribute__ ((vector_size (16)));

inline Quad loadQuad (const float* p) noexcept
{
    Quad v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline float sumOf (Quad v) noexcept
{
    return (v[0] + v[2]) + (v[1] + v[3]);
}

// The long tabulated reads (more than 8 taps), eight taps at a time, with the wider vector
// instructions where the processor has them.
void evaluateWide (const float* rows, int stride, float t, float* weights) noexcept;
void sumWide (const float* weights, const float* a, const float* b, int count, float& aOut, float& bOut) noexcept;
} // namespace simd

// The reads at steps of 1 and below run inside the voice's sample loop, so they are defined here.
inline void InterpolationWeights::prepareTabled (int firOrder, double frac) noexcept
{
    const int key = tableKey (kind, firOrder);
    const int half = directTap (key, false);
    const auto& table = tables.phaseWeights();

    // The fraction times a power of two is exact, so the interval index stays below phases.
    const double at = frac * PhaseWeightTable::phases;
    const auto interval = (int) at;
    const simd::Quad t = simd::Quad {} + (float) (at - (double) interval);
    const int stride = table.stride (key);
    const float* c = table.rows (key, interval);

    if (stride > 8)
        simd::evaluateWide (c, stride, t[0], tabledWeights.data());
    else
        for (int g = 0; g < stride; g += 4)
        {
            const simd::Quad w = simd::loadQuad (c + g) + t * (simd::loadQuad (c + stride + g) + t * (simd::loadQuad (c + 2 * stride + g) + t * simd::loadQuad (c + 3 * stride + g)));
            std::memcpy (tabledWeights.data() + g, &w, sizeof (w));
        }

    // The taps padded to a whole group read frames past the last tap with weight 0.
    tapCount = stride;
    firstTap = index - half;
    inside = firstTap >= 0 && firstTap + stride <= frames;
    tabled = true;
}

inline void InterpolationWeights::readTabled (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept
{
    const float* a = first + (inside ? firstTap : 0);
    const float* b = (second != nullptr ? second : first) + (inside ? firstTap : 0);

    // Near the ends of the sample the taps read the nearest end frame.
    alignas (16) std::array<float, PhaseWeightTable::maxStride> edgeA, edgeB;
    if (! inside)
    {
        const float* other = second != nullptr ? second : first;
        for (int t = 0; t < tapCount; ++t)
        {
            const auto i = std::clamp<std::int64_t> (firstTap + t, 0, frames - 1);
            edgeA[(size_t) t] = first[i];
            edgeB[(size_t) t] = other[i];
        }
        a = edgeA.data();
        b = edgeB.data();
    }

    const float* w = tabledWeights.data();
    if (tapCount > 8)
    {
        simd::sumWide (w, a, b, tapCount, firstOut, secondOut);
        return;
    }

    simd::Quad sumA {}, sumB {};
    if (second != nullptr)
    {
        for (int g = 0; g < tapCount; g += 4)
        {
            const simd::Quad x = simd::loadQuad (w + g);
            sumA += x * simd::loadQuad (a + g);
            sumB += x * simd::loadQuad (b + g);
        }
        firstOut = simd::sumOf (sumA);
        secondOut = simd::sumOf (sumB);
        return;
    }

    for (int g = 0; g < tapCount; g += 4)
        sumA += simd::loadQuad (w + g) * simd::loadQuad (a + g);
    firstOut = secondOut = simd::sumOf (sumA);
}
} // namespace vdr::interp
