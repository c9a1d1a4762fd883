// Sixteen instances of the instrument on one audio thread, each holding a chord of sixteen notes,
// as a host runs a large arrangement: every instance processes its block in turn.
//
// core_fraction is the CPU time of the whole round over the audio time of one block (the share
// of one core the sixteen take); late_callbacks the share of rounds whose time exceeds the
// block's own duration, which a host with one audio thread would hear as a drop-out.
// "program" -1 gives the instances the factory programs in turn (instance i plays program i % 11).

#include "support/ProgramRig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int instances = 16;
constexpr int voicesEach = 16;

void sixteenInstances (benchmark::State& state)
{
    const auto program = static_cast<int> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));

    std::vector<std::unique_ptr<vdr::bench::ProgramRig>> rigs;
    for (int i = 0; i < instances; ++i)
    {
        rigs.push_back (std::make_unique<vdr::bench::ProgramRig> (program < 0 ? i % 11 : program, hostRate, blockSize, voicesEach, true));
        if (! rigs.back()->isReady())
        {
            state.SkipWithError ("no such host program");
            return;
        }
    }

    double seconds = 0.0;
    std::int64_t rounds = 0, late = 0;
    const auto blockSeconds = blockSize / hostRate;
    for (auto _ : state)
    {
        for (auto& rig : rigs)
            rig->restartChordIfDue();
        const auto start = vdr::bench::threadSeconds();
        for (auto& rig : rigs)
            rig->chordBlock();
        const auto round = vdr::bench::threadSeconds() - start;
        state.SetIterationTime (round);
        seconds += round;
        late += round > blockSeconds ? 1 : 0;
        ++rounds;
    }

    if (rounds > 0)
    {
        state.counters["core_fraction"] = seconds / (static_cast<double> (rounds) * blockSeconds);
        state.counters["late_callbacks"] = static_cast<double> (late) / static_cast<double> (rounds);
    }
}
} // namespace

BENCHMARK (sixteenInstances)
    ->ArgNames ({ "program", "block" })
    ->ArgsProduct ({ { 0, -1 }, { 64, 512 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
