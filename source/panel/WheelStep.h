#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vdr
{
/** Fractional wheel movement carried between events by one widget; 0 at construction. */
using WheelState = double;

/** The mouse-wheel rule of the panel's knobs and readouts: ten steps per unit of wheel delta,
    accumulated across events and reset when the direction reverses; a per-parameter step
    (shift a tenth, ctrl ten times), never below the range's interval. Returns the new
    normalised value, or nothing when no whole tick has accumulated. An applied tick always
    moves the normalised value, by one float ulp when the step is lost to float precision.
    Message thread only. */
std::optional<float> wheelStep (WheelState& state,
                                juce::RangedAudioParameter& parameter,
                                const juce::String& paramId,
                                const juce::ModifierKeys& modifiers,
                                const juce::MouseWheelDetails& wheel);

/** Applies wheelStep to parameter and writes the new value in one change gesture when it
    differs from the current one. Returns whether a value was written, so the caller knows to
    refresh what it shows. Message thread only. */
bool applyWheelStep (WheelState& state,
                     juce::RangedAudioParameter& parameter,
                     const juce::String& paramId,
                     const juce::ModifierKeys& modifiers,
                     const juce::MouseWheelDetails& wheel);
} // namespace vdr
