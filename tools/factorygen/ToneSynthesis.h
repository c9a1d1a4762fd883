#pragma once

#include "engine/bank/DecodedSample.h"

#include <cstdint>
#include <vector>

namespace vdr::factory
{
/** One sine component of a tone. Whole-number ratios repeat exactly within the sustain loop;
    other ratios are attack colour only and are faded out before the tone settles. */
struct Partial
{
    double ratio = 1.0;
    double amplitude = 1.0;
    double decayPerSecond = 0.0;
    double phaseCycles = 0.0;
};

/** A short burst of filtered noise at the onset (hammer, breath, click). */
struct NoiseBurst
{
    double amplitude = 0.0;
    double decaySeconds = 0.01;
    double smoothing = 0.5; ///< one-pole low-pass coefficient: 0 leaves white noise, near 1 is dark
};

/** How a tone evolves: partials that decay until `settleSeconds`, after which the spectrum and
    the level hold still, so that everything from there on repeats with the loop period. */
struct ToneShape
{
    std::vector<Partial> partials;
    double attackSeconds = 0.002;
    double bodyDecayPerSecond = 0.0;
    double settleSeconds = 0.3;
    NoiseBurst noise;
};

/** How the tone is stored. With a tail rate, frames after `splitSeconds` are stored at that
    lower rate (a compressed tail as in old sample memories), described by two rate segments. */
struct StorageFormat
{
    double sampleRate = 22050.0;
    int bitDepth = 16;
    double tailRate = 0.0;
    double splitSeconds = 0.0;
};

/** The allowed length of the sustain loop and its crossfade. */
struct LoopWindow
{
    double shortestSeconds = 0.1;
    double longestSeconds = 0.2;
    int crossfadeFrames = 32;
};

/** A rendered tone with its sustain loop: first the synthesised signal, then (once its level is
    chosen, see quantiseTone) the stored PCM. */
struct RenderedTone
{
    std::vector<double> signal;
    std::vector<float> pcm;
    SampleLoop loop;
    std::vector<RateSegment> rateSegments;
    /** Correction from the synthesised pitch (a whole number of periods per loop) to the note. */
    float tuneCents = 0.0f;
};

/** Renders a tone at about fundamentalHz whose settled part loops without a seam: the pitch is
    nudged so that the loop holds a whole number of periods, the loop starts at an upward zero
    crossing after the tone has settled, and the sample ends where the loop ends. The signal is
    left at its synthesised level. Deterministic for a given seed. */
RenderedTone renderLoopedTone (const ToneShape& shape, double fundamentalHz, const StorageFormat& format,
                               const LoopWindow& window, std::uint64_t noiseSeed);

/** Mean loudness-weighted power of the first second the tone plays: its sample once, then its
    loop repeated. What a listener compares from key to key. */
double firstSecondPower (const RenderedTone& tone, const StorageFormat& format);

/** The largest magnitude of the signal. */
double peakOf (const RenderedTone& tone) noexcept;

/** Scales the signal by gain and stores it on the bit grid of the format. */
void quantiseTone (RenderedTone& tone, double gain, int bitDepth);

/** Rounds to the grid of a signed bitDepth-bit word (halves away from zero), as the bank's
    writer stores it, so the written PCM reads back bit for bit. */
float quantiseToBitDepth (double value, int bitDepth) noexcept;

/** Frequency of a MIDI note at A4 = 440 Hz. */
double noteFrequency (int midiNote) noexcept;
} // namespace vdr::factory
