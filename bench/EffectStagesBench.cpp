// Cost of each effect stage at 48 kHz in 512-sample stereo blocks. The "rtf" counter is CPU time
// over audio time (the fraction of real time one stage takes on one core).

#include "engine/effects/DacDegradationProcessor.h"
#include "engine/effects/ReverbProcessor.h"
#include "engine/effects/SaturationProcessor.h"
#include "engine/effects/SpeakerImpulseResponseProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;

// Fixed seeds give the same block on every run, with samples (nextFloat() - 0.5) * 0.5 in [-0.25,
// 0.25).
juce::AudioBuffer<float> noiseBlock (juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);

    return buffer;
}

void reportRealTimeFraction (benchmark::State& state)
{
    // Audio time is iterations times 512 frames over 48000 Hz, so 1000 iterations are about 10.67
    // s of audio.
    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / hostRate;
    // kIsRate divides by the measured time and kInvert flips that, so rtf is CPU time over audio
    // time: 0.1 s for 10.67 s of audio reads about 0.0094.
    state.counters["rtf"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DacDegradation (benchmark::State& state)
{
    const auto outputRate = static_cast<float> (state.range (0));
    const auto mode = static_cast<int> (state.range (1));
    const auto source = noiseBlock (1);
    auto block = source;

    vdr::DacDegradationProcessor dac;
    dac.prepare (hostRate);

    for (auto _ : state)
    {
        // The block is restored from the source before each pass, so every call sees the same
        // input rather than its own last output; the copy is part of the timed cost.
        block.makeCopyOf (source, true);
        // Fixed 12-bit depth with the post filter on, at cutoff 150 and slope 3; only the output
        // rate and the mode vary between runs.
        dac.process (block, outputRate, 12, mode, true, 150.0f, 3);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportRealTimeFraction (state);
}

BENCHMARK (BM_DacDegradation)
    ->ArgNames ({ "rate", "mode" })
    ->Args ({ 48000, 0 })
    ->Args ({ 24000, 0 })
    ->Args ({ 24000, 1 })
    ->Args ({ 24000, 2 })
    ->Args ({ 8000, 2 });

void BM_Reverb (benchmark::State& state)
{
    const auto source = noiseBlock (2);
    auto block = source;

    vdr::ReverbProcessor reverb;
    reverb.prepare (hostRate);

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        // The same fixed settings on every pass, so the reverb's ramps settle.
        reverb.process (block, 0.25f, 0.7f, 0.4f, 1.0f, false);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportRealTimeFraction (state);
}

BENCHMARK (BM_Reverb);

void BM_Saturation (benchmark::State& state)
{
    const auto source = noiseBlock (3);
    auto block = source;

    vdr::SaturationProcessor saturation;
    saturation.prepare (hostRate);

    int counter = 0;

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        // Alternating settings keep the ramps moving.
        const auto odd = (++counter & 1) != 0;
        saturation.process (block, odd ? 6.0f : 12.0f, odd ? 0.5f : 0.8f, -3.0f);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportRealTimeFraction (state);
}

BENCHMARK (BM_Saturation);

vdr::ImpulseResponse decayingResponse (const juce::String& id, int frames, juce::int64 seed)
{
    juce::Random random (seed);
    vdr::ImpulseResponse response;
    response.id = id;
    response.displayName = id;
    response.buffer.setSize (2, frames);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            response.buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-5.0f * (float) i / (float) frames));

    response.sampleRate = hostRate;
    return response;
}

/** args: response length in milliseconds, and 1 to keep both sides cross-fading all the time. */
void BM_SpeakerImpulseResponse (benchmark::State& state)
{
    // Milliseconds times 48 frames: 250 ms gives 12000 frames, 1000 ms gives 48000.
    const auto frames = static_cast<int> (state.range (0) * hostRate / 1000.0);
    const auto crossfading = state.range (1) != 0;

    vdr::ImpulseResponseList responses;

    // Three responses with seeds 10, 11 and 12, so the list is refused or taken as a whole.
    for (int i = 0; i < 3; ++i)
        responses.push_back (decayingResponse ("cab-" + juce::String (i), frames, 10 + i));

    vdr::SpeakerImpulseResponseProcessor stage;

    if (stage.setImpulseResponses (std::move (responses)).failed())
    {
        state.SkipWithError ("response list refused");
        return;
    }

    // Prepared only after the responses were accepted.
    stage.prepare (hostRate, blockSize, 2);

    const auto source = noiseBlock (4);
    auto block = source;

    // Settle on slots 1 and 2 before timing.
    for (int i = 0; i < 8; ++i)
    {
        block.makeCopyOf (source, true);
        stage.process (block, 1, 2, 0.5f, 1.0f);
    }

    juce::int64 blockIndex = 0;

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);

        // A fade lasts 960 samples, so a request that cycles through three slots every block is
        // taken up every second block and both sides always run two convolutions.
        const auto step = crossfading ? static_cast<int> (blockIndex++ % 3) : 0;
        // With fading off, step stays 0 and the request is always slots 1 and 2, the pair settled
        // on above.
        stage.process (block, 1 + step, 1 + (step + 1) % 3, 0.5f, 1.0f);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportRealTimeFraction (state);
}

BENCHMARK (BM_SpeakerImpulseResponse)
    ->ArgNames ({ "ms", "fading" })
    ->Args ({ 250, 0 })
    ->Args ({ 250, 1 })
    ->Args ({ 1000, 0 })
    ->Args ({ 1000, 1 })
    ->Unit (benchmark::kMicrosecond);
} // namespace
