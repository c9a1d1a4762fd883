/*
 * Checks the three programs returned by makeBuiltInPresets: their identity fields and their single
 * sample region, their tone values against a table, and that each one validates and survives a
 * JSON write and read unchanged. The tables are listed in the same order as the returned records,
 * so reordering the built-ins shows up as mismatches under the affected record's trace.
 */
#include <gtest/gtest.h>

#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"

TEST (BuiltInPresets, ThreeProgramsWithTheirIdsNamesAndBanks)
{
    struct Row
    {
        const char* id;
        const char* nameUtf8;
        // UTF-8 byte length of the name; each of these characters takes three bytes, so seven
        // characters give 21 and five give 15.
        std::size_t nameBytes;
        const char* bankId;
        const char* objectId;
    };

    // One row per record, in the order makeBuiltInPresets returns them.
    const Row rows[] = {
        { "builtin.classic-plastic", "经典塑料电子琴", 21, "factory.classic-toy.v1", "classic-key-c4" },
        { "builtin.entry-keyboard", "入门电子琴", 15, "factory.entry-keyboard.v1", "entry-key-c4" },
        { "builtin.modern-online", "现代网络电子琴", 21, "factory.modern-online.v1", "modern-key-c4" },
    };

    const auto records = vdr::presets::makeBuiltInPresets();
    // A fatal check, so the loop never reads past the end of rows.
    ASSERT_EQ (records.size(), std::size (rows));

    for (std::size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE (rows[i].id);
        const auto& r = records[i];
        EXPECT_EQ (r.id, rows[i].id);
        // The literal holds UTF-8 bytes, so it is decoded with fromUTF8 before comparing; the
        // byte-count check then catches a name stored with different code points.
        EXPECT_EQ (r.displayName, juce::String::fromUTF8 (rows[i].nameUtf8));
        EXPECT_EQ (r.displayName.getNumBytesAsUTF8(), rows[i].nameBytes);
        EXPECT_EQ (r.schemaVersion, 1);
        EXPECT_EQ (r.origin, vdr::ProgramRecord::builtInOrigin);
        EXPECT_EQ (r.speakerIrId, "identity");
        EXPECT_EQ (r.farSpeakerIrId, "identity");
        EXPECT_FALSE (r.reducerSampleRateFollowsHost);
        EXPECT_EQ (r.sampleMapping.encryptedBankId, rows[i].bankId);

        // A fatal check, so regions[0] below is always valid.
        ASSERT_EQ (r.sampleMapping.regions.size(), 1u);
        const auto& region = r.sampleMapping.regions[0];
        EXPECT_EQ (region.encryptedObjectId, rows[i].objectId);
        EXPECT_TRUE (region.releaseObjectId.isEmpty());
        // The single region spans all keys 0..127 and velocities 1..127.
        EXPECT_EQ (region.keyLow, 0);
        EXPECT_EQ (region.keyHigh, 127);
        EXPECT_EQ (region.velocityLow, 1);
        EXPECT_EQ (region.velocityHigh, 127);
        EXPECT_EQ (region.rootMidiNote, 60);
        EXPECT_EQ (region.gainDb, -3.0f);
        EXPECT_TRUE (region.loopEnabled);
        // Loop from frame 12000 to frame 42000 with a crossfade of 256 frames.
        EXPECT_EQ (region.loopStartFrame, 12000);
        EXPECT_EQ (region.loopEndFrame, 42000);
        EXPECT_EQ (region.loopCrossfadeFrames, 256);
        EXPECT_EQ (region.filterEnvelopeReleaseMultiplier, 1.0f);
    }
}

TEST (BuiltInPresets, TonesDifferOnlyInTheirListedValues)
{
    // Filled by aggregate initialization, so the order of these fields must match the column order
    // of the expected rows.
    struct Tone
    {
        float attackMs, decayMs, sustain, releaseMs;
        int envelopeQuantizationLevels, lfoWaveform, lfoPitchQuantizationCents;
        float lfoRateHz, lfoDelayMs, lfoPmdCents, lfoAmd, filterCutoffHz, filterQ;
        int velocityCurve;
        float velocitySensitivity;
        int irIndex;
        float irWet, reducerSampleRateHz;
        int reducerBitDepth;
        float saturationDriveDb, saturationMix;
    };

    // One tone per built-in, in record order; integral columns such as 90 convert to float fields.
    const Tone expected[] = {
        { 2, 90, 0.72f, 110, 16, 0, 25, 5.5f, 180, 12, 0.05f, 6200, 0.65f, 3, 0.15f, 0, 0.72f, 16000, 8, 10, 0.7f },
        { 5, 180, 0.82f, 360, 32, 1, 0, 5, 250, 5, 0.03f, 9800, 0.65f, 0, 0.65f, 0, 0.48f, 32000, 12, 5, 0.35f },
        { 8, 240, 0.88f, 520, 0, 0, 0, 5, 0, 0, 0, 13200, 0.65f, 0, 0.85f, 0, 0.3f, 44100, 16, 2.5f, 0.2f },
    };

    const auto records = vdr::presets::makeBuiltInPresets();
    // Default values for the parameters that the built-ins leave alone.
    const vdr::ParameterSnapshot defaults;

    for (std::size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE (records[i].id);
        const auto& a = records[i].audio;
        const auto& e = expected[i];
        // The comparisons are exact, so each table value must be the same float that the preset
        // stores.
        EXPECT_EQ (a.attackMs, e.attackMs);
        EXPECT_EQ (a.decayMs, e.decayMs);
        EXPECT_EQ (a.sustain, e.sustain);
        EXPECT_EQ (a.releaseMs, e.releaseMs);
        EXPECT_EQ (a.envelopeQuantizationLevels, e.envelopeQuantizationLevels);
        EXPECT_EQ (a.lfoWaveform, e.lfoWaveform);
        EXPECT_EQ (a.lfoPitchQuantizationCents, e.lfoPitchQuantizationCents);
        EXPECT_EQ (a.lfoRateHz, e.lfoRateHz);
        EXPECT_EQ (a.lfoDelayMs, e.lfoDelayMs);
        EXPECT_EQ (a.lfoPmdCents, e.lfoPmdCents);
        EXPECT_EQ (a.lfoAmd, e.lfoAmd);
        EXPECT_EQ (a.filterCutoffHz, e.filterCutoffHz);
        EXPECT_EQ (a.filterQ, e.filterQ);
        EXPECT_EQ (a.velocityCurve, e.velocityCurve);
        EXPECT_EQ (a.velocitySensitivity, e.velocitySensitivity);
        EXPECT_EQ (a.irIndex, e.irIndex);
        EXPECT_EQ (a.irWet, e.irWet);
        EXPECT_EQ (a.reducerSampleRateHz, e.reducerSampleRateHz);
        EXPECT_EQ (a.reducerBitDepth, e.reducerBitDepth);
        EXPECT_EQ (a.saturationDriveDb, e.saturationDriveDb);
        EXPECT_EQ (a.saturationMix, e.saturationMix);

        // A sample of the parameters that no built-in sets keep their defaults.
        EXPECT_EQ (a.masterGainDb, defaults.masterGainDb);
        // Each of these must equal the default snapshot's value.
        EXPECT_EQ (a.polyphony, defaults.polyphony);
        EXPECT_EQ (a.envelopeCurve, defaults.envelopeCurve);
        EXPECT_EQ (a.lfoEnabled, defaults.lfoEnabled);
        EXPECT_EQ (a.filterType, defaults.filterType);
        EXPECT_EQ (a.farIrIndex, defaults.farIrIndex);
        EXPECT_EQ (a.reverbEnabled, defaults.reverbEnabled);
        EXPECT_EQ (a.saturationOutputDb, defaults.saturationOutputDb);
    }
}

TEST (BuiltInPresets, EachIsAValidPresetThatWritesAsBuiltInAndReadsBack)
{
    for (const auto& record : vdr::presets::makeBuiltInPresets())
    {
        SCOPED_TRACE (record.id);
        // Validation runs before writing, so a failure is reported for the record itself.
        const auto valid = vdr::presets::validatePreset (record);
        EXPECT_TRUE (valid.wasOk()) << valid.getErrorMessage();

        // Compact text with 15 significant digits, the same form the writers store.
        const auto text = juce::JSON::toString (vdr::presets::writePreset (record), false, 15);
        // The origin is written as the text "builtIn".
        EXPECT_EQ (juce::JSON::parse (text)["origin"].toString(), "builtIn");

        vdr::ProgramRecord back;
        // Reads from the parsed text, not from the written var, so the whole text round trip is
        // tested.
        ASSERT_TRUE (vdr::presets::readPreset (juce::JSON::parse (text), back).wasOk());
        EXPECT_EQ (back.displayName, record.displayName);
        EXPECT_EQ (back.origin, vdr::ProgramRecord::builtInOrigin);
        // Writing the record read back must give the same text byte for byte, so reading and
        // writing lose nothing for these records.
        EXPECT_EQ (juce::JSON::toString (vdr::presets::writePreset (back), false, 15), text);
    }
}
