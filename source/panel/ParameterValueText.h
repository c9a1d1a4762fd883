#pragma once

#include "parameters/ParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace vdr
{
/** The envelope quantisation has no single level: for "envelopeQuantizationLevels" a value
    between 0 and 2 goes on to 2 when moving up and back to 0 (continuous) otherwise. Any other
    parameter's value is returned as it is. */
double skipQuantisationLevelOne (const juce::String& paramId, double value, bool up) noexcept;

/** The panel's text of a parameter's current value, with the unit and number of decimals its id
    calls for. "Continuous" is returned as the English key: callers translate it.
    Message thread only; reads the parameter's value once. */
juce::String formatParameterValue (const juce::AudioProcessorParameter& parameter, const juce::String& paramId);

/** The normalised value (0..1) that typed text stands for, or nothing when the text cannot be
    read as a value (the caller then leaves the parameter unchanged). Understands per cent,
    seconds for millisecond parameters, "k" for kilohertz and the continuous word in each UI
    language for the quantisation parameters. Out-of-range numbers are limited to the range.
    Message thread only. */
std::optional<float> parseTypedValue (const juce::RangedAudioParameter& parameter,
                                      const juce::String& paramId,
                                      juce::String text);
} // namespace vdr
