/*
 * Tests the preset JSON writer, reader and validator against stored text rather than live objects.
 * A fully populated record is written, turned into stored text and parsed again, and each test
 * edits that parsed tree before reading it. Table-driven tests pair one edit either with the exact
 * message readPreset must report or with a check on the leniently read record. Each refused row
 * also confirms that the target record kept its prior id. validatePreset is called on records
 * directly, with faults layered so each newly added fault shows which check runs first.
 */
#include <gtest/gtest.h>

#include "data/JsonTextFixtures.h"
#include "data/presets/PresetJson.h"

#include <functional>

using vdr::ProgramRecord;

namespace
{
// Sets non-default values in most groups, so a reader that dropped or defaulted a member changes
// the round-trip text. A later test shows that setting keyLow to 109 against this region's keyHigh
// of 108 makes the region invalid.
ProgramRecord makeValidRecord()
{
    ProgramRecord r;
    r.id = "preset.round-trip";
    r.displayName = "Round trip";
    r.origin = ProgramRecord::userOrigin;
    r.speakerIrId = "ir.near";
    r.farSpeakerIrId = "ir.far";
    r.reducerSampleRateFollowsHost = true;
    r.sampleMapping.encryptedBankId = "user.bank";
    vdr::SampleMappingRegion region;
    region.encryptedObjectId = "sample-1";
    region.keyLow = 21;
    region.keyHigh = 108;
    region.gainDb = -6.5f;
    region.loopEnabled = true;
    region.loopStartFrame = 10;
    region.loopEndFrame = 500;
    region.loopCrossfadeFrames = 20;
    r.sampleMapping.regions.push_back (region);
    r.audio.masterGainDb = -9.25f;
    r.audio.polyphony = 12;
    r.audio.attackMs = 3.5f;
    r.audio.envelopeCurve = 0;
    // The attack and decay curves get different values (0 and 1), so a reader that swapped or
    // merged them fails the round trip.
    r.audio.envelopeDecayCurve = 1;
    r.audio.lfoEnabled = false;
    r.audio.irIndex = 2;
    r.audio.farIrIndex = 3;
    r.audio.sampleInterpolationMode = 2;
    r.audio.reducerSampleRateHz = 22050.0f;
    r.audio.saturationOutputDb = -12.0f;
    return r;
}

// Each call parses anew and yields a separate DynamicObject, so one table row's edit never reaches
// the next row.
juce::var validPresetJson()
{
    // Parsed from text so that every test works on the stored form, not on live objects.
    return juce::JSON::parse (vdr::test::storedJsonText (vdr::presets::writePreset (makeValidRecord())));
}
} // namespace

TEST (PresetJson, AWrittenRecordReadsBackUnchanged)
{
    const auto record = makeValidRecord();
    // The second write of the read-back record is compared to this text as a whole, so any member
    // the reader loses or alters shows up even if no field check below covers it.
    const auto text = vdr::test::storedJsonText (vdr::presets::writePreset (record));

    ProgramRecord back;
    const auto result = vdr::presets::readPreset (juce::JSON::parse (text), back);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // The text comparison catches losses in every member, while the field checks pin specific
    // values such as -9.25 dB and loop end 500.
    EXPECT_EQ (vdr::test::storedJsonText (vdr::presets::writePreset (back)), text);
    EXPECT_EQ (back.id, record.id);
    EXPECT_EQ (back.speakerIrId, "ir.near");
    EXPECT_EQ (back.farSpeakerIrId, "ir.far");
    EXPECT_TRUE (back.reducerSampleRateFollowsHost);
    EXPECT_EQ (back.audio.masterGainDb, -9.25f);
    EXPECT_EQ (back.audio.envelopeDecayCurve, 1);
    EXPECT_FALSE (back.audio.lfoEnabled);
    EXPECT_EQ (back.sampleMapping.regions.at (0).loopEndFrame, 500);
}

TEST (PresetJson, WriterListsMembersInTheirFixedOrder)
{
    auto record = makeValidRecord();
    record.origin = ProgramRecord::builtInOrigin;
    const auto written = vdr::presets::writePreset (record);

    juce::StringArray names;
    // The property set keeps insertion order, so these names come out in the order the writer set
    // them.
    for (const auto& p : written.getDynamicObject()->getProperties())
        names.add (p.name.toString());

    EXPECT_EQ (names, juce::StringArray ({ "schemaVersion", "id", "displayName", "origin", "speakerIrId", "farSpeakerIrId",
                                           "reducerSampleRateFollowsHost", "sampleMapping", "audio" }));
    // Changing origin to builtInOrigin before writing shows how that value is spelled in the
    // stored form.
    EXPECT_EQ (written["origin"].toString(), "builtIn");
    EXPECT_TRUE (written["schemaVersion"].isInt());
    EXPECT_TRUE (written["reducerSampleRateFollowsHost"].isBool());
    // Pins the number of audio members, so adding or removing an audio parameter in the writer
    // means changing this count.
    EXPECT_EQ (written["audio"].getDynamicObject()->getProperties().size(), 66);
}

TEST (PresetJson, ReadingReportsTheFirstProblemAndLeavesTheRecordAlone)
{
    // These messages are shared by several rows, which shows that one check covers many faults.
    constexpr auto idsRequired = "Preset id, displayName, and near/far speaker IR ids are required";
    constexpr auto outOfRange = "Preset audio values are out of range";
    constexpr auto badOrigin = "Preset origin must be builtIn or user";

    struct Row
    {
        const char* name;
        std::function<void (juce::DynamicObject&)> change;
        const char* expected;
    };

    // Each helper returns an edit that captures the key pointer and the value by copy. audio edits
    // the nested audio object, member sets a top-level member, and without removes one.
    auto audio = [] (const char* key, juce::var value) {
        return [=] (juce::DynamicObject& o) { o.getProperty ("audio").getDynamicObject()->setProperty (key, value); };
    };
    auto member = [] (const char* key, juce::var value) {
        return [=] (juce::DynamicObject& o) { o.setProperty (key, value); };
    };
    auto without = [] (const char* key) { return [=] (juce::DynamicObject& o) { o.removeProperty (key); }; };

    // Each row makes one edit to an otherwise valid preset, so the message belongs to that fault
    // alone. Blank, over-long or missing ids are all reported as required: 257 'i' characters and
    // 1025 'n' characters are 257 and 1025 bytes in UTF-8. A polyphony of 2.5 or 24.5 is refused
    // as a non-integer. 1e39 is a valid double but exceeds the largest float (about 3.4e38).
    const Row rows[] = {
        { "no schema version", without ("schemaVersion"), "Unsupported preset schema version" },
        { "schema version 2", member ("schemaVersion", 2), "Unsupported preset schema version" },
        { "no origin", without ("origin"), badOrigin },
        { "origin with a capital", member ("origin", "BuiltIn"), badOrigin },
        { "origin as a number", member ("origin", 0), badOrigin },
        { "no audio", without ("audio"), "Preset requires sampleMapping and audio objects" },
        { "audio as an array", member ("audio", juce::Array<juce::var> { 1, 2 }), "Preset requires sampleMapping and audio objects" },
        { "no sample mapping", without ("sampleMapping"), "Sample mapping JSON must be an object" },
        { "speaker id as a number", member ("speakerIrId", 5), "Preset speakerIrId must be a string when present" },
        { "far speaker id as a boolean", member ("farSpeakerIrId", true), "Preset farSpeakerIrId must be a string when present" },
        { "id of three spaces", member ("id", "   "), idsRequired },
        { "id of 257 bytes", member ("id", juce::String::repeatedString ("i", 257)), idsRequired },
        { "no display name", without ("displayName"), idsRequired },
        { "display name of 1025 bytes", member ("displayName", juce::String::repeatedString ("n", 1025)), idsRequired },
        { "empty far speaker id", member ("farSpeakerIrId", ""), idsRequired },
        { "mapping without a bank", [] (juce::DynamicObject& o) { o.getProperty ("sampleMapping").getDynamicObject()->setProperty ("encryptedBankId", "  "); },
          "sampleMapping.encryptedBankId is required" },
        { "polyphony 0", audio ("polyphony", 0), outOfRange },
        { "polyphony 2.5", audio ("polyphony", 2.5), outOfRange },
        { "polyphony 24.5", audio ("polyphony", 24.5), outOfRange },
        { "cutoff beyond the float range", audio ("filterCutoffHz", 1e39), outOfRange },
        { "sustain above 1", audio ("sustain", 1.5), outOfRange },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh parse for each row keeps every row starting from the valid preset.
        auto json = validPresetJson();
        row.change (*json.getDynamicObject());

        ProgramRecord record;
        // A sentinel id that must survive shows that a failed read writes nothing into the
        // caller's record.
        record.id = "untouched";
        EXPECT_EQ (vdr::presets::readPreset (json, record).getErrorMessage(), row.expected);
        EXPECT_EQ (record.id, "untouched");
    }

    ProgramRecord record;
    // A root that is an array fails before any member is looked at, with its own message.
    EXPECT_EQ (vdr::presets::readPreset (juce::JSON::parse ("[1]"), record).getErrorMessage(),
               "Preset JSON root must be an object");
}

TEST (PresetJson, LenientReadingFillsGapsTheWayOldPresetsNeedIt)
{
    struct Row
    {
        const char* name;
        std::function<void (juce::DynamicObject&)> change;
        std::function<void (const ProgramRecord&)> check;
    };

    // Returns the nested audio object so edits reach it in place.
    auto audioOf = [] (juce::DynamicObject& o) { return o.getProperty ("audio").getDynamicObject(); };

    // Missing or null speaker ids are filled from the audio IR indexes. irIndex 3 gives
    // "legacy-index-3", and index 0 or no index gives "identity". A numeric id is read as its
    // text, and unknown members are skipped.
    const Row rows[] = {
        { "missing near id takes the legacy index",
          [=] (juce::DynamicObject& o) { o.removeProperty ("speakerIrId"); audioOf (o)->setProperty ("irIndex", 3); },
          [] (const ProgramRecord& r) { EXPECT_EQ (r.speakerIrId, "legacy-index-3"); } },
        { "null far id with index 0 is the identity",
          [=] (juce::DynamicObject& o) { o.setProperty ("farSpeakerIrId", juce::var()); audioOf (o)->setProperty ("farIrIndex", 0); },
          [] (const ProgramRecord& r) { EXPECT_EQ (r.farSpeakerIrId, "identity"); } },
        { "missing ids without indexes are the identity",
          [=] (juce::DynamicObject& o) {
              o.removeProperty ("speakerIrId"); o.removeProperty ("farSpeakerIrId");
              audioOf (o)->removeProperty ("irIndex"); audioOf (o)->removeProperty ("farIrIndex");
          },
          [] (const ProgramRecord& r) { EXPECT_EQ (r.speakerIrId, "identity"); EXPECT_EQ (r.farSpeakerIrId, "identity"); } },
        { "numeric id is read as text", [] (juce::DynamicObject& o) { o.setProperty ("id", 42); },
          [] (const ProgramRecord& r) { EXPECT_EQ (r.id, "42"); } },
        { "empty audio is the default tone", [] (juce::DynamicObject& o) { o.setProperty ("audio", new juce::DynamicObject()); },
          [] (const ProgramRecord& r) {
              const vdr::ParameterSnapshot defaults;
              EXPECT_EQ (r.audio.polyphony, defaults.polyphony);
              EXPECT_EQ (r.audio.masterGainDb, defaults.masterGainDb);
              EXPECT_EQ (r.audio.reducerSampleRateHz, defaults.reducerSampleRateHz);
              EXPECT_EQ (r.speakerIrId, "ir.near");
          } },
        { "builtIn origin", [] (juce::DynamicObject& o) { o.setProperty ("origin", "builtIn"); },
          [] (const ProgramRecord& r) { EXPECT_EQ (r.origin, ProgramRecord::builtInOrigin); } },
        { "follows-host flag missing", [] (juce::DynamicObject& o) { o.removeProperty ("reducerSampleRateFollowsHost"); },
          [] (const ProgramRecord& r) { EXPECT_FALSE (r.reducerSampleRateFollowsHost); } },
        { "unknown members are ignored", [] (juce::DynamicObject& o) { o.setProperty ("comment", "hello"); },
          [] (const ProgramRecord& r) { EXPECT_EQ (r.id, "preset.round-trip"); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto json = validPresetJson();
        row.change (*json.getDynamicObject());

        // A new record per row, so a check never sees values left over from an earlier row.
        ProgramRecord record;
        const auto result = vdr::presets::readPreset (json, record);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        row.check (record);
    }
}

TEST (PresetJson, ValidationChecksSchemaThenIdsThenMappingThenTone)
{
    // Faults are added one after another without being undone, so each new message shows that the
    // newly broken check runs ahead of every earlier one. The order is schema, then ids, then
    // mapping, then tone.
    auto record = makeValidRecord();
    EXPECT_TRUE (vdr::presets::validatePreset (record).wasOk());

    record.audio.polyphony = 65;
    EXPECT_EQ (vdr::presets::validatePreset (record).getErrorMessage(), "Preset audio values are out of range");

    record.sampleMapping.regions[0].keyLow = 109;
    // The invalid region now hides the polyphony fault that is still present.
    EXPECT_EQ (vdr::presets::validatePreset (record).getErrorMessage(), "sampleMapping contains an invalid region");

    record.displayName = "\t";
    EXPECT_EQ (vdr::presets::validatePreset (record).getErrorMessage(),
               "Preset id, displayName, and near/far speaker IR ids are required");

    // Schema version 0 is refused before the ids, the mapping and the tone are looked at.
    record.schemaVersion = 0;
    EXPECT_EQ (vdr::presets::validatePreset (record).getErrorMessage(), "Unsupported preset schema version");

    // A fresh record, so that interpolation mode 4 is the only change; validation accepts it
    // alongside the mode 2 used elsewhere.
    auto legacyInterpolation = makeValidRecord();
    legacyInterpolation.audio.sampleInterpolationMode = 4;
    EXPECT_TRUE (vdr::presets::validatePreset (legacyInterpolation).wasOk());
}
