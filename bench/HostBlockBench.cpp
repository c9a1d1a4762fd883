// What the whole audio callback costs for the blocks hosts really hand over: the maximum a host
// announces in prepareToPlay and the block it then processes are separate axes, because hosts
// routinely announce a large maximum (offline bounce, variable callbacks) and call with small
// blocks, or split blocks at automation points down to a few samples.
//
// rt_fraction is the fraction of one core that real-time playback takes: CPU time of the audio
// thread per second of audio. call_p999 is the cost of a call against its own block's duration
// that only one call in a thousand exceeds: above 1, such calls miss their deadline however light
// the rest are (the very worst call is left out, as it mostly measures the machine's own
// interruptions). Run with --benchmark_repetitions to see the spread on a busy machine.

#include <benchmark/benchmark.h>

#include "../tests/support/ProcessorFixtures.h"
#include "support/TimedProcessor.h"
#include "support/WorstChain.h"

#include <algorithm>
#include <vector>

namespace
{
enum Chain
{
    defaultProgram, ///< the program a fresh instance plays, with its own bank and responses
    worstChain      ///< every stage on, band-limited reduction, changing speaker responses
};

class Rig : public vdr::bench::TimedProcessor
{
public:
    /** @param hostProgram  a host program to select, or -1 for the program a fresh instance plays */
    Rig (Chain chain, int hostProgram, double rate, int preparedMaximum, int blockSize, int notes)
        : TimedProcessor (rate, blockSize)
    {
        auto& p = processor();

        if (chain == worstChain)
        {
            vdr::bench::publishSyntheticBank (p);
            vdr::bench::switchOnEveryStage (p, rate);
            changeSpeakerResponses();
        }
        else if (hostProgram < 0)
        {
            // A fresh instance asks for its first program with a sound of its own; serve it now.
            p.runAsyncUpdateNowForTesting();
        }
        else
        {
            const auto& programs = p.getHostPrograms();
            selected = hostProgram < static_cast<int> (programs.size())
                       && p.selectProgramNow (programs[(size_t) hostProgram], false, nullptr, 0).wasOk();
        }

        vdr::test::setParameters (p, { { "polyphony", 64.0f } });
        p.prepareToPlay (rate, preparedMaximum);

        startChord (rate, blockSize, notes);
    }

    /** Stops every voice at once and plays the chord again, untimed; the timed blocks that follow
        start 0.1 s after the attacks. */
    void restartChord (double rate, int blockSize, int notes)
    {
        juce::MidiBuffer silence;
        for (int channel = 1; channel <= 16; ++channel)
            silence.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
        play (silence);
        startChord (rate, blockSize, notes);
    }

    /** False when the host program asked for does not exist or could not be selected. */
    bool selected = true;

private:
    void startChord (double rate, int blockSize, int notes)
    {
        juce::MidiBuffer chord;
        for (int i = 0; i < notes; ++i)
            chord.addEvent (vdr::test::noteOn (1 + i % 16, 24 + i, 60 + i % 60), 0);
        play (chord);

        // Attacks finish and, without notes, every tail of the program decays.
        for (double played = 0.0; played < (notes > 0 ? 0.1 : 2.0) * rate; played += blockSize)
            processBlock();
    }
};

/** Times blocks one after another. With notes, the chord is started again after every second of
    audio, so that every run, however fast, measures the same first second of the held chord
    (decaying programs would otherwise measure more and more resting voices). */
void measure (benchmark::State& state, Rig& rig, double rate, int blockSize, int notes = 0)
{
    double total = 0.0;
    std::int64_t blocks = 0;
    std::vector<double> calls;
    calls.reserve (1 << 20);
    const auto blocksPerChord = static_cast<std::int64_t> (rate / blockSize);
    for (auto _ : state)
    {
        if (notes > 0 && blocks > 0 && blocks % blocksPerChord == 0)
            rig.restartChord (rate, blockSize, notes);

        const double seconds = rig.timedBlock();
        state.SetIterationTime (seconds);
        total += seconds;
        calls.push_back (seconds);
        ++blocks;
        benchmark::DoNotOptimize (rig.output().getReadPointer (0));
    }

    state.counters["rt_fraction"] = blocks > 0 ? total * rate / (static_cast<double> (blocks) * blockSize) : 0.0;
    // The whole chain's time shared out over the sounding notes.
    if (notes > 0 && blocks > 0)
        state.counters["ns_per_voice_sample"] = total * 1.0e9 / (static_cast<double> (blocks) * blockSize * notes);
    if (! calls.empty())
    {
        const auto rank = calls.begin() + (std::ptrdiff_t) (static_cast<double> (calls.size() - 1) * 0.999);
        std::nth_element (calls.begin(), rank, calls.end());
        state.counters["call_p999"] = *rank * rate / blockSize;
    }
}

/** Announced maximum against processed block, with and without 64 held notes. */
void announcedMaximumAgainstProcessedBlock (benchmark::State& state)
{
    const auto chain = static_cast<Chain> (state.range (0));
    const auto preparedMaximum = static_cast<int> (state.range (1));
    const auto blockSize = static_cast<int> (state.range (2));
    const auto notes = static_cast<int> (state.range (3));
    Rig rig (chain, -1, 48000.0, preparedMaximum, blockSize, notes);
    state.SetLabel (chain == defaultProgram ? "default program" : "worst chain");
    measure (state, rig, 48000.0, blockSize);
}

void matrix (benchmark::internal::Benchmark* benchmark)
{
    for (const int chain : { defaultProgram, worstChain })
        for (const int notes : { 0, 64 })
            for (const int preparedMaximum : { 64, 512, 4096, 8192 })
                for (const int block : { 32, 64, 512 })
                    benchmark->Args ({ chain, preparedMaximum, block, notes });
}

/** Tiny blocks with every factory program, the host having announced 512. */
void tinyBlocksPerProgram (benchmark::State& state)
{
    const auto hostProgram = static_cast<int> (state.range (0));
    const auto rate = static_cast<double> (state.range (1));
    const auto blockSize = static_cast<int> (state.range (2));
    const auto notes = static_cast<int> (state.range (3));
    Rig rig (defaultProgram, hostProgram, rate, 512, blockSize, notes);
    if (! rig.selected)
    {
        state.SkipWithError ("no such host program");
        return;
    }
    measure (state, rig, rate, blockSize, notes);
}

void tinyBlocks (benchmark::internal::Benchmark* benchmark)
{
    // Every host program of the factory library (an index past the end is skipped).
    for (int program = 0; program < 12; ++program)
    {
        // One held note (every stage runs) and a chord of eight, in blocks of 1 to 8 samples and
        // of 32 at 192 kHz.
        for (const int notes : { 1, 8 })
        {
            for (int block = 1; block <= 8; ++block)
                benchmark->Args ({ program, 48000, block, notes });
            benchmark->Args ({ program, 192000, 32, notes });
        }

        // The same with every voice sounding, against large blocks that show the voices' own share.
        for (const int block : { 8, 512 })
            benchmark->Args ({ program, 48000, block, 64 });
        for (const int block : { 32, 512 })
            benchmark->Args ({ program, 192000, block, 64 });
    }
}
/** Every factory program with 64 held notes (the polyphony raised to 64), 512-sample blocks, and
    the same chain with one note (every stage running): the difference over 63 is what one more
    voice costs. */
void factoryProgramsAt64Voices (benchmark::internal::Benchmark* benchmark)
{
    for (int program = 0; program < 12; ++program)
        for (const int rate : { 48000, 192000 })
            for (const int notes : { 64, 1 })
                benchmark->Args ({ program, rate, 512, notes });
}
} // namespace

BENCHMARK (tinyBlocksPerProgram)->Name ("everyProgram64Voices")->Apply (factoryProgramsAt64Voices)->ArgNames ({ "program", "rate", "block", "notes" })->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (announcedMaximumAgainstProcessedBlock)->Apply (matrix)->ArgNames ({ "chain", "announced", "block", "notes" })->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (tinyBlocksPerProgram)->Apply (tinyBlocks)->ArgNames ({ "program", "rate", "block", "notes" })->UseManualTime()->Unit (benchmark::kMicrosecond);
