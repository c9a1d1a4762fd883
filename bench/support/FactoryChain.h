#pragma once

#include "engine/effects/ImpulseResponse.h"
#include "parameters/ParameterSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vdr::bench
{
/** What the effect chain of one factory program is made of: its settings and the speaker responses
    in the positions the program's indices refer to (the built-in pass-through first). */
struct FactoryChain
{
    juce::String name;
    ParameterSnapshot settings;
    ImpulseResponseList responses;
};

/** The factory programs' chains, decoded once from the image built into the instrument. Any
    thread after the first call has returned. */
const std::vector<FactoryChain>& factoryChains();

/** Stereo programme material for a chain's input: a few partials of a chord with a little noise,
    about -14 dBFS, different on the two channels. */
juce::AudioBuffer<float> chordMaterial (double sampleRate, int numSamples);
} // namespace vdr::bench
