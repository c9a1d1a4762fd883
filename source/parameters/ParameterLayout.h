#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace vdr
{
/** Every parameter id carries this version; hosts key their automation on (id, version). */
inline constexpr int parameterVersion = 1;

inline constexpr int parameterCount = 66;

/** The parameter ids in the order the host sees them, which is also the order of the fields of
    the parameter snapshot and of the saved parameter tree. Never rename or reorder an entry:
    hosts identify automation by a hash of the id. */
inline constexpr std::array<const char*, parameterCount> parameterIds {
    "masterGainDb",
    "polyphony",
    "standardPitchInputMode",
    "standardPitchCents",
    "standardPitchA4Hz",
    "standardPitchCrystalKHz",
    "attackMs",
    "decayMs",
    "sustain",
    "releaseMs",
    "envelopeCurve",
    "envelopeDecayCurve",
    "envelopeReleaseCurve",
    "envelopeReleaseMinimumLevel",
    "envelopeQuantizationLevels",
    "retriggerCutoffEnabled",
    "retriggerCutoffMs",
    "triggerDelayMs",
    "lfoEnabled",
    "lfoWaveform",
    "lfoPitchQuantizationCents",
    "lfoRateHz",
    "lfoDelayMs",
    "lfoPmdCents",
    "lfoAmd",
    "filterEnabled",
    "filterType",
    "filterCutoffHz",
    "filterVelocityMinimumPercent",
    "filterVelocityMode",
    "filterQ",
    "filterEnvelopeAmountOctaves",
    "filterEnvelopeAttackMs",
    "filterEnvelopeDecayMs",
    "filterEnvelopeSustain",
    "filterEnvelopeReleaseMs",
    "filterEnvelopeCurve",
    "filterEnvelopeDecayCurve",
    "filterEnvelopeReleaseCurve",
    "velocityCurve",
    "velocitySensitivity",
    "reverbEnabled",
    "reverbDryWet",
    "reverbRoomSize",
    "reverbDamping",
    "reverbWidth",
    "reverbFreeze",
    "irIndex",
    "farIrIndex",
    "irDistanceMix",
    "irWet",
    "irEnabled",
    "sampleBitDepth",
    "sampleInterpolationMode",
    "sampleFirOrder",
    "reducerEnabled",
    "reducerSampleRateHz",
    "reducerBitDepth",
    "reducerMode",
    "reducerPostFilterEnabled",
    "reducerPostFilterCutoffPercent",
    "reducerPostFilterSlope",
    "saturationEnabled",
    "saturationDriveDb",
    "saturationMix",
    "saturationOutputDb"
};

/** Creates a float parameter with its unit label; like every number parameter of the layout it
    shows hosts the panel's value text and reads typed text by the panel's rules. */
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id,
                                                               const juce::String& name,
                                                               juce::NormalisableRange<float> range,
                                                               float defaultValue,
                                                               const juce::String& label);

/** Builds the instrument's 66 host-automatable parameters in their fixed order.
    Called on the message thread, once per processor. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vdr
