// Cost of the voice renderer: nanoseconds per stereo voice-sample for each interpolation mode, and
// a 64-voice block at 48 kHz as a fraction of real time.
#include <benchmark/benchmark.h>

#include "engine/voice/VoiceEngineSettings.h"
#include "engine/bank/SampleBank.h"
#include "engine/voice/Interpolation.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceEngine.h"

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

// Args: interpolation mode, FIR order. The reader alone: one set of weights per output sample,
// applied to both channels of a stereo sample, at positions a fixed step apart.
void BM_InterpolationPerSample (benchmark::State& state)
{
    const auto sample = stereoLoop (44100.0, 60, 3);
    const auto mode = (int) state.range (0);
    const auto order = (int) state.range (1);
    const auto kind = vdr::interp::kindForMode (mode, order);
    const auto firOrder = vdr::interp::effectiveFirOrder (mode, order);
    const auto frames = sample.getNumFrames();
    const double step = 44100.0 / hostRate * 1.4983; // a fifth up: the sinc readers narrow their cutoff
    vdr::interp::InterpolationWeights reader;
    double position = 100.0;

    for (auto _ : state)
    {
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            reader.setPosition (kind, firOrder, position, step, frames);
            reader.readPair (sample.channels[0].data(), sample.channels[1].data(), left, right);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
            position += step;
            if (position > 80000.0)
                position -= 60000.0;
        }
    }

    state.counters["ns_per_voice_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                                benchmark::Counter::kIs1000);
}

// Args: interpolation mode, FIR order.
void BM_VoicePerSample (benchmark::State& state)
{
    auto bank = makeBenchBank();
    const auto settings = settingsFor ((int) state.range (0), (int) state.range (1));
    vdr::Voice voice;
    voice.prepare (hostRate, blockSize);
    // A fifth above the root: the step is above 1, so the sinc readers narrow their cutoff.
    voice.start (bank.get(), &bank->regions[1], 1, 55, 0.8f, 1, settings);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.clear();
        voice.render (buffer, 0, blockSize, settings);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_voice_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                                benchmark::Counter::kIs1000);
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

    // Seconds of CPU per second of audio.
    state.counters["voices"] = active;
    state.counters["ns_per_voice_sample"] = benchmark::Counter ((double) state.iterations() * blockSize * std::max (active, 1),
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                                benchmark::Counter::kIs1000);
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

// Linear interpolation; the chord released, held with vibrato and tremolo, or swept by the
// filter envelope.
void BM_EngineBlock64VoicesReleasing (benchmark::State& state)
{
    renderChord (state, settingsFor (1, 0), Chord::releasing);
}

void BM_EngineBlock64VoicesVibrato (benchmark::State& state)
{
    renderChord (state, settingsFor (1, 0), Chord::vibrato);
}

void BM_EngineBlock64VoicesFilterSweep (benchmark::State& state)
{
    renderChord (state, settingsFor (1, 0), Chord::sweep);
}

void modes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "mode", "order" });
    b->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 1, 8 })->Args ({ 1, 32 })->Args ({ 2, 0 })->Args ({ 3, 0 })->Args ({ 4, 0 });
}
} // namespace

BENCHMARK (BM_InterpolationPerSample)->Apply (modes);
BENCHMARK (BM_VoicePerSample)->Apply (modes);
BENCHMARK (BM_EngineBlock64Voices)->Apply (modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesHeldSilent)->Apply (modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesHeldSilentFixedRate)->Apply (modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesReleasing)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesVibrato)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EngineBlock64VoicesFilterSweep)->Unit (benchmark::kMicrosecond);
