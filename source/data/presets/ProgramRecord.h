#pragma once

#include "parameters/ParameterSnapshot.h"
#include "data/presets/SampleMapping.h"

#include <juce_core/juce_core.h>

namespace vdr
{
/** One program: its identity, where it comes from, the speaker responses it uses, the samples
    it maps to keys and its complete tone. A plain value; copy and move freely. */
struct ProgramRecord
{
    /** Origins as stored in `origin`. */
    static constexpr int builtInOrigin = 0;
    static constexpr int userOrigin = 1;

    int schemaVersion = 1;
    juce::String id;
    juce::String displayName;
    int origin = userOrigin;
    juce::String speakerIrId { "identity" };
    juce::String farSpeakerIrId { "identity" };
    SampleMapping sampleMapping;
    ParameterSnapshot audio;
    bool reducerSampleRateFollowsHost = false;
};
} // namespace vdr
