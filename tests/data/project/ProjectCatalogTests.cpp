/*
 * Rewrites the fixture project's catalog in one way per case and checks which error, if any,
 * readCatalog reports. withEditedCatalog parses the written catalog and applies the case's edit to
 * the root object. It then reassembles a file with correct sizes and checksums, so each edit
 * reaches the catalog checks instead of failing earlier. The helpers arrayOf, element and audioOf
 * return references into the parsed tree, so an edit changes the tree that is serialised. Where
 * several rules could fire, the expected message also fixes the order in which readCatalog judges
 * them.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "data/project/ProjectReader.h"

#include <functional>

namespace vdr::test
{

namespace
{
// The key must hold an array in the fixture's catalog, because the returned pointer is
// dereferenced without a check.
juce::Array<juce::var>& arrayOf (juce::DynamicObject& o, const char* key)
{
    return *o.getProperty (key).getArray();
}

juce::DynamicObject& element (juce::DynamicObject& o, const char* key, int index)
{
    return *arrayOf (o, key).getReference (index).getDynamicObject();
}

// The audio object of the preset at that position in the presets array, which holds irIndex and
// farIrIndex.
juce::DynamicObject& audioOf (juce::DynamicObject& root, int preset)
{
    return *element (root, "presets", preset).getProperty ("audio").getDynamicObject();
}

using Edit = std::function<void (juce::DynamicObject&)>;

struct CatalogCase
{
    const char* name;
    Edit edit;
    const char* expected; // empty: the catalog is accepted
};

// Every case starts from the same cached fixture file, so edits never build up across cases. The
// minor version is written into the rebuilt header.
void runCatalogCases (std::initializer_list<CatalogCase> cases, int minorVersion = 1)
{
    for (const auto& c : cases)
    {
        const auto file = withEditedCatalog (fixtureProjectFile(), c.edit, minorVersion);
        ParsedProject parsed;
        // A marker value: a failed read must leave this field as it was, which is checked below.
        parsed.currentPresetId = "untouched";
        const auto result = project::readCatalog (file.getData(), file.getSize(), parsed, {});
        // messageOf yields an empty string for a successful result, so an expected empty string
        // means the catalog was accepted.
        EXPECT_EQ (messageOf (result), c.expected) << c.name;
        if (result.failed())
            EXPECT_EQ (parsed.currentPresetId, "untouched") << c.name;
    }
}
} // namespace

TEST (ProjectCatalog, RootScalarsAndCounts)
{
    // schemaVersion 1.0 is accepted even though it is a double, while 1.5 fails the range check
    // rather than the type check. A whitespace-only current id counts as empty, but a leading
    // space is kept and then fails to resolve. An empty presets list and sixteen impulse responses
    // both fail the count limit before any entry is inspected, and with both lists gone the
    // impulseResponses message comes first.
    runCatalogCases ({
        { "as written", [] (auto&) {}, "" },
        { "schema 1.0", [] (auto& r) { r.setProperty ("schemaVersion", 1.0); }, "" },
        { "schema 1.5", [] (auto& r) { r.setProperty ("schemaVersion", 1.5); }, "schemaVersion is outside its integer range" },
        { "schema as text", [] (auto& r) { r.setProperty ("schemaVersion", "1"); }, "schemaVersion must be an integer" },
        { "schema as switch", [] (auto& r) { r.setProperty ("schemaVersion", true); }, "schemaVersion must be an integer" },
        { "plain Combo", [] (auto& r) { r.setProperty ("comboEncoding", "wmc-v1"); }, "embedded Combo encoding is unsupported" },
        { "blank current id", [] (auto& r) { r.setProperty ("currentPresetId", "   "); }, "currentPresetId is empty or exceeds its UTF-8 limit" },
        { "unknown current id", [] (auto& r) { r.setProperty ("currentPresetId", "preset.omega"); }, "currentPresetId does not resolve to a project preset" },
        { "padded current id", [] (auto& r) { r.setProperty ("currentPresetId", " preset.alpha"); }, "currentPresetId does not resolve to a project preset" },
        { "model as text", [] (auto& r) { r.setProperty ("model", "m"); }, "model must be an object" },
        { "model without id", [] (auto& r) { r.getProperty ("model").getDynamicObject()->removeProperty ("projectId"); }, "projectId must be a string" },
        { "no presets", [] (auto& r) { arrayOf (r, "presets").clear(); }, "preset or IR count exceeds its limit" },
        { "16 responses", [] (auto& r) { while (arrayOf (r, "impulseResponses").size() < 16) arrayOf (r, "impulseResponses").add (juce::var()); }, "preset or IR count exceeds its limit" },
        { "both lists missing", [] (auto& r) { r.removeProperty ("presets"); r.removeProperty ("impulseResponses"); }, "impulseResponses must be an array" },
        { "duplicate preset", [] (auto& r) { arrayOf (r, "presets").add (arrayOf (r, "presets")[0]); }, "project contains duplicate preset ids" },
        { "bad origin", [] (auto& r) { element (r, "presets", 1).setProperty ("origin", "User"); }, "invalid project preset: Preset origin must be builtIn or user" },
    });
}

TEST (ProjectCatalog, ImpulseResponseRecords)
{
    // 4294967296 is 2^32, the first value that no longer fits in 32 bits. A fractional crc32 gets
    // the type message while fractional frames get the range message. The gap and overlap rows
    // move the second record's payloadOffset to 24 and 16. Removing the second record leaves
    // payload bytes that no record covers.
    runCatalogCases ({
        { "record as text", [] (auto& r) { arrayOf (r, "impulseResponses").set (0, "x"); }, "impulseResponses must contain objects" },
        { "fractional checksum", [] (auto& r) { element (r, "impulseResponses", 0).setProperty ("crc32", 12.5); }, "IR CRC32 must be an integer" },
        { "checksum above 32 bits", [] (auto& r) { element (r, "impulseResponses", 0).setProperty ("crc32", (juce::int64) 4294967296LL); }, "crc32 is outside its numeric range" },
        { "fractional frames", [] (auto& r) { element (r, "impulseResponses", 0).setProperty ("frames", 12.5); }, "frames is outside its integer range" },
        { "three channels", [] (auto& r) { element (r, "impulseResponses", 1).setProperty ("channels", 3); }, "channels is outside its integer range" },
        { "slow rate", [] (auto& r) { element (r, "impulseResponses", 0).setProperty ("sourceSampleRate", 999.0); }, "sourceSampleRate is outside its numeric range" },
        { "shadows identity", [] (auto& r) { element (r, "impulseResponses", 0).setProperty ("id", "identity"); }, "IR ids must be unique and must not shadow identity" },
        { "repeated id", [] (auto& r) { element (r, "impulseResponses", 1).setProperty ("id", "ir.cabinet"); }, "IR ids must be unique and must not shadow identity" },
        { "gap", [] (auto& r) { element (r, "impulseResponses", 1).setProperty ("payloadOffset", 24); }, "IR payload layout is invalid" },
        { "overlap", [] (auto& r) { element (r, "impulseResponses", 1).setProperty ("payloadOffset", 16); }, "IR payload layout is invalid" },
        { "size disagrees with dimensions", [] (auto& r) { element (r, "impulseResponses", 0).setProperty ("frames", 4); }, "IR payload layout is invalid" },
        { "stops short", [] (auto& r) { arrayOf (r, "impulseResponses").remove (1); }, "IR records do not cover the payload exactly" },
    });
}

TEST (ProjectCatalog, SpeakerReferencesMustAgreeWithTheToneIndices)
{
    // The fixture's indices are 0 for identity, 1 for ir.cabinet and 2 for ir.room. Removing
    // beta's near id, whose irIndex is 2, is rejected. Removing its far id, whose farIrIndex is 0,
    // is accepted.
    runCatalogCases ({
        { "near index off by one", [] (auto& r) { audioOf (r, 1).setProperty ("irIndex", 1); }, "preset speakerIrId is unresolved or disagrees with irIndex" },
        { "far id unknown", [] (auto& r) { element (r, "presets", 0).setProperty ("farSpeakerIrId", "ir.hall"); }, "preset farSpeakerIrId is unresolved or disagrees with farIrIndex" },
        { "legacy near index 2", [] (auto& r) { element (r, "presets", 1).removeProperty ("speakerIrId"); }, "preset speakerIrId is unresolved or disagrees with irIndex" },
        { "legacy identity", [] (auto& r) { element (r, "presets", 1).removeProperty ("farSpeakerIrId"); }, "" },
        { "references judged before the current id", [] (auto& r) {
              // This breaks gamma's far reference and the current id together; the reference
              // message must be the one reported.
              audioOf (r, 2).setProperty ("farIrIndex", 0);
              r.setProperty ("currentPresetId", "preset.omega"); }, "preset farSpeakerIrId is unresolved or disagrees with farIrIndex" },
    });
}

TEST (ProjectCatalog, StoredSampleGroups)
{
    // A missing array and an empty array give different messages, so zero groups is a count fault.
    // Adding alpha to group 1 while it stays in group 0 is reported as a duplicate id.
    runCatalogCases ({
        { "groups missing", [] (auto& r) { r.removeProperty ("sampleGroups"); }, "sampleGroups must be an array" },
        { "no groups", [] (auto& r) { arrayOf (r, "sampleGroups").clear(); }, "sample group count exceeds its limit" },
        { "group as number", [] (auto& r) { arrayOf (r, "sampleGroups").set (0, 5); }, "sampleGroups must contain objects" },
        { "group without name", [] (auto& r) { element (r, "sampleGroups", 0).removeProperty ("displayName"); }, "displayName must be a string" },
        { "numeric member id", [] (auto& r) { arrayOf (element (r, "sampleGroups", 0), "presetIds").add (5); }, "sample group presetIds must contain bounded stable ids" },
        { "mapping as text", [] (auto& r) { element (r, "sampleGroups", 0).setProperty ("mapping", "m"); }, "invalid sample group mapping: Sample mapping JSON must be an object" },
        { "preset left out", [] (auto& r) { arrayOf (element (r, "sampleGroups", 1), "presetIds").clear(); }, "every preset must belong to exactly one sample group" },
        { "preset in two groups", [] (auto& r) { arrayOf (element (r, "sampleGroups", 1), "presetIds").add ("preset.alpha"); }, "sample group contains an unknown or duplicate preset id" },
        { "unknown preset", [] (auto& r) { arrayOf (element (r, "sampleGroups", 1), "presetIds").set (0, "preset.omega"); }, "sample group contains an unknown or duplicate preset id" },
        { "repeated group id", [] (auto& r) { element (r, "sampleGroups", 1).setProperty ("id", "sample-group.1"); }, "sample group ids/names must be bounded and unique" },
        { "member's mapping differs", [] (auto& r) {
              // Gamma moves into group 0, whose mapping is the bank projection shared by alpha and
              // beta, and group 1 is emptied. Gamma's own bell mapping then disagrees with its
              // group.
              auto& ids = arrayOf (element (r, "sampleGroups", 0), "presetIds");
              ids.add ("preset.gamma");
              arrayOf (element (r, "sampleGroups", 1), "presetIds").clear(); }, "sample group mapping disagrees with a referenced preset" },
    });
}

TEST (ProjectCatalog, MinorVersionZeroDerivesGroupsFromThePresets)
{
    // At minor version 0 an empty sampleGroups array is accepted and the groups come from the
    // presets instead.
    const auto file = withEditedCatalog (fixtureProjectFile(), [] (auto& r) { arrayOf (r, "sampleGroups").clear(); }, 0);
    ParsedProject parsed;
    const auto result = project::readCatalog (file.getData(), file.getSize(), parsed, {});
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // Alpha and beta share the bank projection as their mapping and gamma has its own. The
    // derivation therefore yields two groups, in order of first appearance and numbered from 1.
    ASSERT_EQ (parsed.sampleGroups.size(), 2u);
    // Kept as given; each derived name is this prefix followed by the group number.
    const juce::String prefix = juce::String::fromUTF8 ("\xe9\x87\x87\xe6\xa0\xb7\xe7\xbb\x84 ");
    EXPECT_EQ (parsed.sampleGroups[0].id, "sample-group.1");
    EXPECT_EQ (parsed.sampleGroups[0].displayName, prefix + "1");
    EXPECT_EQ (parsed.sampleGroups[0].presetIds, (std::vector<juce::String> { "preset.alpha", "preset.beta" }));
    EXPECT_EQ (parsed.sampleGroups[1].id, "sample-group.2");
    EXPECT_EQ (parsed.sampleGroups[1].displayName, prefix + "2");
    EXPECT_EQ (parsed.sampleGroups[1].presetIds, (std::vector<juce::String> { "preset.gamma" }));
    EXPECT_TRUE (sampleMappingEquals (parsed.sampleGroups[0].mapping, parsed.presets[0].sampleMapping));

    // The same file read again with room for only one group must fail, because deriving needs two.
    ProjectDecodeLimits oneGroup;
    oneGroup.maxSampleGroups = 1;
    EXPECT_EQ (messageOf (project::readCatalog (file.getData(), file.getSize(), parsed, oneGroup)),
               "automatic sample-group classification exceeds its limit");
}

TEST (ProjectCatalog, PaddedIdsAreKeptAsWrittenAndMustMatchExactly)
{
    // Minor version 0, so that the groups follow the renamed preset by themselves.
    runCatalogCases ({
        { "padded preset and current id", [] (auto& r) {
              // With the preset's own id padded, the identical padded currentPresetId resolves.
              // The next case shows the same padded id does not match the unpadded preset id.
              element (r, "presets", 0).setProperty ("id", " preset.alpha");
              r.setProperty ("currentPresetId", " preset.alpha"); }, "" },
        { "padded current id only", [] (auto& r) { r.setProperty ("currentPresetId", " preset.alpha"); },
          "currentPresetId does not resolve to a project preset" },
    }, 0);
}
} // namespace vdr::test
