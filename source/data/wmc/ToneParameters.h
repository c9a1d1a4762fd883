#pragma once

#include "parameters/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** Sets all 66 parameters from a tone, as one change: every parameter is looked up first, so a
    layout that lacks one fails with "APVTS layout is missing parameter: " and the id before any
    parameter moves. With withGestures, a change gesture is begun on all 66 before the first value
    is set and ended on all 66 after the last. Values outside a parameter's range are clamped to
    its nearest end by the parameter's own conversion; the legacy interpolation mode 4 is applied
    as mode 1 (FIR order 3 when it was 0) and the sample rate as a whole number. The tone itself is
    not checked here: callers validate the program it belongs to first.
    Message thread only (hosts are notified synchronously). */
juce::Result applyToneToParameters (const ParameterSnapshot& tone, juce::AudioProcessorValueTreeState& parameters,
                                    bool withGestures);
} // namespace vdr
