// The instrument against FluidSynth on the same 64-note chord, in the same run, at 48 kHz in
// 64-sample blocks: each factory program with its voices and its whole effect chain, against
// FluidSynth with its reverb and chorus on and 7-point interpolation playing the General MIDI
// soundfont's piano.
//
// The two are timed in alternating rounds of a few blocks inside one benchmark, so that the
// machine's load falls on both alike. Reported: each one's fraction of a core for real-time
// playback, and "ratio", the instrument's cost over FluidSynth's (at or below 1: no dearer).
// "fluid_voices" is the number of voices FluidSynth had sounding (a soundfont note may take more
// than one).
//
// Built only when FluidSynth's development files are found at configure time; skipped when the
// soundfont is missing.

#include "support/ProgramRig.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <array>
#include <string>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 64;
constexpr int chordNotes = 64;
constexpr int blocksPerRound = 16;
constexpr const char* soundfontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

/** FluidSynth holding the same chord as ProgramRig strikes (notes 36 up, velocities 60 up), all on
    the first channel's piano, struck again untimed after every second of audio.

    Threading: everything runs on the benchmark's thread. */
class FluidRig
{
public:
    FluidRig()
    {
        settings = new_fluid_settings();
        fluid_settings_setnum (settings, "synth.sample-rate", hostRate);
        fluid_settings_setint (settings, "synth.reverb.active", 1);
        fluid_settings_setint (settings, "synth.chorus.active", 1);
        fluid_settings_setint (settings, "synth.polyphony", 512);
        fluid_settings_setint (settings, "synth.cpu-cores", 1);
        synth = new_fluid_synth (settings);

        if (synth == nullptr || fluid_synth_sfload (synth, soundfontPath, 1) == FLUID_FAILED)
            return;

        fluid_synth_set_interp_method (synth, -1, FLUID_INTERP_7THORDER);
        ready = true;
        strike();
    }

    ~FluidRig()
    {
        if (synth != nullptr)
            delete_fluid_synth (synth);
        delete_fluid_settings (settings);
    }

    bool isReady() const noexcept { return ready; }

    void restartChordIfDue()
    {
        if (samplesSinceStrike >= static_cast<int> (hostRate))
            strike();
    }

    double timedBlocks (int count)
    {
        const auto start = vdr::bench::threadSeconds();
        for (int i = 0; i < count; ++i)
            block();
        return vdr::bench::threadSeconds() - start;
    }

    int activeVoices() const { return fluid_synth_get_active_voice_count (synth); }

    FluidRig (const FluidRig&) = delete;
    FluidRig& operator= (const FluidRig&) = delete;

private:
    void strike()
    {
        fluid_synth_all_sounds_off (synth, -1);
        for (int i = 0; i < chordNotes; ++i)
            fluid_synth_noteon (synth, 0, 36 + i, 60 + i % 60);

        // Attacks finish, as ProgramRig lets them.
        for (int played = 0; played < static_cast<int> (0.1 * hostRate); played += blockSize)
            block();
        samplesSinceStrike = 0;
    }

    void block()
    {
        fluid_synth_write_float (synth, blockSize, left.data(), 0, 1, right.data(), 0, 1);
        samplesSinceStrike += blockSize;
    }

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    bool ready = false;
    int samplesSinceStrike = 0;
    std::array<float, blockSize> left {}, right {};
};

void againstFluidSynth (benchmark::State& state)
{
    const auto program = static_cast<int> (state.range (0));
    vdr::bench::ProgramRig ours (program, hostRate, blockSize, chordNotes, true);
    FluidRig fluid;

    if (! ours.isReady())
    {
        state.SkipWithError ("no such host program");
        return;
    }
    if (! fluid.isReady())
    {
        state.SkipWithError ("FluidSynth could not load the General MIDI soundfont");
        return;
    }

    double oursSeconds = 0.0, fluidSeconds = 0.0;
    std::int64_t rounds = 0;
    for (auto _ : state)
    {
        ours.restartChordIfDue();
        fluid.restartChordIfDue();
        const auto oursTook = ours.timedBlocks (blocksPerRound);
        const auto fluidTook = fluid.timedBlocks (blocksPerRound);
        state.SetIterationTime (oursTook + fluidTook);
        oursSeconds += oursTook;
        fluidSeconds += fluidTook;
        ++rounds;
    }

    const auto audioSeconds = static_cast<double> (rounds) * blocksPerRound * blockSize / hostRate;
    if (audioSeconds <= 0.0 || fluidSeconds <= 0.0)
        return;

    state.counters["ours_core_fraction"] = oursSeconds / audioSeconds;
    state.counters["fluid_core_fraction"] = fluidSeconds / audioSeconds;
    state.counters["ratio"] = oursSeconds / fluidSeconds;
    state.counters["fluid_voices"] = fluid.activeVoices();
}
} // namespace

BENCHMARK (againstFluidSynth)
    ->ArgNames ({ "program" })
    ->DenseRange (0, 10, 1)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
