// The whole audio callback of the real processor, 64 notes of a factory program sounding, when the
// host's block carries MIDI events spread over it: controller events the instrument does nothing
// with (as a host that turns automation into controller events sends them), and, for comparison,
// sustain-pedal events, which the voices must take on their own samples.
//
// Band-limited reading (interpolation 2), every voice reading its sample, a moving filter envelope.
// Reports the fraction of one core that real-time playback takes (rt_fraction) and the slowest
// single block (worst_block_us, and as a fraction of the block's duration), in CPU time of the
// audio thread. On a virtual machine a single block can seem far slower than it was (the host's
// scheduler takes the processor away in its middle): trust rt_fraction, and the worst block only
// where it agrees.

#include <benchmark/benchmark.h>

#include "../tests/support/ProcessorFixtures.h"
#include "support/BlockTimes.h"
#include "support/ProgramRig.h"

#include <algorithm>

namespace
{
constexpr int hostProgram = 7; // the factory program costliest under these settings
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void cutBlockBenchmark (benchmark::State& state)
{
    const auto events = static_cast<int> (state.range (0));
    const auto controller = static_cast<int> (state.range (1));

    vdr::bench::ProgramRig rig (hostProgram, rate, blockSize, 64, true);
    if (! rig.isReady())
    {
        state.SkipWithError ("the factory program could not be selected");
        return;
    }

    vdr::test::setParameters (rig.processor(), { { "sampleInterpolationMode", 2.0f },
                                                   { "sustain", 1.0f },
                                                   { "decayMs", 20000.0f },
                                                   { "filterEnvelopeAmountOctaves", 10.0f },
                                                   { "filterEnvelopeDecayMs", 20000.0f } });

    vdr::bench::BlockTimes times;
    for (auto _ : state)
    {
        rig.restartChordIfDue();

        // Built outside the measured time, as the host builds it.
        juce::MidiBuffer midi;
        for (int e = 0; e < events; ++e)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, (e % 2) * 127), e * blockSize / events);

        const double start = vdr::bench::threadSeconds();
        rig.play (midi);
        const double seconds = vdr::bench::threadSeconds() - start;
        // An untimed block without events keeps the chord's clock: it is struck again after a
        // second of those, before its samples end.
        rig.chordBlock();
        times.add (state, seconds);
        benchmark::DoNotOptimize (rig.output().getReadPointer (0));
    }

    const double blockSeconds = blockSize / rate;
    state.SetLabel (events == 0 ? "no events" : (controller == 64 ? "sustain pedal events" : "ignored controller events"));
    times.report (state, blockSeconds);
}
} // namespace

BENCHMARK (cutBlockBenchmark)
    ->Args ({ 0, 1 })
    ->Args ({ 64, 1 })
    ->Args ({ 512, 1 })
    ->Args ({ 512, 64 })
    ->ArgNames ({ "events", "controller" })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
