#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace vdr::bench
{
/** The CPU times of a benchmark's timed audio blocks. Each becomes its iteration's manual time; at
    the end the fraction of one core that real-time playback takes (rt_fraction) and the slowest
    block (worst_block_us, and worst_block_fraction of the block's duration) are reported. */
class BlockTimes
{
public:
    void add (benchmark::State& state, double seconds) noexcept
    {
        state.SetIterationTime (seconds);
        total += seconds;
        worst = std::max (worst, seconds);
        ++blocks;
    }

    void report (benchmark::State& state, double blockSeconds) const
    {
        state.counters["rt_fraction"] = blocks > 0 ? total / (static_cast<double> (blocks) * blockSeconds) : 0.0;
        state.counters["worst_block_us"] = worst * 1.0e6;
        state.counters["worst_block_fraction"] = worst / blockSeconds;
    }

private:
    double total = 0.0, worst = 0.0;
    std::int64_t blocks = 0;
};
} // namespace vdr::bench
