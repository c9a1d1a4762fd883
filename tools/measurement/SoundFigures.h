#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vdr::voicing
{
/** What a listener would judge of one stereo recording of a note or phrase. */
struct SoundFigures
{
    /** Loudness-weighted level of both channels together, in dB, as a loudness meter reads it
        (a full-scale 1 kHz sine on both channels reads 0 dB). */
    double levelDb = -200.0;
    /** Correlation of the weighted left and right channels, -1 to 1 (1 when either is silent). */
    double correlation = 1.0;
    /** How much quieter the mono sum (L + R) / 2 on both channels is than the stereo pair. */
    double monoLossDb = 0.0;
    /** Share of the energy above 2 kHz, in dB (0 dB: all of it). */
    double highShareDb = -200.0;
    /** The larger constant offset of the two channels, from a Blackman-Harris weighted mean (a
        note's onset and decay leave no offset in it), in dBFS. */
    double dcDb = -200.0;
};

/** Measures the first `numSamples` samples of a buffer of one or two channels (one channel is
    taken as both sides). Pure function; any thread. */
SoundFigures measureSound (const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate);

/** 10 log10 of a power ratio, with silence floored at -200 dB. */
double powerToDecibels (double power) noexcept;
} // namespace vdr::voicing
