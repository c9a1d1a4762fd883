#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** Builds the instrument's host-automatable parameters in their fixed order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vdr
