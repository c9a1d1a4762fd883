#pragma once

#include <cmath>
#include <cstdint>

namespace vdr::wmc
{
/** The value coder of the "modular-dpcm-le-v1" payload for one channel at one storage bit
    depth b (8, 16, 24 or 32): each stored value is the difference to the channel's previous
    value modulo 2^b, and a decoded value s in [-2^(b-1), 2^(b-1)) stands for s / 2^(b-1).

    One instance per channel and sample; both accumulators start at 0. Plain value type, no
    allocation: safe anywhere. */
class ModularDpcmChannel
{
public:
    explicit ModularDpcmChannel (int bitDepth) noexcept
        : mask (bitDepth >= 32 ? 0xffffffffull : (std::uint64_t { 1 } << bitDepth) - 1),
          half (std::uint64_t { 1 } << (bitDepth - 1)),
          scale (1.0 / (double) half)
    {
    }

    /** Integrates one stored delta and returns the PCM value it stands for. */
    float decode (std::uint32_t stored) noexcept
    {
        accumulator = (accumulator + stored) & mask;
        const auto s = accumulator < half ? (double) accumulator : (double) accumulator - (double) (mask + 1);
        return (float) (s * scale);
    }

    /** Quantises one PCM value (clamped to [-1, 1], halves rounded away from zero, the top code
        standing in for +1.0) and returns the delta to store. */
    std::uint32_t encode (float pcm) noexcept
    {
        const auto h = (double) half;
        const auto x = std::fmin (1.0, std::fmax (-1.0, (double) pcm));   // NaN becomes -1 here, never UB
        const auto q = std::fmin (h - 1.0, std::fmax (-h, std::round (x * h)));
        const auto m = static_cast<std::uint64_t> (static_cast<std::int64_t> (q)) & mask;
        const auto stored = (m - accumulator) & mask;
        accumulator = m;
        return static_cast<std::uint32_t> (stored);
    }

private:
    std::uint64_t mask, half;
    double scale;
    std::uint64_t accumulator = 0;
};
} // namespace vdr::wmc
