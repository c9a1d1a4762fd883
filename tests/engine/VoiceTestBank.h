#pragma once

#include "engine/voice/VoiceEngineSettings.h"
#include "engine/bank/SampleBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace vdr::test
{
/** A mono 16-bit sample whose frames are the given values. */
inline DecodedSample makeSample (std::vector<float> frames, double rate = 48000.0, int rootNote = 60, int storageBits = 16)
{
    DecodedSample s;
    s.id = "sample";
    s.sourceSampleRate = rate;
    s.rootMidiNote = rootNote;
    s.storageBitDepth = storageBits;
    s.numChannels = 1;
    s.channels[0] = std::move (frames);
    return s;
}

/** Frames 0.001 x index: the output at any sample tells which frame was read. */
inline std::vector<float> rampFrames (int count)
{
    std::vector<float> frames ((size_t) count);
    for (int i = 0; i < count; ++i)
        frames[(size_t) i] = 0.001f * (float) i;
    return frames;
}

inline std::vector<float> constantFrames (int count, float value)
{
    return std::vector<float> ((size_t) count, value);
}

/** A region over every key and velocity playing sample 0 (or the given one). */
inline SampleRegion fullRegion (int sampleIndex = 0)
{
    SampleRegion r;
    r.sampleIndex = sampleIndex;
    return r;
}

/** A prepared bank holding the samples and regions; fails the calling test when it is invalid. */
inline std::unique_ptr<SampleBank> makeBank (std::vector<DecodedSample> samples, std::vector<SampleRegion> regions = { fullRegion() })
{
    auto bank = SampleBank::create();
    bank->bankId = "test.bank";
    bank->samples = std::move (samples);
    bank->regions = std::move (regions);
    juce::String error;
    if (! SampleBank::prepareLookup (*bank, error))
        ADD_FAILURE() << error;
    return bank;
}

/** Settings under which a voice reproduces its sample exactly: instant attack to full level and
    instant release, unity velocity gain, no filter, LFO, quantisation or bit reduction. */
inline VoiceEngineSettings plainSettings()
{
    VoiceEngineSettings s;
    s.ampEnvelope = { 0.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0, 0.0f };
    s.filterEnvelope = { 0.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0, 0.0f };
    s.filterEnabled = false;
    s.velocitySensitivity = 0.0f;
    s.lfoEnabled = false;
    s.sampleBitDepth = 16;
    s.sampleInterpolationMode = 1;
    s.sampleFirOrder = 0;
    return s;
}

/** Settings with a long release, so that released voices stay audible. */
inline VoiceEngineSettings longReleaseSettings()
{
    auto s = plainSettings();
    s.ampEnvelope.releaseMs = 10000.0f;
    return s;
}

inline juce::MidiMessage noteOnMessage (int channel, int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}
} // namespace vdr::test
