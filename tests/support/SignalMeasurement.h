#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vdr::test
{
/** Fills every channel of a new buffer with the same sine, starting at phase 0. */
juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequencyHz, double sampleRate, float amplitude = 1.0f);

/** Amplitude of the component at frequencyHz in samples [0, numSamples), found by a least-squares
    fit of a sine, a cosine and a constant. Unlike a single DFT bin it needs no whole number of
    periods, so the measuring window can start anywhere after a filter has settled. */
double sineAmplitude (const float* samples, int numSamples, double frequencyHz, double sampleRate);

/** 20 log10 of an amplitude ratio. */
double toDecibels (double gain);
} // namespace vdr::test
