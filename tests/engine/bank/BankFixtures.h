#pragma once

#include "engine/bank/SampleBank.h"

#include <initializer_list>
#include <memory>

namespace vdr::test
{
/** A short valid sample: `frames` frames of a small ramp on each of its channels. */
inline DecodedSample makeSample (const juce::String& id, int numChannels = 1, int frames = 8)
{
    DecodedSample sample;
    sample.id = id;
    sample.sourceSampleRate = 44100.0;
    sample.rootMidiNote = 60;
    sample.storageBitDepth = 16;
    sample.numChannels = numChannels;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < frames; ++i)
            sample.channels[static_cast<size_t> (channel)].push_back (0.01f * static_cast<float> (i));
    return sample;
}

inline SampleRegion makeRegion (int keyLow, int keyHigh, int velocityLow, int velocityHigh, int sampleIndex = 0)
{
    SampleRegion region;
    region.keyLow = keyLow;
    region.keyHigh = keyHigh;
    region.velocityLow = velocityLow;
    region.velocityHigh = velocityHigh;
    region.sampleIndex = sampleIndex;
    return region;
}

/** A valid bank with a mono sample at position 0, a stereo sample at position 1 and one region
    over the whole keyboard. */
inline std::unique_ptr<SampleBank> makeValidBank (const juce::String& bankId = "test.bank")
{
    auto bank = SampleBank::create();
    bank->bankId = bankId;
    bank->displayName = "Test bank";
    bank->samples.push_back (makeSample ("mono"));
    bank->samples.push_back (makeSample ("stereo", 2));
    bank->regions.push_back (makeRegion (0, 127, 1, 127));
    return bank;
}

inline std::unique_ptr<SampleBank> makeBankWithRegions (std::initializer_list<SampleRegion> regions)
{
    auto bank = makeValidBank();
    bank->regions.assign (regions);
    return bank;
}

inline std::unique_ptr<SampleBank> makePreparedBank (const juce::String& bankId = "test.bank")
{
    auto bank = makeValidBank (bankId);
    juce::String error;
    SampleBank::prepareLookup (*bank, error);
    return bank;
}
} // namespace vdr::test
