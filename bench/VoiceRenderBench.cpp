// Cost of the voice renderer: nanoseconds per stereo voice-sample for each interpolation mode, and
// a 64-voice block at 48 kHz as a fraction of real time.
#include <benchmark/benchmark.h>

#include "engine/voice/VoiceEngineSettings.h"
#include "engine/bank/SampleBank.h"
#include "engine/voice/Interpolation.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceEngine.h"
#include "support/PreviousInterpolation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;

std::vector<float> noise (int frames, std::uint32_t seed, float gain)
{
    std::vector<float> s ((size_t) frames);
    for (auto& x : s)
    {
        seed = seed * 1664525u + 1013904223u;
        x = gain * ((float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f);
    }
    return s;
}

vdr::DecodedSample stereoLoop (double rate, int root, std::uint32_t seed)
{
    vdr::DecodedSample s;
    s.id = "loop";
    s.sourceSampleRate = rate;
    s.rootMidiNote = root;
    s.numChannels = 2;
    s.channels[0] = noise (88200, seed, 0.5f);
    s.channels[1] = noise (88200, seed + 1, 0.5f);
    s.loop = { true, 20000, 80000, 2000 };
    return s;
}

/** Stereo looped samples at 44.1 and 22.05 kHz and a mono one with rate segments. */
std::unique_ptr<vdr::SampleBank> makeBenchBank()
{
    auto bank = vdr::SampleBank::create();
    bank->bankId = "bench.bank";
    bank->samples.push_back (stereoLoop (44100.0, 60, 1));
    bank->samples.push_back (stereoLoop (22050.0, 48, 7));

    vdr::DecodedSample segmented;
    segmented.id = "segments";
    segmented.sourceSampleRate = 22050.0;
    segmented.rootMidiNote = 84;
    segmented.storageBitDepth = 8;
    segmented.channels[0] = noise (60000, 11, 0.4f);
    segmented.loop = { true, 10000, 59000, 500 };
    for (int i = 0; i < 12; ++i)
        segmented.rateSegments.push_back ({ i * 5000.0, i * 5000.0 + 4800.0, 16000.0 + 1000.0 * i, 18000.0 + 1000.0 * i, i * 5000.0, 4800.0 });
    bank->samples.push_back (std::move (segmented));

    for (int i = 0; i < 3; ++i)
    {
        vdr::SampleRegion r;
        r.keyLow = i * 43;
        r.keyHigh = std::min (127, i * 43 + 42);
        r.sampleIndex = i;
        r.gainDb = -3.0f;
        bank->regions.push_back (r);
    }

    juce::String error;
    if (! vdr::SampleBank::prepareLookup (*bank, error))
        std::abort();
    return bank;
}

vdr::VoiceEngineSettings settingsFor (int mode, int order)
{
    vdr::VoiceEngineSettings s; // factory defaults: filter on, LFO on without depth
    s.sampleInterpolationMode = mode;
    s.sampleFirOrder = order;
    return s;
}

// The cost of one voice's output sample, from the samples all iterations rendered.
void reportPerVoiceSample (benchmark::State& state, double samples)
{
    state.counters["ns_per_voice_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                                benchmark::Counter::kIs1000);
}

// After a block of reads of a stereoLoop: keeps them, and moves the position back into the sample.
void endReadBlock (const std::vector<float>& left, const std::vector<float>& right, double& position)
{
    benchmark::DoNotOptimize (left.data());
    benchmark::DoNotOptimize (right.data());
    if (position > 79000.0)
        position -= 60000.0;
}

// The reader alone: one set of weights per output sample, applied to both channels of a stereo
// sample, at positions a step apart. Reader is the engine's or the previous one.
template <typename Reader>
void readerPerSample (benchmark::State& state)
{
    const auto sample = stereoLoop (44100.0, 60, 3);
    const auto mode = (int) state.range (1);
    const auto order = (int) state.range (2);
    const bool gliding = state.range (4) != 0;
    const auto kind = vdr::interp::kindForMode (mode, order);
    const auto firOrder = vdr::interp::effectiveFirOrder (mode, order);
    const auto frames = sample.getNumFrames();
    // At the root (the step below 1, as most samples play) or a fifth up (above 1: the sinc
    // readers narrow their cutoff).
    const double step = 44100.0 / hostRate * (state.range (3) != 0 ? 1.4983 : 1.0);
    Reader reader;
    double position = 100.0;
    double glide = 1.0;

    for (auto _ : state)
    {
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            // The glide sweeps 1 % either way and back, so the step stays on its side of 1.
            const double at = gliding ? step * (glide = glide >= 1.01 ? 0.99 : glide + 1.0e-6) : step;
            reader.setPosition (kind, firOrder, position, at, frames);
            reader.readPair (sample.channels[0].data(), sample.channels[1].data(), left, right);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
            position += at;
            if (position > 80000.0)
                position -= 60000.0;
        }
    }

    reportPerVoiceSample (state, (double) state.iterations() * blockSize);
}

// Args: mode, FIR order, whether the step is above 1. Runs of reads at a fixed step from the
// tabulated weights, as a voice reads a stereo sample away from its ends and loop.
void BM_TabledRun (benchmark::State& state)
{
    const auto sample = stereoLoop (44100.0, 60, 3);
    const auto mode = (int) state.range (0);
    const auto kind = vdr::interp::kindForMode (mode, (int) state.range (1));
    const auto firOrder = vdr::interp::effectiveFirOrder (mode, (int) state.range (1));
    const double step = 44100.0 / hostRate * (state.range (2) != 0 ? 1.4983 : 1.0);
    const int key = vdr::interp::tableKey (kind, firOrder);

    vdr::interp::StepWeightTable stepWeights;
    stepWeights.allocate();
    vdr::interp::TabledRun run;
    if (step > 1.0)
    {
        while (run.rows == nullptr)
            run.rows = stepWeights.rowsFor (kind, firOrder, step, 64);
        run.stride = stepWeights.stride();
    }
    else
    {
        const auto& table = vdr::interp::InterpolationTables::get().phaseWeights();
        run.rows = table.rows (key, 0);
        run.stride = table.stride (key);
    }
    run.half = vdr::interp::directTap (key, false);
    run.first = sample.channels[0].data();
    run.second = sample.channels[1].data();

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    double position = 100.0;
    for (auto _ : state)
    {
        for (int done = 0; done < blockSize;)
            done += vdr::interp::readTabledRun (run, position, step, 80000.0, blockSize - done, left.data() + done, right.data() + done);
        endReadBlock (left, right, position);
    }

    reportPerVoiceSample (state, (double) state.iterations() * blockSize);
}

// Args: mode, FIR order. Reads above step 1 each at a step of its own (as under vibrato or a
// gliding source rate), noted by a voice and made a piece at a time.
void BM_GlidingReads (benchmark::State& state)
{
    const auto sample = stereoLoop (44100.0, 60, 3);
    const auto mode = (int) state.range (0);
    const auto kind = vdr::interp::kindForMode (mode, (int) state.range (1));
    const auto firOrder = vdr::interp::effectiveFirOrder (mode, (int) state.range (1));
    const vdr::interp::SincRun run { vdr::interp::tableKey (kind, firOrder), sample.channels[0].data(), sample.channels[1].data(), sample.getNumFrames() };

    // A fifth up, the step sweeping 1 % either way and back, in pieces of 64.
    constexpr int piece = 64;
    const double step = 44100.0 / hostRate * 1.4983;
    std::vector<double> positions ((size_t) piece), steps ((size_t) piece);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    double position = 100.0, glide = 1.0;
    for (auto _ : state)
    {
        for (int done = 0; done < blockSize; done += piece)
        {
            for (size_t i = 0; i < (size_t) piece; ++i)
            {
                positions[i] = position;
                steps[i] = step * (glide = glide >= 1.01 ? 0.99 : glide + 1.0e-6);
                position += steps[i];
            }
            vdr::interp::readSincAt (run, positions.data(), steps.data(), piece, left.data() + done, right.data() + done);
        }
        endReadBlock (left, right, position);
    }

    reportPerVoiceSample (state, (double) state.iterations() * blockSize);
}

// Args: reader (0 the engine's, 1 the previous one), interpolation mode, FIR order, whether the
// step is above 1, whether it glides (as under vibrato, changing every sample).
void BM_InterpolationPerSample (benchmark::State& state)
{
    if (state.range (0) == 0)
        readerPerSample<vdr::interp::InterpolationWeights> (state);
    else
        readerPerSample<vdr::bench::previous::InterpolationWeights> (state);
}

// Args: interpolation mode, FIR order.
void BM_VoicePerSample (benchmark::State& state)
{
    auto bank = makeBenchBank();
    const auto settings = settingsFor ((int) state.range (0), (int) state.range (1));
    vdr::Voice voice;
    voice.prepare (hostRate, blockSize);
    // A fifth above the root of the 22.05 kHz sample: the step (0.69) is below 1, as most notes read.
    voice.start (bank.get(), &bank->regions[1], 1, 55, 0.8f, 1, settings);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.clear();
        voice.render (buffer, 0, blockSize, settings);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    reportPerVoiceSample (state, (double) state.iterations() * blockSize);
    voice.clear();
}

enum class Chord
{
    held,      // past the attack and decay: both envelopes in their sustain
    silent,    // held, past a decay to a sustain of nothing
    silentFixedRate, // the same on the samples without rate segments (keys below 86)
    releasing, // released, with a long release running on both envelopes
    vibrato,   // held, with the LFO moving pitch and amplitude
    sweep      // just started, with the filter envelope sweeping the cutoff
};

// 64 voices spread over the keyboard, sounding at once.
void renderChord (benchmark::State& state, vdr::VoiceEngineSettings settings, Chord chord)
{
    auto bank = makeBenchBank();
    if (chord == Chord::releasing)
    {
        settings.ampEnvelope.releaseMs = 60000.0f;
        settings.filterEnvelope.releaseMs = 60000.0f;
    }
    if (chord == Chord::silent || chord == Chord::silentFixedRate)
        settings.ampEnvelope = { 2.0f, 80.0f, 0.0f, 250.0f, 1, 1, 1, 0.0f };
    if (chord == Chord::vibrato)
    {
        settings.lfoPmdCents = 30.0f;
        settings.lfoAmd = 0.2f;
    }
    if (chord == Chord::sweep)
    {
        settings.filterEnvelopeAmountOctaves = 3.0f;
        settings.filterEnvelope = { 5.0f, 60000.0f, 0.0f, 250.0f, 1, 1, 1, 0.0f };
    }
    vdr::VoiceEngine engine;
    engine.prepare (hostRate, blockSize);
    engine.setPolyphony (64);
    engine.setSampleBank (bank.get());

    const int keySpan = chord == Chord::silentFixedRate ? 62 : 80;
    for (int i = 0; i < 64; ++i)
        engine.noteOn (1 + i % 16, 24 + (i * 37) % keySpan, 0.4f + 0.009f * (float) i, settings);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer midi;

    // Past the attack and decay, as a held chord mostly is.
    for (int i = 0; i < 40; ++i)
    {
        buffer.clear();
        engine.renderBlock (buffer, midi, settings);
    }

    if (chord == Chord::releasing)
        for (int i = 0; i < 64; ++i)
            engine.noteOff (1 + i % 16, 24 + (i * 37) % 80, true);

    for (auto _ : state)
    {
        buffer.clear();
        engine.renderBlock (buffer, midi, settings);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    int active = 0;
    for (int i = 0; i < vdr::VoiceEngine::maxVoices; ++i)
        active += engine.getVoice (i).active ? 1 : 0;

    // Seconds of CPU per second of audio, and per voice and output sample.
    state.counters["voices"] = active;
    reportPerVoiceSample (state, (double) state.iterations() * blockSize * std::max (active, 1));
    state.counters["realtime_fraction"] = benchmark::Counter ((double) state.iterations() * blockSize / hostRate,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine.reset();
    engine.setSampleBank (nullptr);
}

// Args: interpolation mode, FIR order.
void BM_EngineBlock64Voices (benchmark::State& state)
{
    renderChord (state, settingsFor ((int) state.range (0), (int) state.range (1)), Chord::held);
}

// Args: interpolation mode, FIR order. The chord held after a decay to nothing: every voice rests.
void BM_EngineBlock64VoicesHeldSilent (benchmark::State& state)
{
    renderChord (state, settingsFor ((int) state.range (0), (int) state.range (1)), Chord::silent);
}

// The same on samples without rate segments: a resting voice's position moves on by whole runs.
void BM_EngineBlock64VoicesHeldSilentFixedRate (benchmark::State& state)
{
    renderChord (state, settingsFor ((int) state.range (0), (int) state.range (1)), Chord::silentFixedRate);
}

// Linear interpolation; the chord released, or swept by the filter envelope.
void BM_EngineBlock64VoicesReleasing (benchmark::State& state)
{
    renderChord (state, settingsFor (1, 0), Chord::releasing);
}

// Args: interpolation mode, FIR order. The chord held with vibrato and tremolo.
void BM_EngineBlock64VoicesVibrato (benchmark::State& state)
{
    renderChord (state, settingsFor ((int) state.range (0), (int) state.range (1)), Chord::vibrato);
}

void BM_EngineBlock64VoicesFilterSweep (benchmark::State& state)
{
    renderChord (state, settingsFor (1, 0), Chord::sweep);
}

void modes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "mode", "order" });
    b->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 1, 4 })->Args ({ 1, 8 })->Args ({ 1, 32 })->Args ({ 2, 0 })->Args ({ 3, 0 })->Args ({ 4, 0 });
}

// Every mode and every FIR order, each at a fixed and at a gliding step; the engine's reader and
// the previous one alternate, so that one run compares them under the same load.
void readerModes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "reader", "mode", "order", "up", "glide" });
    auto both = [b] (int mode, int order, int up, int glide)
    {
        b->Args ({ 0, mode, order, up, glide })->Args ({ 1, mode, order, up, glide });
    };

    for (int up = 0; up <= 1; ++up)
        for (int glide = 0; glide <= 1; ++glide)
        {
            for (int mode : { 0, 2, 3, 4 })
                both (mode, 0, up, glide);
            for (int order = 0; order <= 32; ++order)
                both (1, order, up, glide);
        }
}
} // namespace

BENCHMARK (BM_InterpolationPerSample)->Apply (readerModes);
BENCHMARK (BM_TabledRun)->ArgNames ({ "mode", "order", "up" })->ArgsProduct ({ { 1 }, { 3, 4, 8, 16, 32 }, { 0, 1 } })->Args ({ 2, 0, 0 })->Args ({ 2, 0, 1 });
BENCHMARK (BM_GlidingReads)->ArgNames ({ "mode", "order" })->Args ({ 1, 4 })->Args ({ 1, 8 })->Args ({ 1, 32 })->Args ({ 2, 0 })->Args ({ 4, 0 });
BENCHMARK (BM_VoicePerSample)->Apply (modes);
BENCHMARK (BM_EngineBlock64Voices)->Apply (modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesHeldSilent)->Apply (modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesHeldSilentFixedRate)->Apply (modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesReleasing)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesVibrato)->Apply (modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesFilterSweep)->Unit (benchmark::kMicrosecond);
