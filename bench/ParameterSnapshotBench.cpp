// What one block's parameter read costs the audio thread (looked up by id each time, through the
// sources looked up once, and the sequence-checked read the callback uses), and what the pitch
// sync costs the message thread.
#include <benchmark/benchmark.h>

#include "parameters/ParameterSnapshot.h"
#include "core/PluginProcessor.h"

#include <atomic>

namespace
{
void plainSnapshotRead (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (vdr::readParameterSnapshot (processor.parameters));
}

void cachedSnapshotRead (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    const vdr::ParameterValueSources sources (processor.parameters);
    for (auto _ : state)
        benchmark::DoNotOptimize (vdr::readParameterSnapshot (sources));
}

void blockSnapshotRead (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    std::atomic<std::uint64_t> sequence { 0 };
    vdr::ParameterSnapshot lastGood;
    const vdr::ParameterValueSources sources (processor.parameters);
    for (auto _ : state)
        benchmark::DoNotOptimize (vdr::readSnapshotForBlock (sources, sequence, lastGood));
}

// The 5 ms timer's pitch work once the tuning has settled (nothing to write).
void settledStandardPitchSync (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    auto* cents = processor.parameters.getParameter ("standardPitchCents");
    cents->setValueNotifyingHost (cents->convertTo0to1 (7.0f));
    processor.runValueSettling();
    for (auto _ : state)
        processor.runValueSettling();
}
} // namespace

BENCHMARK (plainSnapshotRead);
BENCHMARK (cachedSnapshotRead);
BENCHMARK (blockSnapshotRead);
BENCHMARK (settledStandardPitchSync);
