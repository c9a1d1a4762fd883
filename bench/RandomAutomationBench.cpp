// The costliest single block under a restless host: the real processor plays 512-sample blocks at
// 48 kHz while random notes come and go (at most 8 held, an event every 10 to 130 ms, the sustain
// pedal now and then), every parameter and Bypass take a random value every 10 ms and the program
// changes every 700 ms, with the window open (the voices' traces asked for). A bypassed block is
// handed to processBlockBypassed, as the VST3 wrapper does, and loses its events.
//
// Each seed is one such session of 60 s, played three times. worst_block_us is the costliest block
// in CPU time of the audio thread, each block counted at the least of its three figures (and
// worst_block_fraction that against the block's 10.7 ms); single_pass_worst_us the costliest
// figure of the first pass as it came, machine and all; rt_fraction the share of one core the
// session takes. Compare builds by worst_block_us, seed by seed, runs alternated.

#include <benchmark/benchmark.h>

#include "../tests/support/RandomPlaying.h"
#include "support/TimedProcessor.h"
#include "support/WorstChain.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <limits>
#include <numeric>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;

int samplesOf (double milliseconds) { return (int) (milliseconds * 0.001 * hostRate); }

class Session : public vdr::bench::TimedProcessor
{
public:
    explicit Session (unsigned seed)
        : TimedProcessor (hostRate, blockSize),
          random (seed),
          notes (8, samplesOf (10.0), samplesOf (130.0)),
          parameters (vdr::test::rangedParameters (processor())),
          buffer (2, blockSize)
    {
        auto& p = processor();
        p.prepareToPlay (hostRate, blockSize);
        p.getVoiceTelemetry().setCaptureEnabled (true);
        // A fresh instance asks for its first program on the message thread.
        pump();
    }

    /** One host block; returns the CPU time of processBlock, or of processBlockBypassed. */
    double block()
    {
        auto& p = processor();
        if ((untilSettings -= blockSize) <= 0)
        {
            untilSettings += samplesOf (10.0);
            for (const auto& [index, value] : vdr::test::randomValues (parameters, random))
                parameters[(size_t) index]->setValueNotifyingHost (value);
            bypassed = unit (random) >= 0.5f;
        }
        if ((untilProgram -= blockSize) <= 0)
        {
            untilProgram += samplesOf (700.0);
            p.setCurrentProgram (std::uniform_int_distribution<int> (0, p.getNumPrograms() - 1) (random));
        }
        // The host's message thread runs beside the audio thread: serve what waits for it.
        if (++blocks % 4 == 0)
            pump();

        juce::MidiBuffer events;
        notes.addEvents (events, blockSize, random);
        const double start = vdr::bench::threadSeconds();
        if (bypassed)
            p.processBlockBypassed (buffer, events);
        else
            p.processBlock (buffer, events);
        return vdr::bench::threadSeconds() - start;
    }

    const juce::AudioBuffer<float>& output() const noexcept { return buffer; }

private:
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }

    std::mt19937 random;
    std::uniform_real_distribution<float> unit { 0.0f, 1.0f };
    vdr::test::RandomNotes notes;
    std::vector<juce::RangedAudioParameter*> parameters;
    juce::AudioBuffer<float> buffer;
    int untilSettings = 0, untilProgram = 0;
    std::int64_t blocks = 0;
    bool bypassed = false;
};

// 60 s of audio per session.
constexpr int blocksPerSession = (int) (60.0 * hostRate / blockSize);

// A block can seem to cost far more than it did when the machine takes the processor away in its
// middle. The session is deterministic, so it is played several times and each block keeps the
// least of its figures: the costliest of those is work, not the machine.
constexpr int passes = 3;

void randomAutomationBenchmark (benchmark::State& state)
{
    std::vector<double> least ((size_t) blocksPerSession, std::numeric_limits<double>::max());
    double firstPassWorst = 0.0;
    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            Session session ((unsigned) state.range (0));
            for (auto& cost : least)
            {
                const double seconds = session.block();
                cost = std::min (cost, seconds);
                if (pass == 0)
                    firstPassWorst = std::max (firstPassWorst, seconds);
                benchmark::DoNotOptimize (session.output().getReadPointer (0));
            }
        }
        state.SetIterationTime (std::accumulate (least.begin(), least.end(), 0.0));
    }

    const double sessionSeconds = blocksPerSession * blockSize / hostRate;
    const double worst = *std::max_element (least.begin(), least.end());
    state.counters["rt_fraction"] = std::accumulate (least.begin(), least.end(), 0.0) / sessionSeconds;
    state.counters["worst_block_us"] = worst * 1.0e6;
    state.counters["worst_block_fraction"] = worst / (blockSize / hostRate);
    state.counters["single_pass_worst_us"] = firstPassWorst * 1.0e6;
}
} // namespace

BENCHMARK (randomAutomationBenchmark)
    ->DenseRange (1, 8)
    ->ArgName ("seed")
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
