// Costs of the bank's audio-thread paths (region lookup, taking and giving back the current bank)
// and of the per-sample envelope step, against the linear region scan as the reference.
#include "engine/bank/SampleBank.h"
#include "engine/bank/SampleBankRegistry.h"
#include "engine/voice/VoiceEnvelope.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
// Builds a bank with one silent 64-frame sample and numRegions regions. The prepare flag decides
// whether prepareLookup runs, and that is the only difference between the two findRegion
// benchmarks.
std::unique_ptr<vdr::SampleBank> makeBankWithRegions (int numRegions, bool prepare)
{
    auto bank = vdr::SampleBank::create();
    bank->bankId = "bench.bank";
    vdr::DecodedSample sample;
    sample.id = "s";
    sample.channels[0].assign (64, 0.0f);
    bank->samples.push_back (sample);

    // One velocity layer per key, then ever-narrower overlapping zones.
    for (int i = 0; i < numRegions; ++i)
    {
        vdr::SampleRegion region;
        region.keyLow = i % 128;
        // For example, i = 300 gives keyLow 44, keyHigh 44 + (2 % 12) = 46 and velocityLow 1 + 42
        // = 43, so zones overlap more as i grows.
        region.keyHigh = std::min (127, region.keyLow + (i / 128) % 12);
        region.velocityLow = 1 + (i / 7) % 100;
        region.velocityHigh = 127;
        bank->regions.push_back (region);
    }

    if (prepare)
    {
        juce::String error;
        vdr::SampleBank::prepareLookup (*bank, error);
    }
    return bank;
}

void findRegion (benchmark::State& state, bool prepared)
{
    const auto bank = makeBankWithRegions (static_cast<int> (state.range (0)), prepared);
    int key = 0, velocity = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (vdr::SampleBank::findRegion (*bank, key, velocity));
        // Stepping by 37, an odd number, modulo 128 visits every key before repeating. The
        // velocity stays in 1..127: 1 becomes 55, and 100 becomes 27.
        key = (key + 37) & 127;
        velocity = 1 + (velocity + 53) % 127;
    }
}

void BM_FindRegionPreparedTable (benchmark::State& state) { findRegion (state, true); }
void BM_FindRegionLinearScan (benchmark::State& state) { findRegion (state, false); }
BENCHMARK (BM_FindRegionPreparedTable)->Arg (16)->Arg (4096);
BENCHMARK (BM_FindRegionLinearScan)->Arg (16)->Arg (4096);

void BM_PrepareLookup (benchmark::State& state)
{
    auto bank = makeBankWithRegions (static_cast<int> (state.range (0)), false);
    juce::String error;
    // The same bank is prepared again on each iteration, so this times a full rebuild of the
    // lookup for 16 or 4096 regions.
    for (auto _ : state)
        benchmark::DoNotOptimize (vdr::SampleBank::prepareLookup (*bank, error));
}
BENCHMARK (BM_PrepareLookup)->Arg (16)->Arg (4096)->Unit (benchmark::kMicrosecond);

void BM_AcquireAndReleaseCurrentBank (benchmark::State& state)
{
    vdr::SampleBankRegistry registry;
    registry.publishOwned (vdr::SampleBank::makeSilent());
    for (auto _ : state)
        vdr::SampleBank::releaseRef (registry.acquireCurrent());
}
BENCHMARK (BM_AcquireAndReleaseCurrentBank);

// 64 voices x 2 envelopes for one 512-sample block, in the exponential decay and in the final ramp.
void BM_EnvelopeBlock (benchmark::State& state)
{
    // 128 envelopes stand for 64 voices with two envelopes each.
    std::array<vdr::VoiceEnvelope, 128> envelopes;
    vdr::VoiceEnvelope::Parameters parameters;
    parameters.attackMs = 0.0f;
    parameters.decayMs = 1.0e6f;
    parameters.releaseMinimumLevel = 0.5f;
    for (auto& envelope : envelopes)
    {
        envelope.prepare (48000.0);
        envelope.noteOn (parameters);
        // One sample is taken before noteOff, because the comment below relies on the level having
        // reached 1.
        envelope.getNextSample();
        if (state.range (0) == 1)
            envelope.noteOff(); // level 1 is above the floor: release first; ramp comes after
    }

    float sink = 0.0f;
    for (auto _ : state)
    {
        for (auto& envelope : envelopes)
        {
            // An envelope that has run to idle is restarted as in setup, so every timed block
            // keeps working in the chosen stage.
            if (envelope.getState() == vdr::VoiceEnvelope::idle)
            {
                envelope.noteOn (parameters);
                envelope.getNextSample();
                if (state.range (0) == 1)
                    envelope.noteOff();
            }
            for (int i = 0; i < 512; ++i)
                sink += envelope.getNextSample();
        }
    }
    benchmark::DoNotOptimize (sink);
    // Each iteration steps 128 envelopes by 512 samples.
    state.SetItemsProcessed (state.iterations() * 128 * 512);
}
// Arg 0 times the decay, and arg 1 times the release followed by the ramp.
BENCHMARK (BM_EnvelopeBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
