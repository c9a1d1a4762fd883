#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace vdr
{
/** A scaled design length in whole pixels, halves away from zero (the framework's roundToInt
    rounds them to even, which would make equal design lengths differ by a pixel). */
inline int roundedPixels (float x) noexcept
{
    return static_cast<int> (std::lround (x));
}

/** The parameter of an id that the instrument's layout always holds; a missing one is a
    programming error caught in debug builds. */
inline juce::RangedAudioParameter& requireParameter (juce::AudioProcessorValueTreeState& state, const juce::String& paramId)
{
    auto* parameter = state.getParameter (paramId);
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace vdr
