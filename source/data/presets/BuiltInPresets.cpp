/*
 * Builds the compiled-in programs from a constant table of voicings. makeBuiltInPresets first sets
 * the members shared by every program on one working record. For each row, applyVoicing then
 * overwrites the id, name, bank, single whole-keyboard region and listed tone values, and a copy
 * of the record is pushed. Tone members that BuiltInVoicing does not list are never written, so
 * they keep the record's initial values in every program.
 */
#include "data/presets/BuiltInPresets.h"

namespace vdr::presets
{
namespace
{
// One table row. The rows use positional brace initialisers, so the fields' declaration order is
// the order of the numbers in each row. Inserting or reordering a field here shifts every value
// after it in all three rows.
struct BuiltInVoicing
{
    const char* id;
    const char* displayNameUtf8;
    const char* bankId;
    const char* objectId;
    float attackMs, decayMs, sustain, releaseMs;
    int envelopeQuantizationLevels;
    int lfoWaveform, lfoPitchQuantizationCents;
    float lfoRateHz, lfoDelayMs, lfoPmdCents, lfoAmd;
    float filterCutoffHz, filterQ;
    int velocityCurve;
    float velocitySensitivity;
    int irIndex;
    float irWet;
    float reducerSampleRateHz;
    int reducerBitDepth;
    float saturationDriveDb, saturationMix;
};

// Each row builds on the record before it; only the listed values differ between them.
constexpr BuiltInVoicing voicings[] = {
    { "builtin.classic-plastic", "经典塑料电子琴",
      "factory.classic-toy.v1", "classic-key-c4",
      2.0f, 90.0f, 0.72f, 110.0f, 16, 0, 25, 5.5f, 180.0f, 12.0f, 0.05f, 6200.0f, 0.65f, 3, 0.15f, 0, 0.72f,
      16000.0f, 8, 10.0f, 0.7f },
    { "builtin.entry-keyboard", "入门电子琴",
      "factory.entry-keyboard.v1", "entry-key-c4",
      5.0f, 180.0f, 0.82f, 360.0f, 32, 1, 0, 5.0f, 250.0f, 5.0f, 0.03f, 9800.0f, 0.65f, 0, 0.65f, 0, 0.48f,
      32000.0f, 12, 5.0f, 0.35f },
    { "builtin.modern-online", "现代网络电子琴",
      "factory.modern-online.v1", "modern-key-c4",
      8.0f, 240.0f, 0.88f, 520.0f, 0, 0, 0, 5.0f, 0.0f, 0.0f, 0.0f, 13200.0f, 0.65f, 0, 0.85f, 0, 0.3f,
      44100.0f, 16, 2.5f, 0.2f },
};

// Covers keys 0 to 127 and velocities 1 to 127, with root note 60 and a -3 dB gain. The loop runs
// from frame 12000 to 42000 with a 256-frame crossfade. Only the object id differs between
// voicings.
SampleMappingRegion makeWholeKeyboardRegion (const char* objectId)
{
    SampleMappingRegion region;
    region.encryptedObjectId = objectId;
    region.keyLow = 0;
    region.keyHigh = 127;
    region.velocityLow = 1;
    region.velocityHigh = 127;
    region.rootMidiNote = 60;
    region.gainDb = -3.0f;
    region.loopEnabled = true;
    region.loopStartFrame = 12000;
    region.loopEndFrame = 42000;
    region.loopCrossfadeFrames = 256;
    return region;
}

void applyVoicing (const BuiltInVoicing& v, ProgramRecord& record)
{
    record.id = v.id;
    record.displayName = juce::String::fromUTF8 (v.displayNameUtf8);
    record.sampleMapping.encryptedBankId = v.bankId;
    // assign replaces whatever region the previous row left, so each program ends up with exactly
    // one region.
    record.sampleMapping.regions.assign (1, makeWholeKeyboardRegion (v.objectId));

    auto& a = record.audio;
    a.attackMs = v.attackMs;
    a.decayMs = v.decayMs;
    a.sustain = v.sustain;
    a.releaseMs = v.releaseMs;
    a.envelopeQuantizationLevels = v.envelopeQuantizationLevels;
    a.lfoWaveform = v.lfoWaveform;
    a.lfoPitchQuantizationCents = v.lfoPitchQuantizationCents;
    a.lfoRateHz = v.lfoRateHz;
    a.lfoDelayMs = v.lfoDelayMs;
    a.lfoPmdCents = v.lfoPmdCents;
    a.lfoAmd = v.lfoAmd;
    a.filterCutoffHz = v.filterCutoffHz;
    a.filterQ = v.filterQ;
    a.velocityCurve = v.velocityCurve;
    a.velocitySensitivity = v.velocitySensitivity;
    a.irIndex = v.irIndex;
    a.irWet = v.irWet;
    a.reducerSampleRateHz = v.reducerSampleRateHz;
    a.reducerBitDepth = v.reducerBitDepth;
    a.saturationDriveDb = v.saturationDriveDb;
    a.saturationMix = v.saturationMix;
}
} // namespace

std::vector<ProgramRecord> makeBuiltInPresets()
{
    std::vector<ProgramRecord> records;
    records.reserve (std::size (voicings));

    // One record is reused for all rows: the members set here are shared, and applyVoicing
    // overwrites the rest before each copy is taken.
    ProgramRecord record;
    record.schemaVersion = 1;
    record.origin = ProgramRecord::builtInOrigin;
    record.speakerIrId = "identity";
    record.farSpeakerIrId = "identity";
    record.reducerSampleRateFollowsHost = false;

    for (const auto& voicing : voicings)
    {
        applyVoicing (voicing, record);
        // push_back stores a copy, so later rows do not alter programs already pushed.
        records.push_back (record);
    }

    return records;
}
} // namespace vdr::presets
