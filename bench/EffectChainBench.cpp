// What the effect chain after the voices costs, stage by stage and as a whole, with each factory
// program's own settings and speaker responses, at 48 kHz.
//
// stage: each stage on its own, fed stereo chord material ("sound" 1) or silence from a state that
// holds none ("sound" 0), in blocks of 64 and 512 samples. Stages a program switches off are not
// listed. ns_per_frame is the CPU time per stereo sample frame, core_fraction the fraction of one
// core that real-time playback takes.
//
// chain: the real processor playing a host program with 0, 1 or 64 held notes, its effects as the
// program sets them ("effects" 1) or all switched off ("effects" 0): the difference between the
// two is what the chain costs inside the instrument. Without notes the processor is prepared
// afresh every second; silenceAfterOnePrepare prepares it once and times minutes of the silence that
// follows, as a host plays an instance that is not being played.
//
// restingReverb: what a resting chain's reverb costs per block, the time per iteration.
//
// restingGap: what effects switched on add to a silent instance, per 64-sample block, at a
// resolution of a few ns. Pairs of instances of the program, one with its effects and one with
// them all off, are prepared once (or afresh every second) and left to play silence; rounds of a few thousand blocks
// alternate between the two (the order swapped every round, so that neither gains from following
// the other) and the counters are the medians over every round of every pair: ns_per_block_on,
// ns_per_block_off and gap_ns_per_block, the median of each round's difference. Runs of the
// whole benchmark still differ by several ns: compare medians of a few runs.

#include "core/MasterGain.h"
#include "engine/effects/DacDegradationProcessor.h"
#include "engine/effects/ReverbProcessor.h"
#include "engine/effects/SaturationProcessor.h"
#include "engine/effects/SpeakerImpulseResponseProcessor.h"
#include "support/FactoryChain.h"
#include "support/ProgramRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;

enum Stage
{
    dacStage,
    reverbStage,
    speakerStage,
    saturationStage,
    gainStage,
    numStages
};

const char* const stageNames[] = { "dac", "reverb", "speaker", "saturation", "gain" };

bool programUses (const vdr::ParameterSnapshot& s, int stage)
{
    switch (stage)
    {
        case dacStage: return s.reducerEnabled;
        case reverbStage: return s.reverbEnabled && s.reverbDryWet > 0.0f;
        case speakerStage: return s.irEnabled;
        case saturationStage: return s.saturationEnabled;
        default: return true;
    }
}

/** One stage set up as the program sets it; run() processes a block in place. */
struct StageUnderTest
{
    StageUnderTest (const vdr::bench::FactoryChain& chain, int stageToRun, int blockSize)
        : s (chain.settings), stage (stageToRun)
    {
        dac.prepare (hostRate);
        reverb.prepare (hostRate);
        saturation.prepare (hostRate);
        gain.reset (hostRate, 0.02);
        if (stage == speakerStage)
        {
            const auto accepted = speaker.setImpulseResponses (chain.responses);
            jassert (accepted.wasOk());
            juce::ignoreUnused (accepted);
            speaker.prepare (hostRate, blockSize, 2);
        }
    }

    void run (juce::AudioBuffer<float>& block) noexcept
    {
        switch (stage)
        {
            case dacStage:
                dac.process (block, s.reducerSampleRateHz, s.reducerBitDepth, s.reducerMode, s.reducerPostFilterEnabled,
                             s.reducerPostFilterCutoffPercent, s.reducerPostFilterSlope);
                break;
            case reverbStage: reverb.process (block, s.reverbDryWet, s.reverbRoomSize, s.reverbDamping, s.reverbWidth, s.reverbFreeze); break;
            case speakerStage: speaker.process (block, s.irIndex, s.farIrIndex, s.irDistanceMix, s.irWet); break;
            case saturationStage: saturation.process (block, s.saturationDriveDb, s.saturationMix, s.saturationOutputDb); break;
            default: vdr::applyMasterGain (gain, s.masterGainDb, block); break;
        }
    }

    vdr::ParameterSnapshot s;
    int stage;
    vdr::DacDegradationProcessor dac;
    vdr::ReverbProcessor reverb;
    vdr::SpeakerImpulseResponseProcessor speaker;
    vdr::SaturationProcessor saturation;
    juce::SmoothedValue<float> gain;
};

void reportPerFrame (benchmark::State& state, double seconds, std::int64_t frames)
{
    if (frames <= 0)
        return;
    state.counters["ns_per_frame"] = seconds * 1.0e9 / static_cast<double> (frames);
    state.counters["core_fraction"] = seconds * hostRate / static_cast<double> (frames);
}

/** The same from the benchmark's own (process CPU) time, for loops timed as a whole. */
void reportPerFrame (benchmark::State& state, std::int64_t framesPerIteration)
{
    using C = benchmark::Counter;
    const auto frames = static_cast<double> (framesPerIteration);
    state.counters["ns_per_frame"] = C (frames * 1.0e-9, C::kIsIterationInvariantRate | C::kInvert);
    state.counters["core_fraction"] = C (frames / hostRate, C::kIsIterationInvariantRate | C::kInvert);
}

void stageCost (benchmark::State& state, int program, int stage, int blockSize, bool sound)
{
    const auto& chain = vdr::bench::factoryChains()[(size_t) program];
    auto stageUnderTest = std::make_unique<StageUnderTest> (chain, stage, blockSize);
    const auto material = vdr::bench::chordMaterial (hostRate, static_cast<int> (hostRate));
    juce::AudioBuffer<float> block (2, blockSize);

    int offset = 0;
    const auto nextBlock = [&]
    {
        if (! sound)
        {
            block.clear();
            return;
        }
        if (offset + blockSize > material.getNumSamples())
            offset = 0;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, material, ch, offset, blockSize);
        offset += blockSize;
    };

    // The settings' ramps arrive and, with sound, every convolution and delay line fills.
    for (int i = 0; i < static_cast<int> (hostRate) / blockSize; ++i)
    {
        nextBlock();
        stageUnderTest->run (block);
    }

    // Copying a block in costs a small fraction of any stage; the clock's own cost would not.
    for (auto _ : state)
    {
        nextBlock();
        stageUnderTest->run (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportPerFrame (state, blockSize);
}

void timeChain (benchmark::State& state, int program, int blockSize, int notes, bool effectsOn, bool preparedOnce)
{
    vdr::bench::ProgramRig rig (program, hostRate, blockSize, notes, effectsOn, preparedOnce);
    if (! rig.isReady())
    {
        state.SkipWithError ("no such host program");
        return;
    }

    // A few blocks per reading of the clock, about a thousand samples.
    const auto blocksPerReading = std::max (1, 1024 / blockSize);
    double seconds = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        rig.restartChordIfDue();
        const auto took = rig.timedBlocks (blocksPerReading);
        state.SetIterationTime (took);
        seconds += took;
        frames += blocksPerReading * blockSize;
        benchmark::DoNotOptimize (rig.output().getReadPointer (0));
    }
    reportPerFrame (state, seconds, frames);
}

void chainCost (benchmark::State& state)
{
    timeChain (state, static_cast<int> (state.range (0)), static_cast<int> (state.range (1)), static_cast<int> (state.range (2)),
               state.range (3) != 0, false);
}

/** The reverb of a resting chain, as the processor runs it: settled on the program's settings with
    nothing heard since it was cleared, asked every block whether it would pass silence over. */
void restingReverb (benchmark::State& state)
{
    const auto& s = vdr::bench::factoryChains()[(size_t) state.range (0)].settings;
    vdr::ReverbProcessor reverb;
    reverb.prepare (hostRate);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    for (int i = 0; i < 100; ++i)
        reverb.process (block, s.reverbDryWet, s.reverbRoomSize, s.reverbDamping, s.reverbWidth, s.reverbFreeze);

    for (auto _ : state)
    {
        if (! reverb.passesSilenceOver (s.reverbDryWet, s.reverbRoomSize, s.reverbDamping, s.reverbWidth, s.reverbFreeze))
            reverb.process (block, s.reverbDryWet, s.reverbRoomSize, s.reverbDamping, s.reverbWidth, s.reverbFreeze);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}

void silenceAfterOnePrepare (benchmark::State& state)
{
    timeChain (state, static_cast<int> (state.range (0)), 64, 0, state.range (1) != 0, true);
}

double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

void restingGap (benchmark::State& state)
{
    // Where an instance's memory lands moves its cost by more than the gap: several freshly made
    // pairs, made in either order, spread that over both sides.
    constexpr int blockSize = 64, pairs = 4, roundsPerPair = 31;
    const auto program = static_cast<int> (state.range (0));
    const auto preparedOnce = state.range (1) == 0;
    // Prepared afresh every second, a round is that second, timed after its untimed prepare.
    const auto blocksPerRound = preparedOnce ? 4096 : static_cast<int> (hostRate) / blockSize;
    std::vector<double> on, off, gap;

    for (auto _ : state)
        for (int pair = 0; pair < pairs; ++pair)
        {
            std::array<std::unique_ptr<vdr::bench::ProgramRig>, 2> rigs; // effects on, effects off
            for (int made = 0; made < 2; ++made)
            {
                const auto effectsOn = (made == 0) == (pair % 2 == 0);
                rigs[effectsOn ? 0 : 1] = std::make_unique<vdr::bench::ProgramRig> (program, hostRate, blockSize, 0, effectsOn, preparedOnce);
            }
            if (! rigs[0]->isReady() || ! rigs[1]->isReady())
            {
                state.SkipWithError ("no such host program");
                return;
            }

            for (int round = 0; round < roundsPerPair; ++round)
            {
                std::array<double, 2> seconds {};
                for (int turn = 0; turn < 2; ++turn)
                {
                    const auto side = (turn + round) % 2;
                    rigs[(size_t) side]->restartChordIfDue();
                    seconds[(size_t) side] = rigs[(size_t) side]->timedBlocks (blocksPerRound);
                }
                on.push_back (seconds[0] * 1.0e9 / blocksPerRound);
                off.push_back (seconds[1] * 1.0e9 / blocksPerRound);
                gap.push_back (on.back() - off.back());
            }
        }

    state.counters["ns_per_block_on"] = medianOf (on);
    state.counters["ns_per_block_off"] = medianOf (off);
    state.counters["gap_ns_per_block"] = medianOf (gap);
}

const bool registered = []
{
    const auto& chains = vdr::bench::factoryChains();
    for (int program = 0; program < static_cast<int> (chains.size()); ++program)
        for (int stage = 0; stage < numStages; ++stage)
            if (programUses (chains[(size_t) program].settings, stage))
                for (const int block : { 64, 512 })
                    for (const bool sound : { true, false })
                    {
                        const auto name = "stage/program:" + std::to_string (program) + "/" + stageNames[stage]
                                          + "/block:" + std::to_string (block) + "/sound:" + std::to_string (sound ? 1 : 0);
                        benchmark::RegisterBenchmark (name.c_str(), stageCost, program, stage, block, sound)
                            ->Unit (benchmark::kMicrosecond);
                    }
    return true;
}();
} // namespace

BENCHMARK (chainCost)
    ->ArgNames ({ "program", "block", "notes", "effects" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 10, 1), { 64, 512 }, { 0, 1, 64 }, { 1, 0 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (restingReverb)->ArgName ("program")->DenseRange (3, 10, 1)->Unit (benchmark::kNanosecond);

// 20000 readings of 16 blocks of 64 samples: about seven minutes of silence after the one prepare.
BENCHMARK (silenceAfterOnePrepare)
    ->ArgNames ({ "program", "effects" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 10, 1), { 1, 0 } })
    ->Iterations (20000)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

// Four pairs, 31 rounds of 4096 blocks each way (or of one second, prepared afresh before each):
// about three minutes (half a minute) of silence per instance.
BENCHMARK (restingGap)
    ->ArgNames ({ "program", "preparedEverySecond" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 10, 1), { 0, 1 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
