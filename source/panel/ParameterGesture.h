#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** Writes one normalised value as a complete change gesture, so a host records it as one
    automation touch. Message thread only. */
void writeInGesture (juce::AudioProcessorParameter& parameter, float normalisedValue);

/** Keeps at most one change gesture of a parameter open and guarantees that it is closed: by
    end(), or at the latest by the destructor. Used by the widgets whose drags span many mouse
    events. Message thread only. */
class OpenGesture
{
public:
    OpenGesture() = default;
    ~OpenGesture() { end(); }

    OpenGesture (const OpenGesture&) = delete;
    OpenGesture& operator= (const OpenGesture&) = delete;

    void begin (juce::AudioProcessorParameter& parameter);
    void end();
    bool isOpen() const noexcept { return parameter != nullptr; }

private:
    juce::AudioProcessorParameter* parameter = nullptr;
};
} // namespace vdr
