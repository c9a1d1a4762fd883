#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vdr
{
/** One key/velocity zone of a program: which sample of the bank it plays and how. */
struct SampleMappingRegion
{
    juce::String encryptedObjectId;
    /** Kept for the stored format; never read and always written empty. */
    juce::String releaseObjectId;
    int keyLow = 0;
    int keyHigh = 127;
    int velocityLow = 1;
    int velocityHigh = 127;
    int rootMidiNote = 60;
    int coarseTuneSemitones = 0;
    float tuneCents = 0.0f;
    float gainDb = 0.0f;
    bool loopEnabled = false;
    int loopStartFrame = 0;
    int loopEndFrame = 0;
    int loopCrossfadeFrames = 0;
    float volumeEnvelopeAttackMultiplier = 1.0f;
    float volumeEnvelopeDecayMultiplier = 1.0f;
    float volumeEnvelopeSustainMultiplier = 1.0f;
    float volumeEnvelopeReleaseMultiplier = 1.0f;
    float filterEnvelopeAttackMultiplier = 1.0f;
    float filterEnvelopeDecayMultiplier = 1.0f;
    float filterEnvelopeSustainMultiplier = 1.0f;
    float filterEnvelopeReleaseMultiplier = 1.0f;
};

/** The bank a program plays and how its samples are laid over keys and velocities. */
struct SampleMapping
{
    juce::String encryptedBankId;
    std::vector<SampleMappingRegion> regions;
};

namespace presets
{
/** The most regions a mapping may carry, when read and when validated. */
constexpr std::size_t maxSampleMappingRegions = 4096;

/** The longest id a mapping or a preset may carry (bank, sample object, preset, speaker
    response), in UTF-8 bytes. */
constexpr int maxIdBytes = 256;

/** Reads a mapping object leniently: values are taken as they come (unrepresentable whole
    numbers become the 32-bit extremes) and only checked by validateSampleMapping. `out` is
    replaced only on success. Pure; any thread. */
juce::Result readSampleMapping (const juce::var& json, SampleMapping& out);

/** Writes the mapping object with its members in their fixed order. */
juce::var sampleMappingToVar (const SampleMapping& mapping);

/** The public name of sampleMappingToVar. */
juce::var writeSampleMapping (const SampleMapping& mapping);

/** Checks the bank id, the region count and every region's ranges. */
juce::Result validateSampleMapping (const SampleMapping& mapping);
} // namespace presets
} // namespace vdr
