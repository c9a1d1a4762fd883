/*
 * Writes fixture projects, decodes them back and checks that the content survives. Presets are
 * compared through their JSON form, responses sample by sample, and sample groups, the Combo bank
 * and the tone are checked as well. Other tests pin how the writer behaves. A fresh Combo nonce on
 * each write changes the Combo bytes and the header revision while the catalog stays the same, and
 * a given nonce makes the output reproducible byte for byte. The response payload holds
 * interleaved little-endian floats. Given sample groups are kept as they are. Limits the reader
 * would refuse make the writer fail without touching its output block.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ProjectFixtures.h"
#include "data/presets/PresetJson.h"
#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectHeader.h"
#include "data/project/ProjectReader.h"
#include "data/project/ProjectValidation.h"
#include "data/project/ProjectWriter.h"

namespace vdr::test
{

namespace
{
// Presets are compared as pretty-printed JSON text, so every field the preset writer emits takes
// part in the comparison.
juce::String presetJson (const ProgramRecord& preset)
{
    return juce::JSON::toString (presets::writePreset (preset), true);
}

// Requires exact float equality at each channel and frame. The ASSERTs on the sizes return from
// this helper before the loops could index past the smaller buffer.
void expectSameResponse (const ProjectImpulseResponse& a, const ProjectImpulseResponse& b)
{
    EXPECT_EQ (a.id, b.id);
    EXPECT_EQ (a.displayName, b.displayName);
    EXPECT_EQ (a.sampleRate, b.sampleRate);
    EXPECT_EQ (a.sourceUri, b.sourceUri);
    EXPECT_EQ (a.licenseSpdx, b.licenseSpdx);
    EXPECT_EQ (a.copyrightNotice, b.copyrightNotice);
    ASSERT_EQ (a.samples.getNumChannels(), b.samples.getNumChannels());
    ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples());
    for (int c = 0; c < a.samples.getNumChannels(); ++c)
        for (int i = 0; i < a.samples.getNumSamples(); ++i)
            EXPECT_EQ (a.samples.getSample (c, i), b.samples.getSample (c, i)) << a.id << " channel " << c << " frame " << i;
}

// Reads the revision the writer stored in a written file's header.
std::uint64_t headerRevisionOf (const juce::MemoryBlock& file)
{
    return project::sourceRevisionOfHeader (static_cast<const std::uint8_t*> (file.getData()));
}
} // namespace

TEST (ProjectRoundTrip, WrittenProjectDecodesToTheSameContent)
{
    const auto original = makeFixtureProject();
    const auto file = writeFixture (original);

    DecodedProject decoded;
    const auto result = project::decodeProject (file.getData(), file.getSize(), decoded, {});
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (decoded.schemaVersion, 1);
    EXPECT_EQ (decoded.currentPresetId, original.currentPresetId);
    EXPECT_EQ (decoded.model.projectId, original.model.projectId);
    EXPECT_EQ (decoded.model.manufacturer, original.model.manufacturer);
    EXPECT_EQ (decoded.model.tags, original.model.tags);

    ASSERT_EQ (decoded.presets.size(), original.presets.size());
    for (std::size_t i = 0; i < original.presets.size(); ++i)
        EXPECT_EQ (presetJson (decoded.presets[i]), presetJson (original.presets[i])) << original.presets[i].id;

    ASSERT_EQ (decoded.impulseResponses.size(), original.impulseResponses.size());
    for (std::size_t i = 0; i < original.impulseResponses.size(); ++i)
        expectSameResponse (decoded.impulseResponses[i], original.impulseResponses[i]);

    // The project carried no groups: the writer derived them in first-use order.
    ASSERT_EQ (decoded.sampleGroups.size(), 2u);
    EXPECT_EQ (decoded.sampleGroups[0].id, "sample-group.1");
    // alpha and beta land in one group and gamma in another, with ids counting from 1.
    EXPECT_EQ (decoded.sampleGroups[0].presetIds, (std::vector<juce::String> { "preset.alpha", "preset.beta" }));
    EXPECT_EQ (decoded.sampleGroups[1].id, "sample-group.2");
    EXPECT_EQ (decoded.sampleGroups[1].presetIds, (std::vector<juce::String> { "preset.gamma" }));
    // The derived group stores gamma's own mapping.
    EXPECT_TRUE (sampleMappingEquals (decoded.sampleGroups[1].mapping, original.presets[2].sampleMapping));

    const auto& bank = *decoded.combo.bank;
    const auto& originalBank = *original.combo.bank;
    EXPECT_EQ (bank.bankId, originalBank.bankId);
    ASSERT_EQ (bank.samples.size(), originalBank.samples.size());
    for (std::size_t i = 0; i < bank.samples.size(); ++i)
        EXPECT_EQ (bank.samples[i].channels, originalBank.samples[i].channels) << bank.samples[i].id;
    // The Combo bank and tone are checked against preset 0, the current preset, whose mapping and
    // audio the Combo must reflect.
    EXPECT_TRUE (project::comboProjectionMatchesMapping (original.presets[0].sampleMapping, bank));
    EXPECT_TRUE (project::audioSettingsEqual (decoded.combo.tone, original.presets[0].audio));
}

TEST (ProjectRoundTrip, EveryWriteDrawsANewNonceAndSoANewRevision)
{
    const auto project = makeFixtureProject();
    const auto first = writeFixture (project);
    const auto second = writeFixture (project);

    const auto a = sectionOffsetsOf (first);
    const auto b = sectionOffsetsOf (second);
    // Equal offsets mean the Combo section has the same length in both files; only its bytes
    // differ.
    ASSERT_EQ (a.combo, b.combo);
    EXPECT_EQ (std::memcmp (first.begin() + a.catalog, second.begin() + b.catalog, a.combo - a.catalog), 0)
        << "the catalog does not depend on the nonce";
    EXPECT_NE (juce::MemoryBlock (first.begin() + a.combo, a.irPayload - a.combo),
               juce::MemoryBlock (second.begin() + b.combo, b.irPayload - b.combo));
    EXPECT_NE (headerRevisionOf (first), headerRevisionOf (second));

    vdr::ParsedProject parsed;
    ASSERT_TRUE (project::readCatalog (first.getData(), first.getSize(), parsed, {}).wasOk());
    // readCatalog reports the same revision as the header, together with the file size and the
    // payload size.
    EXPECT_EQ (parsed.sourceRevision, headerRevisionOf (first));
    EXPECT_EQ (parsed.fileBytes, first.getSize());
    EXPECT_EQ (parsed.irPayloadBytes, a.end - a.irPayload);
}

TEST (ProjectRoundTrip, AGivenComboNonceMakesTheWriteByteForByteReproducible)
{
    const auto project = makeFixtureProject();
    // Any fixed value works; the test only needs this value and nonce + 1 to differ.
    constexpr std::uint64_t nonce = 0x5eed0f0a11c0ffeeULL;
    juce::MemoryBlock first, second, other;
    // Both write entry points given the same nonce must produce identical bytes, and a different
    // nonce must produce different bytes.
    ASSERT_TRUE (project::writeProjectNoThrow (project, first, {}, nonce).wasOk());
    ASSERT_TRUE (project::writeContainer (project, second, {}, nonce).wasOk());
    ASSERT_TRUE (project::writeProjectNoThrow (project, other, {}, nonce + 1).wasOk());
    EXPECT_EQ (first, second);
    EXPECT_NE (first, other);

    // The EWMC header of the Combo carries the nonce at byte 16, little-endian.
    const auto combo = sectionOffsetsOf (first).combo;
    // Rebuilds the 64-bit value starting from the most significant byte, at index 7, because the
    // value is stored little-endian.
    std::uint64_t stored = 0;
    for (int i = 7; i >= 0; --i)
        stored = (stored << 8) | static_cast<std::uint8_t> (first[combo + 16 + (std::size_t) i]);
    EXPECT_EQ (stored, nonce);

    DecodedProject decoded;
    // A file written with a fixed nonce must still decode normally.
    const auto result = project::decodeProjectNoThrow (first, decoded, {});
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (decoded.presets.size(), project.presets.size());
}

TEST (ProjectRoundTrip, WriterStoresMinorVersionOneAndInterleavedLittleEndianResponses)
{
    const auto file = writeFixture (makeFixtureProject());
    const auto* bytes = static_cast<const std::uint8_t*> (file.getData());
    // The reader rejects minor version 2, and the writer must emit 1.
    EXPECT_EQ (project::readHeaderFields (bytes).minorVersion, 1);

    // The second response is 2 channels x 3 frames: L0 R0 L1 R1 L2 R2 after the first's 5 floats.
    const auto o = sectionOffsetsOf (file);
    // 5 floats for the first response plus 2 x 3 for the second, at 4 bytes each: 44 bytes.
    ASSERT_EQ (o.end - o.irPayload, (5 + 6) * 4u);
    // Values in L, R order for each frame; -1.0e-7f checks that a tiny value comes back exactly.
    const float expected[] = { 0.75f, 16.0f, -0.5f, 0.0f, 0.25f, -1.0e-7f };
    for (int i = 0; i < 6; ++i)
    {
        const auto* p = bytes + o.irPayload + 20 + 4 * i;
        // Assembles the bits little-endian whatever the host's byte order. The top byte is cast
        // first so that shifting a set high bit by 24 cannot overflow a signed int.
        const std::uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16) | ((std::uint32_t) p[3] << 24);
        float value;
        // memcpy turns the bit pattern into a float without aliasing through a pointer cast.
        std::memcpy (&value, &bits, 4);
        EXPECT_EQ (value, expected[i]) << i;
    }
}

TEST (ProjectRoundTrip, ProjectWithoutResponsesHasAnEmptyPayload)
{
    auto project = makeFixtureProject();
    project.impulseResponses.clear();
    for (auto& preset : project.presets)
    {
        // With no responses left, every near and far speaker is pointed at identity with index 0.
        // The Combo tone is then reset to the first preset's audio so the tone rule still holds.
        preset.speakerIrId = preset.farSpeakerIrId = "identity";
        preset.audio.irIndex = preset.audio.farIrIndex = 0;
    }
    project.combo.tone = project.presets.front().audio;

    const auto file = writeFixture (project);
    const auto o = sectionOffsetsOf (file);
    // The payload section is empty: it starts and ends at the end of the file.
    EXPECT_EQ (o.end, o.irPayload);
    EXPECT_EQ (o.end, file.getSize());

    DecodedProject decoded;
    ASSERT_TRUE (project::decodeProject (file.getData(), file.getSize(), decoded, {}).wasOk());
    EXPECT_TRUE (decoded.impulseResponses.empty());
}

TEST (ProjectRoundTrip, GivenSampleGroupsAreStoredAsTheyAre)
{
    auto project = makeFixtureProject();
    // Two groups given in a different order from the derived ones, with the member order reversed
    // in the second; the decoded groups must keep both orders.
    project.sampleGroups.push_back ({ "group.gamma", "Bells", project.presets[2].sampleMapping, { "preset.gamma" } });
    project.sampleGroups.push_back ({ "group.pianos", "Pianos", project.presets[0].sampleMapping, { "preset.beta", "preset.alpha" } });

    const auto file = writeFixture (project);
    DecodedProject decoded;
    ASSERT_TRUE (project::decodeProject (file.getData(), file.getSize(), decoded, {}).wasOk());
    ASSERT_EQ (decoded.sampleGroups.size(), 2u);
    EXPECT_EQ (decoded.sampleGroups[0].id, "group.gamma");
    EXPECT_EQ (decoded.sampleGroups[0].displayName, "Bells");
    EXPECT_EQ (decoded.sampleGroups[1].presetIds, (std::vector<juce::String> { "preset.beta", "preset.alpha" }));
    EXPECT_TRUE (sampleMappingEquals (decoded.sampleGroups[1].mapping, project.sampleGroups[1].mapping));

    // Dropping the last group leaves alpha and beta in no group. The writer refuses this and must
    // leave the one-byte block as it was.
    project.sampleGroups.pop_back();
    juce::MemoryBlock untouched ("x", 1);
    EXPECT_EQ (messageOf (project::writeContainer (project, untouched, {})), "every preset must belong to exactly one sample group");
    EXPECT_EQ (untouched, juce::MemoryBlock ("x", 1));
}

TEST (ProjectRoundTrip, WriterRefusesWhatItCouldNotReadBackAndLeavesItsOutputAlone)
{
    const auto project = makeFixtureProject();
    const auto written = writeFixture (project);
    const auto o = sectionOffsetsOf (written);

    struct Case
    {
        const char* name;
        std::function<void (ProjectDecodeLimits&)> limit;
        const char* expected;
    };
    // Each limit is one byte below what the written fixture needs, or zero. The writer applies
    // these limits itself, so a file the reader would refuse under the same limits is never
    // produced.
    const Case cases[] = {
        { "catalog limit", [&] (auto& l) { l.maxCatalogBytes = o.combo - o.catalog - 1; }, "catalog exceeds the configured size limit" },
        { "file limit", [&] (auto& l) { l.maxFileBytes = written.getSize() - 1; }, "serialized project exceeds the configured file limit" },
        { "no working set", [] (auto& l) { l.maxWorkingSetBytes = 0; }, "project exceeds the configured serialization working-set limit" },
    };
    for (const auto& c : cases)
    {
        ProjectDecodeLimits limits;
        c.limit (limits);
        juce::MemoryBlock out ("x", 1);
        EXPECT_EQ (messageOf (project::writeProjectNoThrow (project, out, limits)), c.expected) << c.name;
        EXPECT_EQ (out, juce::MemoryBlock ("x", 1)) << c.name;
    }

    // Limits equal to the actual sizes are accepted, so the size comparisons allow equality.
    ProjectDecodeLimits exact;
    exact.maxCatalogBytes = o.combo - o.catalog;
    exact.maxFileBytes = written.getSize();
    juce::MemoryBlock out;
    EXPECT_TRUE (project::writeProjectNoThrow (project, out, exact).wasOk());
}
} // namespace vdr::test
