#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vdr
{
/** Linear gain of the master gain parameter: 10^(dB / 20) in single precision; -100 dB and below,
    and a value that is not a number, mean silence. */
float masterGainFromDecibels (float decibels) noexcept;

/** Length of the master gain ramp: 20 ms, rounded down to whole samples. */
int masterGainRampSteps (double sampleRate) noexcept;

/** Steers the smoother to the gain of targetDecibels and applies it sample by sample to every
    channel. A new target restarts the ramp from the current gain; an unchanged one leaves a
    running ramp alone. The buffer counts as written afterwards.

    Called on the audio thread; never allocates, locks or throws.
*/
void applyMasterGain (juce::SmoothedValue<float>& gain, float targetDecibels, juce::AudioBuffer<float>& buffer) noexcept;
} // namespace vdr
