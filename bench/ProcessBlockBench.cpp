// The whole audio callback of the real processor with 64 sounding voices.
// Reports, per scenario, the fraction of one core that real-time playback takes (rt_fraction) and
// the slowest single block (worst_block_us, and as a fraction of the block's duration), both in
// CPU time of the audio thread.

#include <benchmark/benchmark.h>

#include "../tests/support/ProcessorFixtures.h"
#include "support/BlockTimes.h"
#include "support/TimedProcessor.h"
#include "support/WorstChain.h"

#include <algorithm>

namespace
{
enum Scenario
{
    defaults,
    holdInterpolation,
    linearInterpolation,
    firInterpolation,
    bandLimitedInterpolation,
    holdAndLowpassInterpolation,
    filterEnvelopeAndLfo,
    worstChain,
    numScenarios
};

const char* scenarioName (int scenario)
{
    static const char* const names[] = { "defaults", "interpolation 0 (hold)", "interpolation 1 (linear)",
                                         "interpolation 1 (FIR order 32)", "interpolation 2 (band-limited)",
                                         "interpolation 3 (hold + low-pass)", "filter envelope and LFO",
                                         "worst chain" };
    return names[scenario];
}

/** A processor playing a 64-note chord over the whole keyboard from a bank of stereo and mono
    samples at 44.1 and 22.05 kHz, all looping, one with a gliding stored rate. */
class Rig : public vdr::bench::TimedProcessor
{
public:
    Rig (int scenario, double rate, int blockSize)
        : TimedProcessor (rate, blockSize)
    {
        auto& p = processor();

        vdr::bench::publishSyntheticBank (p);

        vdr::test::setParameters (p, { { "polyphony", 64.0f }, { "releaseMs", 2000.0f } });

        switch (scenario)
        {
            case holdInterpolation:           vdr::test::setParameter (p, "sampleInterpolationMode", 0.0f); break;
            case linearInterpolation:         vdr::test::setParameters (p, { { "sampleInterpolationMode", 1.0f }, { "sampleFirOrder", 0.0f } }); break;
            case firInterpolation:            vdr::test::setParameters (p, { { "sampleInterpolationMode", 1.0f }, { "sampleFirOrder", 32.0f } }); break;
            case bandLimitedInterpolation:    vdr::test::setParameter (p, "sampleInterpolationMode", 2.0f); break;
            case holdAndLowpassInterpolation: vdr::test::setParameter (p, "sampleInterpolationMode", 3.0f); break;
            case filterEnvelopeAndLfo:
                vdr::test::setParameters (p, { { "filterEnvelopeAmountOctaves", 3.0f }, { "filterEnvelopeSustain", 0.5f },
                                               { "filterEnvelopeDecayMs", 800.0f }, { "lfoPmdCents", 50.0f },
                                               { "lfoAmd", 0.5f }, { "lfoRateHz", 6.0f } });
                break;
            case worstChain:
                vdr::bench::switchOnEveryStage (p, rate);
                changeSpeakerResponses();
                break;
            default: break;
        }

        p.prepareToPlay (rate, blockSize);

        juce::MidiBuffer chord;
        for (int i = 0; i < 64; ++i)
            chord.addEvent (vdr::test::noteOn (1 + i % 16, 2 * i, 60 + i % 60), 0);
        play (chord);

        // Let the attacks finish so that the measured blocks hold 64 steady voices.
        for (int played = blockSize; played < static_cast<int> (rate * 0.1); played += blockSize)
            processBlock();
    }
};

void processBlockBenchmark (benchmark::State& state)
{
    const auto scenario = static_cast<int> (state.range (0));
    const auto rate = static_cast<double> (state.range (1));
    const auto blockSize = static_cast<int> (state.range (2));
    Rig rig (scenario, rate, blockSize);

    vdr::bench::BlockTimes times;
    for (auto _ : state)
    {
        times.add (state, rig.timedBlock());
        benchmark::DoNotOptimize (rig.output().getReadPointer (0));
    }

    const double blockSeconds = blockSize / rate;
    state.SetLabel (scenarioName (scenario));
    times.report (state, blockSeconds);
}

void scenarios (benchmark::internal::Benchmark* benchmark)
{
    for (int scenario = 0; scenario < numScenarios; ++scenario)
        benchmark->Args ({ scenario, 48000, 512 });

    for (const int scenario : { defaults, worstChain })
    {
        for (const int blockSize : { 32, 128, 2048 })
            benchmark->Args ({ scenario, 48000, blockSize });
        for (const int rate : { 44100, 96000 })
            benchmark->Args ({ scenario, rate, 512 });
    }
}
} // namespace

BENCHMARK (processBlockBenchmark)->Apply (scenarios)->ArgNames ({ "scenario", "rate", "block" })->UseManualTime()->Unit (benchmark::kMicrosecond);
