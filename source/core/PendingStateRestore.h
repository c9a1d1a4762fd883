#pragma once

#include "data/presets/SampleMapping.h"
#include "parameters/ParameterSnapshot.h"

#include <juce_core/juce_core.h>

namespace vdr
{
/** The sound a state restore puts back on top of the program it selects, once the program's
    project and bank are loaded. A plain value; the processor keeps at most one, handed over to the
    program selection of the same generation. */
struct PendingStateRestore
{
    /** The parameter values as the restore installed them. */
    ParameterSnapshot parameters;
    /** The saved near speaker response id; may be empty. */
    juce::String speakerIrId;
    /** The saved far speaker response id; "identity" when the state had none. */
    juce::String farSpeakerIrId { "identity" };
    /** The saved text of the active preset; the selection keeps it, so that a state saved again
        after the restore holds the same bytes. Empty when the state had none. */
    juce::String presetJson;
    /** The sample mapping the state restored, and the saved text that gave it (empty when the
        preset text or the bank id gave it); the selection keeps that form while the program's
        mapping reads back the same. */
    SampleMapping mapping;
    juce::String mappingJson;
};
} // namespace vdr
