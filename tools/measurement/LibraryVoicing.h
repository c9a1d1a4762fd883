#pragma once

#include "SoundFigures.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vdr::voicing
{
/** One key played at the measuring velocity. */
struct KeyVoicing
{
    int key = 60;
    SoundFigures figures;
};

/** The two notes on either side of a velocity-layer split of one key. */
struct LayerSplit
{
    int key = 60;
    int softVelocity = 1, hardVelocity = 2;
    SoundFigures soft, hard;
};

/** The voicing of one program: every mapped key, every layer split and a common phrase, each
    measured over its first seconds through the processor at 48 kHz, plus the summary figures a
    musician judges a library by. */
struct ProgramVoicing
{
    juce::String name;
    std::vector<KeyVoicing> keys;
    std::vector<LayerSplit> splits;
    SoundFigures phrase;

    /** Largest level difference of two neighbouring measured keys, and the lower key of it. */
    double largestNeighbourStepDb() const;
    int largestNeighbourStepKey() const;
    /** Loudest minus quietest key. */
    double spanDb() const;
    double lowestCorrelation() const;
    double largestMonoLossDb() const;
    /** How much quieter the harder note of a split is than the softer one (negative: louder). */
    double largestLayerInversionDb() const;
    /** Largest change of the high-frequency share across a split, either way. */
    double largestBrightnessStepDb() const;
    /** Highest constant offset of any key or split note. */
    double highestDcDb() const;
};

/** Where the velocity-layer splits are played. */
enum class SplitKeys
{
    none,
    sampleRoots, ///< once per pair of layered samples, at the key where they play unshifted
    everyKey
};

/** What to play. The defaults are the library's voicing rules: velocity 100, the first second
    of each note, every mapped key and every layer split. */
struct VoicingPlan
{
    int velocity = 100;
    double noteSeconds = 1.0;
    bool keys = true;
    /** The mapped keys within this range are played. */
    int lowestKey = 0, highestKey = 127;
    SplitKeys splits = SplitKeys::everyKey;
};

/** The phrase every program is balanced on: a middle-C triad held for a second, then the C major
    scale up two octaves from middle C, a quarter second a note, at the plan's velocity. */
struct PhraseNote
{
    int note, velocity;
    double onSeconds, offSeconds;
};
std::vector<PhraseNote> makeBalancePhrase (int velocity);

/** Measures one preset of a project image. Failures (an image that does not decode, a preset
    that does not install) come back as a failed result and leave `out` unspecified. Runs on the
    caller's thread; takes about a twentieth of a second per note in an optimised build. */
juce::Result measureProgramVoicing (const void* image, std::size_t bytes, std::size_t presetIndex, const VoicingPlan& plan,
                                    ProgramVoicing& out);

/** Every preset of the image, measured on up to `threads` worker threads (each with its own
    processor), in catalog order. */
juce::Result measureLibraryVoicing (const void* image, std::size_t bytes, const VoicingPlan& plan, int threads,
                                    std::vector<ProgramVoicing>& out);

/** The figures of every program as a text table, one program a line, with the phrase level
    relative to the mean of all programs. */
juce::String formatVoicingTable (const std::vector<ProgramVoicing>& programs);
} // namespace vdr::voicing
