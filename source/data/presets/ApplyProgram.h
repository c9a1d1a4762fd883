#pragma once

#include "data/presets/ProgramRecord.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** Sets the 66 parameters from a program's tone, all or nothing: a program that fails the
    preset validation, or a parameter state that lacks one of the ids, leaves every parameter
    as it was. With withGestures, each parameter's change is wrapped in a host gesture.
    Message thread only. */
juce::Result applyProgramToParameters (const ProgramRecord& program, juce::AudioProcessorValueTreeState& parameters,
                                       bool withGestures);
} // namespace vdr
