/*
 * Tests the JSON writer, the reader and the validator for SampleMapping. The writer emits members
 * in a fixed order with typed values, and reading its output back gives the same text. The reader
 * checks only the shape of the input. It fills in defaults, saturates integers that cannot be
 * represented and turns float overflow into infinity. On an error it leaves the target mapping
 * unchanged. validateSampleMapping enforces ranges and reports the first broken rule, checking the
 * bank id before any region. makeValidMapping builds a mapping that passes validation, and each
 * validation row changes one thing in it.
 */
#include <gtest/gtest.h>

#include "data/JsonTextFixtures.h"
#include "data/presets/SampleMapping.h"

#include <functional>
#include <limits>

using vdr::SampleMapping;
using vdr::SampleMappingRegion;

namespace
{
// Every field has a non-default value, so a round trip proves each one survives. All values lie
// inside the validator's ranges, for example a loop from 100 to 2100 with a 64-frame crossfade.
SampleMappingRegion makeValidRegion()
{
    SampleMappingRegion r;
    r.encryptedObjectId = "piano-c4";
    r.keyLow = 36;
    r.keyHigh = 72;
    r.velocityLow = 10;
    r.velocityHigh = 100;
    r.rootMidiNote = 60;
    r.coarseTuneSemitones = -12;
    r.tuneCents = 12.5f;
    r.gainDb = -3.25f;
    r.loopEnabled = true;
    r.loopStartFrame = 100;
    r.loopEndFrame = 2100;
    r.loopCrossfadeFrames = 64;
    r.volumeEnvelopeAttackMultiplier = 0.5f;
    r.volumeEnvelopeDecayMultiplier = 2.0f;
    r.volumeEnvelopeSustainMultiplier = 0.75f;
    r.volumeEnvelopeReleaseMultiplier = 10.0f;
    r.filterEnvelopeAttackMultiplier = 0.0f;
    r.filterEnvelopeDecayMultiplier = 1.5f;
    r.filterEnvelopeSustainMultiplier = 3.0f;
    r.filterEnvelopeReleaseMultiplier = 0.125f;
    return r;
}

// The second region covers keys 73 to 127, just above the first region's 36 to 72. Its loop is off
// with zero frames, so both loop cases are written.
SampleMapping makeValidMapping()
{
    SampleMapping m;
    m.encryptedBankId = "factory.test-bank.v1";
    m.regions.push_back (makeValidRegion());
    auto second = makeValidRegion();
    second.encryptedObjectId = "piano-c5";
    second.keyLow = 73;
    second.keyHigh = 127;
    second.loopEnabled = false;
    second.loopEndFrame = 0;
    second.loopStartFrame = 0;
    m.regions.push_back (second);
    return m;
}

// Expects a var that holds an object and returns its property names in stored order. The writer
// test relies on that to check member order.
juce::StringArray memberNames (const juce::var& object)
{
    juce::StringArray names;
    for (const auto& p : object.getDynamicObject()->getProperties())
        names.add (p.name.toString());
    return names;
}
} // namespace

TEST (SampleMappingJson, WritingThenReadingKeepsEveryField)
{
    const auto mapping = makeValidMapping();
    // The text comes from sampleMappingToVar, but the comparison at the end uses
    // writeSampleMapping. The check therefore covers both writers as well as the lossless round
    // trip.
    const auto text = vdr::test::storedJsonText (vdr::presets::sampleMappingToVar (mapping));

    SampleMapping back;
    ASSERT_TRUE (vdr::presets::readSampleMapping (juce::JSON::parse (text), back).wasOk());
    EXPECT_EQ (vdr::test::storedJsonText (vdr::presets::writeSampleMapping (back)), text);

    ASSERT_EQ (back.regions.size(), 2u);
    const auto& r = back.regions[0];
    EXPECT_EQ (back.encryptedBankId, "factory.test-bank.v1");
    EXPECT_EQ (r.encryptedObjectId, "piano-c4");
    EXPECT_EQ (r.keyLow, 36);
    EXPECT_EQ (r.coarseTuneSemitones, -12);
    EXPECT_FLOAT_EQ (r.tuneCents, 12.5f);
    EXPECT_FLOAT_EQ (r.gainDb, -3.25f);
    EXPECT_TRUE (r.loopEnabled);
    EXPECT_EQ (r.loopCrossfadeFrames, 64);
    EXPECT_FLOAT_EQ (r.volumeEnvelopeReleaseMultiplier, 10.0f);
    EXPECT_FLOAT_EQ (r.filterEnvelopeReleaseMultiplier, 0.125f);
    EXPECT_EQ (back.regions[1].encryptedObjectId, "piano-c5");
    EXPECT_TRUE (vdr::presets::validateSampleMapping (back).wasOk());
}

TEST (SampleMappingJson, WriterListsMembersInTheirFixedOrderWithStoredTypes)
{
    auto mapping = makeValidMapping();
    // releaseObjectId is set here but is written out as an empty string (checked below), so the
    // writer does not store its value.
    mapping.regions[0].releaseObjectId = "never-stored";
    const auto written = vdr::presets::writeSampleMapping (mapping);

    EXPECT_EQ (memberNames (written), juce::StringArray ({ "encryptedBankId", "regions" }));

    const auto region = written["regions"][0];
    EXPECT_EQ (memberNames (region),
               juce::StringArray ({ "encryptedObjectId", "releaseObjectId", "keyLow", "keyHigh", "velocityLow",
                                    "velocityHigh", "rootMidiNote", "coarseTuneSemitones", "tuneCents", "gainDb",
                                    "volumeEnvelopeAttackMultiplier", "volumeEnvelopeDecayMultiplier",
                                    "volumeEnvelopeSustainMultiplier", "volumeEnvelopeReleaseMultiplier",
                                    "filterEnvelopeAttackMultiplier", "filterEnvelopeDecayMultiplier",
                                    "filterEnvelopeSustainMultiplier", "filterEnvelopeReleaseMultiplier",
                                    "loopEnabled", "loopStartFrame", "loopEndFrame", "loopCrossfadeFrames" }));
    EXPECT_EQ (region["releaseObjectId"].toString(), "");
    // Keys are written as integers, tuning as doubles and loop flags as booleans, not all as
    // numbers.
    EXPECT_TRUE (region["keyLow"].isInt());
    EXPECT_TRUE (region["tuneCents"].isDouble());
    EXPECT_TRUE (region["loopEnabled"].isBool());
}

TEST (SampleMappingJson, ReaderIsLenientAndChecksOnlyShape)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();

    struct Row
    {
        const char* name;
        juce::String json;
        const char* expectedError; // nullptr: succeeds
        std::function<void (const SampleMapping&)> check;
    };

    // Every row starts from a mapping whose bank id is "untouched". Error rows then prove the
    // reader wrote nothing, even when an earlier region was already valid, as in the row with {}
    // before 3.
    const Row rows[] = {
        { "array root", "[]", "Sample mapping JSON must be an object", {} },
        { "regions missing", R"({"encryptedBankId":"b"})", nullptr,
          [] (const SampleMapping& m) { EXPECT_EQ (m.encryptedBankId, "b"); EXPECT_TRUE (m.regions.empty()); } },
        { "regions not an array", R"({"encryptedBankId":"b","regions":{"a":1}})", nullptr,
          [] (const SampleMapping& m) { EXPECT_TRUE (m.regions.empty()); } },
        { "region not an object", R"({"regions":[{}, 3]})", "sampleMapping.regions must contain objects", {} },
        { "empty region takes the defaults", R"({"encryptedBankId":null,"regions":[{}]})", nullptr,
          [] (const SampleMapping& m) {
              EXPECT_TRUE (m.encryptedBankId.isEmpty());
              ASSERT_EQ (m.regions.size(), 1u);
              const auto& r = m.regions[0];
              EXPECT_TRUE (r.encryptedObjectId.isEmpty());
              // These are the defaults an empty region object reads as: the full key range,
              // velocities 1 to 127, root 60, no tuning or gain change, multipliers of 1 and loop
              // off.
              EXPECT_EQ (r.keyLow, 0); EXPECT_EQ (r.keyHigh, 127);
              EXPECT_EQ (r.velocityLow, 1); EXPECT_EQ (r.velocityHigh, 127);
              EXPECT_EQ (r.rootMidiNote, 60); EXPECT_EQ (r.coarseTuneSemitones, 0);
              EXPECT_EQ (r.tuneCents, 0.0f); EXPECT_EQ (r.gainDb, 0.0f);
              EXPECT_EQ (r.volumeEnvelopeAttackMultiplier, 1.0f);
              EXPECT_EQ (r.filterEnvelopeReleaseMultiplier, 1.0f);
              EXPECT_FALSE (r.loopEnabled);
              EXPECT_EQ (r.loopEndFrame, 0);
          } },
        { "release object id is never read", R"({"regions":[{"releaseObjectId":"rel","encryptedObjectId":7}]})", nullptr,
          [] (const SampleMapping& m) {
              EXPECT_TRUE (m.regions[0].releaseObjectId.isEmpty());
              // A numeric object id is read as its text, so 7 becomes "7".
              EXPECT_EQ (m.regions[0].encryptedObjectId, "7");
          } },
        { "unrepresentable whole numbers saturate", R"({"regions":[{"keyLow":20.5,"keyHigh":-1e12,"rootMidiNote":3000000000,"velocityLow":null}]})", nullptr,
          [=] (const SampleMapping& m) {
              // 20.5 is read as the int maximum rather than rounded, -1e12 saturates to the
              // minimum and 3e9 to the maximum. A null velocityLow falls back to its default of 1.
              EXPECT_EQ (m.regions[0].keyLow, intMax);
              EXPECT_EQ (m.regions[0].keyHigh, intMin);
              EXPECT_EQ (m.regions[0].rootMidiNote, intMax);
              EXPECT_EQ (m.regions[0].velocityLow, 1);
          } },
        { "floats beyond the float range become infinite", R"({"regions":[{"gainDb":1e300,"tuneCents":-1e300}]})", nullptr,
          [] (const SampleMapping& m) {
              // 1e300 cannot fit in a float, so it converts to positive infinity, and -1e300 to
              // negative infinity.
              EXPECT_EQ (m.regions[0].gainDb, std::numeric_limits<float>::infinity());
              EXPECT_EQ (m.regions[0].tuneCents, -std::numeric_limits<float>::infinity());
          } },
        { "unknown members are ignored", R"({"encryptedBankId":"b","extra":[1,2],"regions":[{"whatever":true}]})", nullptr,
          [] (const SampleMapping& m) { EXPECT_EQ (m.regions.size(), 1u); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SampleMapping mapping;
        mapping.encryptedBankId = "untouched";
        const auto result = vdr::presets::readSampleMapping (juce::JSON::parse (row.json), mapping);

        if (row.expectedError != nullptr)
        {
            EXPECT_EQ (result.getErrorMessage(), row.expectedError);
            EXPECT_EQ (mapping.encryptedBankId, "untouched");
        }
        else
        {
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            row.check (mapping);
        }
    }
}

TEST (SampleMappingJson, TooManyRegionsIsRefusedWhenReadingAndWhenValidating)
{
    juce::Array<juce::var> entries;
    // 4,097 empty regions is one more than the 4,096 the reader accepts.
    for (int i = 0; i < 4097; ++i)
        entries.add (juce::var (new juce::DynamicObject()));

    auto* root = new juce::DynamicObject();
    juce::var json (root);
    root->setProperty ("encryptedBankId", "b");
    root->setProperty ("regions", entries);

    SampleMapping mapping;
    EXPECT_EQ (vdr::presets::readSampleMapping (json, mapping).getErrorMessage(),
               "Sample mapping contains too many regions");

    // Removing one entry leaves exactly 4,096, which reads successfully.
    entries.removeLast();
    root->setProperty ("regions", entries);
    EXPECT_TRUE (vdr::presets::readSampleMapping (json, mapping).wasOk());
    EXPECT_EQ (mapping.regions.size(), 4096u);

    // The validator has the same 4,096-region limit but reports it with a different message.
    mapping.regions.assign (4097, makeValidRegion());
    EXPECT_EQ (vdr::presets::validateSampleMapping (mapping).getErrorMessage(),
               "sampleMapping contains too many regions");
    mapping.regions.resize (4096);
    EXPECT_TRUE (vdr::presets::validateSampleMapping (mapping).wasOk());
}

TEST (SampleMappingJson, ValidationNamesTheFirstBrokenRule)
{
    constexpr auto invalidRegion = "sampleMapping contains an invalid region";
    constexpr auto bankRequired = "sampleMapping.encryptedBankId is required";

    struct Row
    {
        const char* name;
        std::function<void (SampleMapping&)> change;
        const char* expectedError; // nullptr: valid
    };

    // Wraps a change to one region so it is applied to the first region of the mapping.
    auto region = [] (std::function<void (SampleMappingRegion&)> f) {
        return [f] (SampleMapping& m) { f (m.regions[0]); };
    };

    // Some limits, shown by these rows: bank and object ids allow up to 256 bytes. A bank id made
    // only of spaces fails, while an object id of one space passes. Coarse tuning allows -48 but
    // not 49, and gain allows -120 but not 24.5. An enabled loop from 0 to 10 passes with a
    // 4-frame crossfade and fails with 5. A disabled loop skips that check but still rejects a
    // negative end. Maximum int values are rejected rather than wrapping.
    const Row rows[] = {
        { "valid as built", [] (SampleMapping&) {}, nullptr },
        { "no regions", [] (SampleMapping& m) { m.regions.clear(); }, nullptr },
        { "bank id of spaces", [] (SampleMapping& m) { m.encryptedBankId = "   "; }, bankRequired },
        { "bank id of 257 bytes", [] (SampleMapping& m) { m.encryptedBankId = juce::String::repeatedString ("b", 257); }, bankRequired },
        { "bank id of 256 bytes", [] (SampleMapping& m) { m.encryptedBankId = juce::String::repeatedString ("b", 256); }, nullptr },
        { "empty object id", region ([] (auto& r) { r.encryptedObjectId = ""; }), invalidRegion },
        { "object id of spaces is not trimmed", region ([] (auto& r) { r.encryptedObjectId = " "; }), nullptr },
        { "object id of 257 bytes", region ([] (auto& r) { r.encryptedObjectId = juce::String::repeatedString ("o", 257); }), invalidRegion },
        { "release id of 257 bytes", region ([] (auto& r) { r.releaseObjectId = juce::String::repeatedString ("r", 257); }), invalidRegion },
        { "keys crossed", region ([] (auto& r) { r.keyLow = 60; r.keyHigh = 59; }), invalidRegion },
        { "key above 127", region ([] (auto& r) { r.keyHigh = 128; }), invalidRegion },
        { "negative key", region ([] (auto& r) { r.keyLow = -1; }), invalidRegion },
        { "velocity 0", region ([] (auto& r) { r.velocityLow = 0; }), invalidRegion },
        { "velocities crossed", region ([] (auto& r) { r.velocityLow = 101; }), invalidRegion },
        { "root 128", region ([] (auto& r) { r.rootMidiNote = 128; }), invalidRegion },
        { "coarse 49", region ([] (auto& r) { r.coarseTuneSemitones = 49; }), invalidRegion },
        { "coarse -48", region ([] (auto& r) { r.coarseTuneSemitones = -48; }), nullptr },
        { "tune not finite", region ([] (auto& r) { r.tuneCents = std::numeric_limits<float>::quiet_NaN(); }), invalidRegion },
        { "tune 1201", region ([] (auto& r) { r.tuneCents = 1201.0f; }), invalidRegion },
        { "gain 24.5", region ([] (auto& r) { r.gainDb = 24.5f; }), invalidRegion },
        { "gain -120", region ([] (auto& r) { r.gainDb = -120.0f; }), nullptr },
        { "multiplier 10.5", region ([] (auto& r) { r.filterEnvelopeSustainMultiplier = 10.5f; }), invalidRegion },
        { "negative multiplier", region ([] (auto& r) { r.volumeEnvelopeAttackMultiplier = -0.1f; }), invalidRegion },
        { "saturated key from reading", region ([] (auto& r) { r.keyLow = std::numeric_limits<int>::max(); }), invalidRegion },
        { "enabled loop 0..1", region ([] (auto& r) { r.loopStartFrame = 0; r.loopEndFrame = 1; r.loopCrossfadeFrames = 0; }), invalidRegion },
        { "enabled loop 0..10 crossfade 5", region ([] (auto& r) { r.loopStartFrame = 0; r.loopEndFrame = 10; r.loopCrossfadeFrames = 5; }), invalidRegion },
        { "enabled loop 0..10 crossfade 4", region ([] (auto& r) { r.loopStartFrame = 0; r.loopEndFrame = 10; r.loopCrossfadeFrames = 4; }), nullptr },
        { "disabled loop 0..10 crossfade 5", region ([] (auto& r) { r.loopEnabled = false; r.loopEndFrame = 10; r.loopStartFrame = 0; r.loopCrossfadeFrames = 5; }), nullptr },
        { "disabled loop with negative end", region ([] (auto& r) { r.loopEnabled = false; r.loopEndFrame = -1; }), invalidRegion },
        { "huge crossfade does not overflow", region ([] (auto& r) { r.loopStartFrame = 0; r.loopEndFrame = std::numeric_limits<int>::max(); r.loopCrossfadeFrames = std::numeric_limits<int>::max(); }), invalidRegion },
        { "bank checked before regions", [] (SampleMapping& m) { m.encryptedBankId = ""; m.regions[0].keyLow = 200; }, bankRequired },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Each row starts from a fresh valid mapping, so only that row's change decides the
        // result.
        auto mapping = makeValidMapping();
        row.change (mapping);
        const auto result = vdr::presets::validateSampleMapping (mapping);

        if (row.expectedError == nullptr)
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        else
            EXPECT_EQ (result.getErrorMessage(), row.expectedError);
    }
}
