/*
 * Checks the embedded factory project image: exactly one resource with a plausible size, and a
 * decode with default limits that gives the expected catalog, ids, impulse responses, sample
 * groups, key coverage and loop quality. factoryResource and factoryProject cache the resource
 * list and the decoded project in function-local statics, so the decode runs once per test binary
 * and every test reads the same DecodedProject. A decode failure is recorded as a non-fatal
 * expectation inside the test that triggers the first decode; later tests then fail on the missing
 * content.
 */
#include <gtest/gtest.h>

#include "data/presets/BuiltinProjectResources.h"
#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectHeader.h"

#include <cmath>
#include <regex>
#include <set>

namespace
{
// The static keeps the list alive, so the returned reference stays valid; front() requires a
// non-empty list, which the first test asserts.
const vdr::BuiltinProjectResource& factoryResource()
{
    static const auto resources = vdr::getBuiltinProjectResources();
    return resources.front();
}

/** The embedded factory image decoded with the default limits, once for all tests here. */
const vdr::DecodedProject& factoryProject()
{
    // The lambda runs only on the first call; its failure expectation is reported under whichever
    // test calls first.
    static const auto project = []
    {
        vdr::DecodedProject decoded;
        const auto& resource = factoryResource();
        // The empty braces pass the default decode limits.
        const auto result = vdr::project::decodeProjectNoThrow (resource.data, resource.bytes, decoded, {});
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return decoded;
    }();
    return project;
}

// regex_match must match the whole text, not just a part of it.
bool matches (const juce::String& text, const char* pattern)
{
    return std::regex_match (text.toStdString(), std::regex (pattern));
}

/** The keys each preset's keyboard model can play (the rack model's demo notes lie inside 48..84). */
std::pair<int, int> keyRangeOfModel (const juce::String& presetName)
{
    // The prefixes are tested in this order, and any name with none of them gets 36..96; "Model B
    // Line Out", for example, gives 21..108, and "Classic Model X" gives 36..96.
    if (presetName.startsWith ("Model X2"))
        return { 36, 89 };
    if (presetName.startsWith ("Model B"))
        return { 21, 108 };
    if (presetName.startsWith ("Classic Rack Piano"))
        return { 48, 84 };
    return { 36, 96 };
}
} // namespace

TEST (FactoryLibrary, OneEmbeddedImageUnderItsResourceNameLargerThanAMegabyte)
{
    const auto resources = vdr::getBuiltinProjectResources();
    ASSERT_EQ (resources.size(), 1u);
    EXPECT_STREQ (resources[0].resourceName, "ondrel_first_release_vdrproj");
    ASSERT_NE (resources[0].data, nullptr);
    EXPECT_GT (resources[0].bytes, 1000000u);
    EXPECT_LT (resources[0].bytes, 3000000u);

    // The header's own file size agrees with the embedded byte count.
    std::uint64_t fileSize = 0;
    // Reads the eight bytes at offsets 16..23 as a little-endian integer: the loop starts at byte
    // 23, so that byte ends up in the highest bits. If byte 16 is 0x40 and byte 17 is 0x42 and the
    // rest are zero, the size is 0x4240, which is 16960.
    for (int i = 7; i >= 0; --i)
        fileSize = (fileSize << 8) | resources[0].data[16 + i];
    EXPECT_EQ (fileSize, resources[0].bytes);
}

TEST (FactoryLibrary, DecodesWithDefaultLimitsIntoElevenPresetsInCatalogOrder)
{
    const auto& project = factoryProject();
    const char* const names[] = { "Classic Model X", "Model X Line Out", "Model X 440Hz", "Model X Pro",
                                  "Childhood Core", "Gorgeous X", "Model X2", "Model B Player",
                                  "Model B Line Out", "Model B Short Videos", "Classic Rack Piano J" };
    // A fatal check, so the loop below never indexes past the end of presets.
    ASSERT_EQ (project.presets.size(), std::size (names));
    for (std::size_t i = 0; i < std::size (names); ++i)
        EXPECT_EQ (project.presets[i].displayName, names[i]) << "position " << i;

    EXPECT_EQ (project.model.displayName, "Velnora Dravo Zazi Factory Library");
    EXPECT_EQ (project.model.manufacturer, "KOLVAR Tonemark");
    EXPECT_TRUE (project.model.tags.empty());
    EXPECT_TRUE (project.model.resources.empty());

    EXPECT_EQ (project.currentPresetId, project.presets.front().id) << "the first preset is the start-up sound";
}

TEST (FactoryLibrary, IdsFollowTheStableIdPatterns)
{
    const auto& project = factoryProject();
    // The id must be the prefix followed by exactly 32 lowercase hex digits.
    EXPECT_TRUE (matches (project.model.projectId, "project\\.[0-9a-f]{32}")) << project.model.projectId;
    EXPECT_TRUE (matches (project.combo.bank->bankId, "user\\.[0-9a-f]{32}")) << project.combo.bank->bankId;

    std::set<juce::String> ids;
    for (const auto& preset : project.presets)
    {
        EXPECT_TRUE (matches (preset.id, "preset\\.[0-9a-f]{32}")) << preset.id;
        // insert reports false for an id already in the set, so any repeated preset id fails here.
        EXPECT_TRUE (ids.insert (preset.id).second) << preset.id;
        EXPECT_EQ (preset.origin, vdr::ProgramRecord::userOrigin);
        // Every preset refers to the single bank of the combo.
        EXPECT_EQ (preset.sampleMapping.encryptedBankId, project.combo.bank->bankId);
    }

    // The pattern is built from the display name, for example "ir\.1f\." followed by 32 hex
    // digits; the name goes into the regex unescaped, which works for these names made only of
    // digits and "f".
    for (const auto& response : project.impulseResponses)
        EXPECT_TRUE (matches (response.id, ("ir\\." + response.displayName + "\\.[0-9a-f]{32}").toRawUTF8())) << response.id;
}

TEST (FactoryLibrary, FourSpeakerResponsesNearAndFarOfTwoSpeakers)
{
    const auto& project = factoryProject();
    struct Row
    {
        const char* name;
        int channels;
    };
    // Rows in catalog order: the two responses of speaker 1 have one channel, those of speaker 2
    // have two.
    const Row rows[] = { { "1", 1 }, { "1f", 1 }, { "2", 2 }, { "2f", 2 } };
    ASSERT_EQ (project.impulseResponses.size(), std::size (rows));

    for (std::size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& response = project.impulseResponses[i];
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (response.displayName, rows[i].name);
        EXPECT_EQ (response.sampleRate, 48000.0);
        EXPECT_EQ (response.samples.getNumChannels(), rows[i].channels);
        // 24000 samples at 48000 Hz is half a second.
        EXPECT_LE (response.samples.getNumSamples(), 24000) << "at most half a second";

        double energy = 0.0;
        for (int c = 0; c < response.samples.getNumChannels(); ++c)
            for (int n = 0; n < response.samples.getNumSamples(); ++n)
            {
                const auto v = response.samples.getSample (c, n);
                ASSERT_TRUE (std::isfinite (v));
                // Fatal checks, so the first non-finite or out-of-bound sample stops the loop.
                ASSERT_LE (std::abs (v), 16.0f);
                energy += (double) v * v;
            }
        // Positive energy rules out a response that is entirely silent.
        EXPECT_GT (energy, 0.0);

        // Tapered to silence: the last sample of every channel is (almost) zero.
        for (int c = 0; c < response.samples.getNumChannels(); ++c)
            EXPECT_LT (std::abs (response.samples.getSample (c, response.samples.getNumSamples() - 1)), 1.0e-6f);
    }
}

TEST (FactoryLibrary, SixSampleGroupsEachSharedByTheirPresets)
{
    const auto& project = factoryProject();
    ASSERT_EQ (project.sampleGroups.size(), 6u);
    // The group memberships must add up to the number of presets.
    std::size_t members = 0;
    for (const auto& group : project.sampleGroups)
        members += group.presetIds.size();
    EXPECT_EQ (members, project.presets.size());

    // Each pair of groups is compared once, so no two groups may hold equal mappings.
    for (std::size_t a = 0; a < project.sampleGroups.size(); ++a)
        for (std::size_t b = a + 1; b < project.sampleGroups.size(); ++b)
            EXPECT_FALSE (vdr::sampleMappingEquals (project.sampleGroups[a].mapping, project.sampleGroups[b].mapping));
}

TEST (FactoryLibrary, EveryPresetPlaysEveryKeyAndVelocityOfItsModel)
{
    const auto& project = factoryProject();
    for (const auto& preset : project.presets)
    {
        SCOPED_TRACE (preset.displayName);
        const auto [lowest, highest] = keyRangeOfModel (preset.displayName);
        // Checks every key of the model's range against all 127 velocities, with inclusive region
        // bounds; the fatal check stops at the first uncovered pair.
        for (int key = lowest; key <= highest; ++key)
            for (int velocity = 1; velocity <= 127; ++velocity)
            {
                bool covered = false;
                for (const auto& region : preset.sampleMapping.regions)
                    covered = covered
                              || (region.keyLow <= key && key <= region.keyHigh && region.velocityLow <= velocity
                                  && velocity <= region.velocityHigh);
                ASSERT_TRUE (covered) << "key " << key << " velocity " << velocity;
            }
    }
}

TEST (FactoryLibrary, TheBankStoresLowRateSamplesWithLoopsLayersAndADynamicRate)
{
    const auto& bank = *factoryProject().combo.bank;
    bool eightBit = false, sixteenBit = false, dynamicRate = false;
    for (const auto& sample : bank.samples)
    {
        SCOPED_TRACE (sample.id);
        // Every source rate must lie between 16 kHz and 32 kHz inclusive.
        EXPECT_GE (sample.sourceSampleRate, 16000.0);
        EXPECT_LE (sample.sourceSampleRate, 32000.0);
        EXPECT_TRUE (sample.loop.enabled);
        eightBit = eightBit || sample.storageBitDepth == 8;
        sixteenBit = sixteenBit || sample.storageBitDepth == 16;
        // A sample counts as dynamic-rate when it has any rate segments.
        dynamicRate = dynamicRate || ! sample.rateSegments.empty();
    }
    EXPECT_TRUE (eightBit);
    EXPECT_TRUE (sixteenBit);
    EXPECT_TRUE (dynamicRate);

    // Counts the presets that have at least one region starting above velocity 1; the break makes
    // sure a preset is counted only once.
    int layeredPresets = 0;
    for (const auto& preset : factoryProject().presets)
        for (const auto& region : preset.sampleMapping.regions)
            if (region.velocityLow > 1)
            {
                ++layeredPresets;
                break;
            }
    EXPECT_GE (layeredPresets, 3);
}

TEST (FactoryLibrary, EverySustainLoopRepeatsWithoutASeamFromAnUpwardZeroCrossing)
{
    const auto& bank = *factoryProject().combo.bank;
    for (const auto& sample : bank.samples)
    {
        SCOPED_TRACE (sample.id);
        // Only the first channel is checked.
        const auto& pcm = sample.channels[0];
        const auto& loop = sample.loop;
        ASSERT_TRUE (loop.enabled);
        // A fatal check, so the index startFrame - 1 below is always valid.
        ASSERT_GT (loop.startFrame, 0);
        // The frame before the loop start is at most zero and the start frame is at least zero, so
        // the loop begins on an upward zero crossing.
        EXPECT_LE (pcm[(std::size_t) loop.startFrame - 1], 0.0f);
        EXPECT_GE (pcm[(std::size_t) loop.startFrame], 0.0f);

        // Over the crossfade the frames before the loop end blend into those after its start:
        // they must already be the same wave, so the blend is inaudible.
        const auto step = 1.0f / static_cast<float> (1 << (sample.storageBitDepth - 1));
        float largest = 0.0f;
        // Pairs frame endFrame - crossfadeFrames + d with frame startFrame + d; with an end of
        // 42000 and a crossfade of 256, d = 0 compares frame 41744 with the start frame.
        for (int d = 0; d < loop.crossfadeFrames; ++d)
            largest = std::max (largest, std::abs (pcm[(std::size_t) (loop.endFrame - loop.crossfadeFrames + d)]
                                                   - pcm[(std::size_t) (loop.startFrame + d)]));
        EXPECT_LE (largest, step);
        // A crossfade shorter than 16 frames fails, even when the frames match.
        EXPECT_GE (loop.crossfadeFrames, 16);
    }
}
