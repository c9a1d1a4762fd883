#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** The item index (a whole-numbered float) of a parameter with count items: 0 when count < 2,
    else the normalised value times (count - 1), rounded. */
float choiceIndexOf (const juce::AudioProcessorParameter& parameter, int count);

/** Selects item index of count items in one change gesture, even when it is already selected.
    Nothing happens when count <= 0. Message thread only. */
void setChoiceIndex (juce::AudioProcessorParameter& parameter, int index, int count);

/** A whole-numbered parameter's current real value, snapped and rounded. */
int readIndexParameter (const juce::RangedAudioParameter& parameter);

/** Writes a whole-numbered parameter's real value (snapped to the range) in one change gesture. */
void setIndexParameter (juce::RangedAudioParameter& parameter, int value);
} // namespace vdr
