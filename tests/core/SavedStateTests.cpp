/*
 * Exercises vdr::readSavedStateFields, which reads a VDR_STATE tree holding one PARAMETERS child
 * into a SavedStateFields, and vdr::checkNextSaveFits, which refuses a state whose next save would
 * pass the blob limit. A fixture builds roots around a copy of a real parameter host's state and
 * reads them all into one shared fields object. Tests cover round trips through the writer,
 * defaults, fallbacks to older property names, refused states, numbers stored as any var kind, and
 * text properties holding non-text values. The last case reads a raw host blob back through the
 * bounded reader.
 */
#include <gtest/gtest.h>

#include "core/SavedState.h"
#include "core/PresetJsonText.h"
#include "core/StateBlobScan.h"
#include "core/StateTreeWriter.h"
#include "data/presets/PresetJson.h"
#include "support/SavedStateFixtures.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Every read in a test fills the same fields object. The refusal tests set a marker in it
// beforehand to check that a failed read writes nothing.
class SavedStateTest : public ::testing::Test
{
protected:
    /** A root of the state's type holding only the parameter copy. */
    juce::ValueTree bareRoot()
    {
        juce::ValueTree root ("VDR_STATE");
        // copyState gives a tree apart from the host's live state, so tests can change the root
        // without touching the host.
        root.appendChild (host.state.copyState(), nullptr);
        return root;
    }

    juce::Result read (const juce::ValueTree& root)
    {
        // Every read names PARAMETERS as the child type, which is the name the refusal messages
        // below quote.
        return vdr::readSavedStateFields (root, "PARAMETERS", fields);
    }

    static juce::String mappingJson (const juce::String& bankId)
    {
        vdr::SampleMapping mapping;
        mapping.encryptedBankId = bankId;
        // The mapping carries only its bank and no regions, turned into JSON text with up to 15
        // decimal places, as requestedMappingJson holds it.
        return juce::JSON::toString (vdr::presets::writeSampleMapping (mapping), false, 15);
    }

    vdr::test::RealParameterHost host;
    vdr::SavedStateFields fields;
};
} // namespace

// Writes a full state with the test writer and checks that each field comes back. Where both
// exist, the requested project id wins over the active one.
TEST_F (SavedStateTest, ReadsBackWhatTheWriterSaved)
{
    auto values = vdr::test::makeStateValues();
    values.currentProgram = 2;
    values.currentHostProgram = 1;
    values.currentProgramId = "user.chosen";
    values.activePresetId = "user.chosen";
    values.requestedProjectId = "project.requested";
    values.activeProjectId = "project.active";
    values.selectedSpeakerIrId = "speaker.near";
    values.selectedFarSpeakerIrId = "speaker.far";

    ASSERT_TRUE (read (vdr::test::makeStateTree (host.state, values)).wasOk());

    // The writer stores schema version 15, the newest the reader accepts, since 16 is refused
    // below.
    EXPECT_EQ (fields.version, 15);
    EXPECT_EQ (fields.savedProgramNumber, 2);
    EXPECT_EQ (fields.savedHostProgram, 1);
    EXPECT_EQ (fields.programId, "user.chosen");
    EXPECT_EQ (fields.presetId, "user.chosen");
    EXPECT_EQ (fields.savedProjectId, "project.requested");
    EXPECT_EQ (fields.bankId, values.requestedBankId);
    EXPECT_EQ (fields.presetJson, values.activePresetJson);
    EXPECT_EQ (fields.nearSpeakerIrId, "speaker.near");
    EXPECT_EQ (fields.farSpeakerIrId, "speaker.far");
    EXPECT_FALSE (fields.followsHost);
    EXPECT_EQ (fields.mappingJson, values.requestedMappingJson);
    // The requested mapping text is parsed, so both its bank and its single region arrive in
    // fields.mapping.
    EXPECT_EQ (fields.mapping.encryptedBankId, values.requestedBankId);
    EXPECT_EQ (fields.mapping.regions.size(), 1u);
    EXPECT_TRUE (fields.parameterTree.isEquivalentTo (host.state.copyState()));
    // The parameter tree comes out with no parent, so a restore can attach it elsewhere.
    EXPECT_FALSE (fields.parameterTree.getParent().isValid());
}

// A root with nothing but the parameter tree. The mapping's bank still follows the defaulted bank
// id even though no mapping text was stored.
TEST_F (SavedStateTest, MissingPropertiesTakeTheirDefaults)
{
    ASSERT_TRUE (read (bareRoot()).wasOk());

    EXPECT_EQ (fields.version, 0);
    EXPECT_EQ (fields.presetId, "unassigned");
    EXPECT_EQ (fields.bankId, "unassigned.silent");
    EXPECT_EQ (fields.mapping.encryptedBankId, "unassigned.silent");
    EXPECT_TRUE (fields.mapping.regions.empty());
    EXPECT_EQ (fields.presetJson, "");
    EXPECT_EQ (fields.savedProgramNumber, -1);
    EXPECT_EQ (fields.savedHostProgram, 0);
    EXPECT_EQ (fields.programId, "");
    EXPECT_EQ (fields.savedProjectId, "");
    EXPECT_EQ (fields.nearSpeakerIrId, "");
    EXPECT_EQ (fields.farSpeakerIrId, "identity");
    EXPECT_FALSE (fields.followsHost);
}

TEST_F (SavedStateTest, OlderNamesAreReadWhenTheCurrentOnesAreMissing)
{
    auto root = bareRoot();
    root.setProperty ("activeBankId", "bank.legacy", nullptr);
    root.setProperty ("activeProjectId", "project.active", nullptr);

    ASSERT_TRUE (read (root).wasOk());
    EXPECT_EQ (fields.bankId, "bank.legacy");
    EXPECT_EQ (fields.mapping.encryptedBankId, "bank.legacy");
    EXPECT_EQ (fields.savedProjectId, "project.active");

    // Once the current names exist they win over the older ones. Even an empty requestedProjectId
    // is taken as it stands, rather than falling back to activeProjectId.
    root.setProperty ("requestedBankId", "bank.requested", nullptr);
    root.setProperty ("requestedProjectId", "", nullptr);
    ASSERT_TRUE (read (root).wasOk());
    EXPECT_EQ (fields.bankId, "bank.requested");
    EXPECT_EQ (fields.savedProjectId, "");
}

// The diagnostic bank is replaced by unassigned.silent whether it comes as the bank id, inside the
// mapping, or both. The read still succeeds instead of refusing the state.
TEST_F (SavedStateTest, TheDiagnosticBankIsNeverRequested)
{
    struct Row { const char* name; const char* bank; juce::String mapping; };
    const Row rows[] = {
        { "bank only", "diagnostic.unencrypted", {} },
        { "bank and mapping", "diagnostic.unencrypted", mappingJson ("diagnostic.unencrypted") },
        { "mapping only", "", mappingJson ("diagnostic.unencrypted") },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto root = bareRoot();
        root.setProperty ("requestedBankId", row.bank, nullptr);
        if (row.mapping.isNotEmpty())
            root.setProperty ("requestedMappingJson", row.mapping, nullptr);

        ASSERT_TRUE (read (root).wasOk()) << read (root).getErrorMessage();
        EXPECT_EQ (fields.bankId, "unassigned.silent");
        EXPECT_EQ (fields.mapping.encryptedBankId, "unassigned.silent");
    }
}

// With no requestedMappingJson, the mapping is taken from the preset's own sampleMapping and
// mappingJson stays empty, so the state keeps no mapping text of its own. followsHost also comes
// from the preset.
TEST_F (SavedStateTest, TheMappingComesFromThePresetWhenTheStateHasNone)
{
    auto preset = vdr::presets::makeBuiltInPresets()[1];
    preset.reducerSampleRateFollowsHost = true;

    auto root = bareRoot();
    root.setProperty ("activePresetJson", juce::JSON::toString (vdr::presets::writePreset (preset), false, 15), nullptr);
    root.setProperty ("requestedBankId", preset.sampleMapping.encryptedBankId, nullptr);

    ASSERT_TRUE (read (root).wasOk()) << read (root).getErrorMessage();
    EXPECT_TRUE (fields.followsHost);
    EXPECT_TRUE (fields.mappingJson.isEmpty());
    EXPECT_EQ (fields.mapping.encryptedBankId, preset.sampleMapping.encryptedBankId);
    EXPECT_EQ (fields.mapping.regions.size(), preset.sampleMapping.regions.size());
}

// Each row must fail with its exact message. Setting presetId to a marker before the read and
// checking it afterwards shows that no field is written unless the whole state is accepted.
TEST_F (SavedStateTest, RefusesStatesThatCannotBeRestored)
{
    // 200000 opening brackets nest deeper than the mapping is read. This yields the same
    // unreadable-mapping message as cut-off text.
    const auto deepJson = juce::String::repeatedString ("[", 200000);
    auto bankMismatch = bareRoot();
    bankMismatch.setProperty ("requestedBankId", "bank.one", nullptr);
    bankMismatch.setProperty ("requestedMappingJson", mappingJson ("bank.two"), nullptr);

    constexpr auto mappingUnreadable = "Sample mapping JSON must be an object";

    struct Row { const char* name; juce::ValueTree root; const char* fault; };
    std::vector<Row> rows;
    rows.push_back ({ "a mapping of another bank", bankMismatch,
                      "Saved sample mapping plays bank bank.two but the state requests bank bank.one" });

    auto addRow = [&] (const char* name, std::function<void (juce::ValueTree&)> change, const char* fault) {
        auto root = bareRoot();
        change (root);
        rows.push_back ({ name, root, fault });
    };
    addRow ("malformed mapping JSON", [] (auto& r) { r.setProperty ("requestedMappingJson", "{\"encryptedBankId\":", nullptr); },
            mappingUnreadable);
    addRow ("deeply nested mapping JSON", [&] (auto& r) { r.setProperty ("requestedMappingJson", "{\"regions\":" + deepJson, nullptr); },
            mappingUnreadable);
    // A mapping that is present but empty is refused, while a missing one falls back to defaults.
    addRow ("an empty mapping JSON", [] (auto& r) { r.setProperty ("requestedMappingJson", "", nullptr); }, mappingUnreadable);
    addRow ("an invalid mapping", [] (auto& r) {
        r.setProperty ("requestedMappingJson", "{\"encryptedBankId\":\"b\",\"regions\":[{\"keyLow\":90,\"keyHigh\":10}]}", nullptr); },
        "sampleMapping contains an invalid region");
    addRow ("schema version 16", [] (auto& r) { r.setProperty ("schemaVersion", 16, nullptr); },
            "Saved state has the newer schema version 16");
    // A version beyond int is clamped to the int maximum before the comparison, so it is still
    // reported as newer.
    addRow ("a schema version beyond int", [] (auto& r) { r.setProperty ("schemaVersion", 1.0e300, nullptr); },
            "Saved state has the newer schema version 2147483647");
    addRow ("no parameter tree", [] (auto& r) { r.removeAllChildren (nullptr); }, "Saved state holds no PARAMETERS tree");
    // A second copy of the parameter child makes the parameter tree ambiguous, and the state is
    // refused.
    addRow ("two parameter trees", [] (auto& r) { r.appendChild (r.getChild (0).createCopy(), nullptr); },
            "Saved state holds more than one PARAMETERS tree");

    juce::ValueTree otherType ("OTHER_STATE");
    otherType.appendChild (host.state.copyState(), nullptr);
    rows.push_back ({ "another tree type", otherType, "Saved state is not a VDR_STATE tree" });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        fields.presetId = "untouched";
        EXPECT_EQ (read (row.root).getErrorMessage(), row.fault);
        EXPECT_EQ (fields.presetId, "untouched");
    }
}

// Neither kind of unreadable preset text sets followsHost or supplies regions, so the mapping
// holds only the requested bank.
TEST_F (SavedStateTest, AnUnreadablePresetNeitherFollowsTheHostNorSuppliesTheMapping)
{
    auto followingPreset = vdr::presets::makeBuiltInPresets()[1];
    followingPreset.reducerSampleRateFollowsHost = true;
    // Schema version 2 is what makes this otherwise host-following preset the later-schema row,
    // kept as text but not applied.
    followingPreset.schemaVersion = 2;
    const auto laterSchema = vdr::presetJsonText (followingPreset);

    // Text that is not JSON carries nothing into later saves; JSON that is not a preset (of a later
    // schema, say) is kept as it came.
    struct Row { const char* name; juce::String text; bool kept; };
    const Row rows[] = {
        { "deeply nested", "{\"x\":" + juce::String::repeatedString ("[", 200000), false },
        { "cut off", "{\"regions\": [", false },
        { "a syntax error", "{\"origin\": tru}", false },
        { "an array", "[]", false },
        { "a preset of a later schema", laterSchema, true },
        { "an object of other members", "{\"note\": 1}", true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto root = bareRoot();
        root.setProperty ("activePresetJson", row.text, nullptr);
        root.setProperty ("requestedBankId", "bank.one", nullptr);

        ASSERT_TRUE (read (root).wasOk());
        EXPECT_FALSE (fields.followsHost);
        EXPECT_EQ (fields.mapping.encryptedBankId, "bank.one");
        EXPECT_TRUE (fields.mapping.regions.empty());
        EXPECT_EQ (fields.presetJson, row.kept ? row.text : juce::String());
        EXPECT_TRUE (fields.mappingJson.isEmpty());
    }
}

// The tree of what a restore keeps, plus the room later saves may need, must fit the largest state
// a restore takes; one byte more refuses the state.
TEST_F (SavedStateTest, AStateIsTakenOnlyWhileItsNextSaveFits)
{
    auto root = bareRoot();
    root.setProperty ("requestedBankId", "bank.one", nullptr);
    // The allowance is computed from the number of parameter children, so the reserve for later
    // saves grows with the parameter count.
    const auto allowance = vdr::nextSaveAllowance (host.state.copyState().getNumChildren());

    // Rebuilds the tree a restore would keep from what the read produced: preset id, bank, preset
    // text, far speaker id and a copy of the parameters. It then writes that tree and returns its
    // byte size. The filler adds fillerLength bytes to the preset text.
    const auto keptBytes = [&] (std::size_t fillerLength) {
        root.setProperty ("activePresetJson", "{\"f\":\"" + juce::String::repeatedString ("x", (int) fillerLength) + "\"}", nullptr);
        EXPECT_TRUE (read (root).wasOk());
        vdr::StateTreeValues kept;
        kept.activePresetId = fields.presetId;
        kept.requestedBankId = fields.bankId;
        kept.activePresetJson = fields.presetJson;
        kept.selectedFarSpeakerIrId = fields.farSpeakerIrId;
        return vdr::test::writeBlob (vdr::buildStateTree (kept, fields.parameterTree.createCopy())).getSize();
    };

    // Lengths that need the same size field as the limit's, so that one more byte of text is one
    // more byte of state.
    const auto base = keptBytes (1 << 20) - (1 << 20);
    const auto fitting = vdr::stateTree::maxBlobBytes - allowance - base;
    ASSERT_EQ (keptBytes (fitting) + allowance, vdr::stateTree::maxBlobBytes);
    EXPECT_TRUE (vdr::checkNextSaveFits (fields).wasOk());

    // One more filler byte puts kept plus allowance one past the limit. checkNextSaveFits judges
    // the fields left by this latest read.
    keptBytes (fitting + 1);
    EXPECT_EQ (vdr::checkNextSaveFits (fields).getErrorMessage(), "Saved state leaves no room for its next save within 8388608 bytes");

    // What the state holds beyond what a save keeps does not count.
    keptBytes (fitting);
    root.setProperty ("unknownProperty", juce::String::repeatedString ("y", 4096), nullptr);
    ASSERT_TRUE (read (root).wasOk());
    EXPECT_TRUE (vdr::checkNextSaveFits (fields).wasOk());
}

// Stored values become ints in several ways. Doubles lose their fraction (13.9 gives 13), numeric
// text is parsed, and NaN gives 0. Anything below int range, including text past 64 bits, clamps
// to the int minimum.
TEST_F (SavedStateTest, WholeNumbersOfAnyStoredKindAreReadSafely)
{
    struct Row { const char* name; juce::var stored; int version; };
    const Row rows[] = {
        { "int", 12, 12 },
        { "int64", (juce::int64) 11, 11 },
        { "double", 13.9, 13 },
        { "text", "14", 14 },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 0 },
        { "far below int", -1.0e300, std::numeric_limits<int>::min() },
        { "minus infinity", -std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min() },
        { "the most negative 64-bit number as text", "-9223372036854775808", std::numeric_limits<int>::min() },
        { "text beyond 64 bits", "-99999999999999999999", std::numeric_limits<int>::min() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto root = bareRoot();
        root.setProperty ("schemaVersion", row.stored, nullptr);
        ASSERT_TRUE (read (root).wasOk());
        EXPECT_EQ (fields.version, row.version);
    }
}

// For each text property, a copy with that property removed gives the expected fields. Each
// non-text kind stored in its place must then read the same as that copy.
TEST_F (SavedStateTest, TextPropertiesHoldingAnythingButTextReadAsMissing)
{
    auto values = vdr::test::makeStateValues();
    values.requestedProjectId = "project.requested";
    values.activeProjectId = "project.active";
    values.selectedSpeakerIrId = "speaker.near";
    values.selectedFarSpeakerIrId = "speaker.far";
    auto full = vdr::test::makeStateTree (host.state, values);
    full.setProperty ("activeBankId", values.requestedBankId, nullptr);

    const auto readAll = [this] (const juce::ValueTree& root, vdr::SavedStateFields& out) {
        return vdr::readSavedStateFields (root, "PARAMETERS", out);
    };

    for (const auto* property : vdr::test::savedTextProperties())
    {
        // The legacy bank id is read only when the current one is missing.
        auto base = full.createCopy();
        if (juce::String (property) == "activeBankId")
            base.removeProperty ("requestedBankId", nullptr);

        auto missing = base.createCopy();
        missing.removeProperty (property, nullptr);
        vdr::SavedStateFields expected;
        ASSERT_TRUE (readAll (missing, expected).wasOk()) << property;

        // Every damaged read starts from the same base, so only the one changed property can
        // account for a difference.
        for (const auto& stored : vdr::test::nonTextStateValues())
        {
            SCOPED_TRACE (juce::String (property) + " as " + stored.kind);
            auto damaged = base.createCopy();
            damaged.setProperty (property, stored.value, nullptr);
            fields.presetId = "untouched";
            const auto result = read (damaged);

            // A mapping is refused as unreadable mapping text is; everything else reads as missing.
            if (juce::String (property) == "requestedMappingJson")
            {
                EXPECT_EQ (result.getErrorMessage(), "Saved sample mapping is not text");
                EXPECT_EQ (fields.presetId, "untouched");
                continue;
            }

            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (fields.presetId, expected.presetId);
            EXPECT_EQ (fields.bankId, expected.bankId);
            EXPECT_EQ (fields.presetJson, expected.presetJson);
            EXPECT_EQ (fields.programId, expected.programId);
            EXPECT_EQ (fields.savedProjectId, expected.savedProjectId);
            EXPECT_EQ (fields.nearSpeakerIrId, expected.nearSpeakerIrId);
            EXPECT_EQ (fields.farSpeakerIrId, expected.farSpeakerIrId);
            EXPECT_EQ (fields.followsHost, expected.followsHost);
            EXPECT_EQ (fields.mapping.encryptedBankId, expected.mapping.encryptedBankId);
            EXPECT_EQ (fields.mapping.regions.size(), expected.mapping.regions.size());
        }
    }
}

// The blob is decoded and read through the bounded reader as a host would hand it back.
TEST_F (SavedStateTest, AHostStateWithANaNPresetIdReadsItAsMissing)
{
    // 39 bytes a host handed back: a VDR_STATE tree whose only property, activePresetId, is a NaN.
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, "VkRSX1NUQVRFAAEBYWN0aXZlUHJlc2V0SWQAAQkEAAAAAAAA+H8A"));
    ASSERT_EQ (decoded.getDataSize(), 39u);

    juce::ValueTree root;
    ASSERT_TRUE (vdr::readStateTreeBounded (decoded.getData(), decoded.getDataSize(), root).wasOk());
    // The preset id arrives as a number rather than text, which the reader must treat as missing.
    ASSERT_TRUE (std::isnan ((double) root.getProperty ("activePresetId")));

    // The blob holds no parameter child, so the first read is refused. Appending one lets the same
    // root read, and presetId falls back to its default.
    EXPECT_EQ (read (root).getErrorMessage(), "Saved state holds no PARAMETERS tree");

    root.appendChild (host.state.copyState(), nullptr);
    ASSERT_TRUE (read (root).wasOk());
    EXPECT_EQ (fields.presetId, "unassigned");
}
