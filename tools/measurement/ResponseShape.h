#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vdr::voicing
{
/** How one channel of a loudspeaker response colours and places the sound. */
struct ResponseShape
{
    /** The deepest valley of the magnitude response between 200 Hz and 5 kHz, smoothed over a
        sixth of an octave: how far a point lies below the lower of the highest points on either
        side of it, in dB. A response that only rolls off has no valley. */
    double deepestDipDb = 0.0;
    /** Share of the energy that arrives more than 5 ms after the direct sound (the loudest
        sample), in dB: the early reflections and the room's decay. */
    double lateShareDb = -200.0;
    /** Energy-weighted mean arrival time after the direct sound, in milliseconds. */
    double centreTimeMs = 0.0;
};

/** Measures one channel of a response. Pure function; any thread. */
ResponseShape measureResponseShape (const float* samples, int numSamples, double sampleRate);

/** The worst channel of a response: the deepest dip, the least late energy, the earliest
    centre. */
ResponseShape measureResponseShape (const juce::AudioBuffer<float>& response, double sampleRate);
} // namespace vdr::voicing
