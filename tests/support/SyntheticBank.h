#pragma once

// Header-only so that the benchmarks can share it without linking the test support library.

#include "engine/bank/SampleBank.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vdr::test
{
/** How one generated sample sounds and is stored. */
struct SyntheticSample
{
    double sampleRate = 44100.0;
    int numChannels = 1;
    double seconds = 1.0;
    int rootNote = 60;
    bool loop = true;
    bool rateSegments = false; ///< the stored rate glides up by a tenth over the sample
};

/** A prepared in-memory bank whose samples are sines at their root pitch (slightly detuned on the
    second channel), each looping over whole periods near its end when asked. The samples share the
    keyboard in equal key ranges, every velocity mapped. */
inline std::unique_ptr<SampleBank> makeSyntheticBank (const std::vector<SyntheticSample>& specs,
                                                      const juce::String& bankId = "test.synthetic")
{
    auto bank = SampleBank::create();
    bank->bankId = bankId;
    bank->displayName = "Synthetic";

    const int numSamples = static_cast<int> (specs.size());
    for (int index = 0; index < numSamples; ++index)
    {
        const auto& spec = specs[static_cast<size_t> (index)];
        DecodedSample sample;
        sample.id = "synthetic-" + juce::String (index);
        sample.sourceSampleRate = spec.sampleRate;
        sample.rootMidiNote = spec.rootNote;
        sample.numChannels = spec.numChannels;

        const double frequency = 440.0 * std::pow (2.0, (spec.rootNote - 69) / 12.0);
        const int frames = static_cast<int> (spec.seconds * spec.sampleRate);
        for (int channel = 0; channel < spec.numChannels; ++channel)
        {
            auto& pcm = sample.channels[static_cast<size_t> (channel)];
            pcm.resize (static_cast<size_t> (frames));
            const double channelFrequency = frequency * (channel == 0 ? 1.0 : 1.003);
            for (int frame = 0; frame < frames; ++frame)
                pcm[static_cast<size_t> (frame)] = 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * channelFrequency * frame / spec.sampleRate));
        }

        if (spec.loop)
        {
            const int period = juce::jmax (2, static_cast<int> (std::round (spec.sampleRate / frequency)));
            const int loopFrames = juce::jmax (2 * period, (frames / 4 / period) * period);
            sample.loop.enabled = true;
            sample.loop.endFrame = frames;
            sample.loop.startFrame = frames - loopFrames;
            sample.loop.crossfadeFrames = juce::jmin (period, loopFrames / 2 - 1);
        }

        if (spec.rateSegments)
        {
            RateSegment segment;
            segment.storedStartFrame = 0.0;
            segment.storedEndFrame = static_cast<double> (frames);
            segment.rateStartHz = spec.sampleRate;
            segment.rateEndHz = spec.sampleRate * 1.1;
            segment.originalStartFrame = 0.0;
            segment.originalFrameCount = static_cast<double> (frames);
            sample.rateSegments.push_back (segment);
        }

        bank->samples.push_back (std::move (sample));

        SampleRegion region;
        region.keyLow = index * 128 / numSamples;
        region.keyHigh = (index + 1) * 128 / numSamples - 1;
        region.sampleIndex = index;
        bank->regions.push_back (region);
    }

    juce::String error;
    if (! SampleBank::prepareLookup (*bank, error))
    {
        jassertfalse;
        return nullptr;
    }
    return bank;
}
} // namespace vdr::test
