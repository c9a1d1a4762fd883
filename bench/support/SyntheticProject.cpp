/*
 * Builds an in-memory project for the benchmarks, shaped like a factory library. makeSample fills
 * each sample with seeded noise; makeSyntheticProject pushes those samples into a new bank with
 * one key region each, copies every region into a single mapping, then adds decaying speaker
 * responses and presets that all share that mapping. The bank's lookup is prepared only after the
 * loop has pushed every region.
 */
#include "support/SyntheticProject.h"

#include <cmath>

namespace vdr::bench
{
namespace
{
constexpr int responseCount = 4;
constexpr int presetCount = 11;

DecodedSample makeSample (int index, int frames)
{
    DecodedSample s;
    s.id = "sample." + juce::String (index);
    s.sourceSampleRate = 44100.0;
    s.rootMidiNote = 24 + index * 8;
    s.numChannels = 2;
    s.storageBitDepth = 16;
    // Seeding with index + 1 makes each sample's noise the same on every run while differing
    // between samples.
    juce::Random random (index + 1);
    for (auto& channel : s.channels)
    {
        // Each value is nextInt (65535) - 32767, from -32767 to 32767, divided by 32768, so it
        // stays strictly inside -1 to 1.
        channel.resize ((std::size_t) frames);
        for (auto& v : channel)
            v = static_cast<float> (random.nextInt (65535) - 32767) / 32768.0f;
    }
    return s;
}
} // namespace

DecodedProject makeSyntheticProject (int sampleCount, int framesPerSample, int responseFrames)
{
    DecodedProject p;
    p.model.projectId = "project.bench";
    p.model.displayName = "Benchmark Library";

    p.combo.bank = SampleBank::create();
    auto& bank = *p.combo.bank;
    bank.bankId = "user.bench";
    bank.displayName = "Benchmark Bank";
    SampleMapping mapping;
    mapping.encryptedBankId = bank.bankId;
    for (int i = 0; i < sampleCount; ++i)
    {
        bank.samples.push_back (makeSample (i, framesPerSample));
        SampleRegion region;
        region.keyLow = i * 10;
        // Regions are ten keys wide and the last runs to 127; with four samples: 0–9, 10–19,
        // 20–29, 30–127.
        region.keyHigh = i == sampleCount - 1 ? 127 : i * 10 + 9;
        region.sampleIndex = i;
        bank.regions.push_back (region);

        SampleMappingRegion m;
        m.encryptedObjectId = bank.samples.back().id;
        m.keyLow = region.keyLow;
        m.keyHigh = region.keyHigh;
        m.rootMidiNote = bank.samples.back().rootMidiNote;
        mapping.regions.push_back (m);
    }
    juce::String error;
    SampleBank::prepareLookup (bank, error);

    for (int i = 0; i < responseCount; ++i)
    {
        ProjectImpulseResponse r;
        r.id = "ir." + juce::String (i);
        r.displayName = juce::String (i);
        r.sampleRate = 48000.0;
        r.samples.setSize (2, responseFrames);
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < responseFrames; ++f)
                r.samples.setSample (c, f, std::exp (-f / 2000.0f) * (f % 2 == 0 ? 1.0f : -1.0f));
        p.impulseResponses.push_back (std::move (r));
    }

    for (int i = 0; i < presetCount; ++i)
    {
        ProgramRecord preset;
        preset.id = "preset." + juce::String (i);
        preset.displayName = "Preset " + juce::String (i);
        preset.sampleMapping = mapping;
        preset.speakerIrId = "ir." + juce::String (i % responseCount);
        // The +1 matches the speaker slot order, where the identity slot precedes the project's
        // responses, so "ir.0" sits at slot 1.
        preset.audio.irIndex = i % responseCount + 1;
        preset.audio.masterGainDb = -6.0f + (float) i * 0.25f;
        p.presets.push_back (preset);
    }
    p.currentPresetId = p.presets.front().id;
    p.combo.tone = p.presets.front().audio;
    return p;
}
} // namespace vdr::bench
