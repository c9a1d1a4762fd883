#pragma once

#include "engine/voice/InterpolationTables.h"

#include <array>
#include <cstdint>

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

    The band-limited weights come from shapes sampled once for every voice
    (InterpolationTables): each tap's sinc and window follow from the sines of the read's offset
    from its nearest frame and the sines of whole-tap angles, so a read takes no sine of its own.
    The whole-tap angles of the anti-alias cutoff are kept for the last cutoff only; they depend
    on nothing else, so every read equals a read by a fresh reader whatever modes, orders, steps
    or positions came before.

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

private:
    static constexpr int tableSize = InterpolationTables::tapTableSize;

    // cos and sin of pi x cutoff x j, laid out as the shared whole-tap tables, for |j| <= reach.
    // They depend on the cutoff alone, so they are never stale.
    struct KernelAngles
    {
        double cutoff = -1.0;
        int reach = -1;
        std::array<double, tableSize> cosines {};
        std::array<double, tableSize> sines {};
    };

    void prepareSinc (int firOrder, double frac, double step) noexcept;
    void prepareTabled (int firOrder, double frac) noexcept;
    void readTabled (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept;
    void buildKernelAngles (double cutoff, int reach) noexcept;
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
    KernelAngles kernel;
    alignas (16) std::array<double, tableSize> weights {};
    alignas (16) std::array<float, tableSize> tabledWeights {}; // normalised, tapCount a multiple of 4
};
} // namespace vdr::interp
