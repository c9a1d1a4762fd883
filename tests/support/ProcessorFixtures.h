#pragma once

// Header-only helpers for driving the real processor headless; shared with the benchmarks.

#include "core/PluginProcessor.h"
#include "engine/effects/ImpulseResponse.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace vdr::test
{
/** Sets a parameter to a value in its own units, as the host would (message thread). */
inline void setParameter (VelnoraDravoKeysAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameters (VelnoraDravoKeysAudioProcessor& processor, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

/** A stereo loudspeaker-like response: decaying noise, different on each channel. */
inline ImpulseResponse makeDecayingImpulseResponse (const juce::String& id, double sampleRate, double seconds, int seed)
{
    ImpulseResponse response;
    response.id = id;
    response.displayName = id;
    response.sampleRate = sampleRate;
    const int frames = juce::jmax (1, static_cast<int> (seconds * sampleRate));
    response.buffer.setSize (2, frames);
    juce::Random random (seed);
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < frames; ++frame)
        {
            const double decay = std::exp (-6.0 * frame / static_cast<double> (frames));
            response.buffer.setSample (channel, frame, static_cast<float> (decay * (random.nextFloat() - 0.5f) * 0.2f));
        }
    response.buffer.setSample (0, 0, 0.8f);
    response.buffer.setSample (1, 0, 0.8f);
    return response;
}

inline juce::MidiMessage noteOn (int channel, int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity));
}
} // namespace vdr::test
