#pragma once

#include <cstdint>

namespace vdr::factory
{
/** SplitMix64: a small generator whose sequence is fixed by its seed on every platform, so the
    factory content comes out the same on every run and every machine. */
class Prng
{
public:
    explicit Prng (std::uint64_t seed) noexcept : state (seed) {}

    std::uint64_t next() noexcept
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1), 53 bits. */
    double uniform() noexcept { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform in [-1, 1). */
    double bipolar() noexcept { return 2.0 * uniform() - 1.0; }

private:
    std::uint64_t state;
};
} // namespace vdr::factory
