/*
 * Checks project validation rule by rule. Each case in the whole-project test starts from the
 * fixture and default limits, changes one thing or tightens one limit, and expects the message of
 * the first rule broken, or an empty message. The case order follows the order in which the rules
 * are applied. Further tests check a single sample mapping against the Combo bank, and show that
 * the projection comparison notices a change to any region field tried. The last test shows that
 * audio-settings comparison ignores the reverb fields and the effective standard pitch offset, but
 * not the other fields tried.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "data/project/ProjectValidation.h"

#include <functional>
#include <limits>

namespace vdr::test
{

namespace
{
// A minimal valid response: one channel, one frame of value 1.0 at 48 kHz, with an id made unique
// by n.
ProjectImpulseResponse extraResponse (int n)
{
    ProjectImpulseResponse r;
    r.id = "ir.extra." + juce::String (n);
    r.displayName = "Extra";
    r.sampleRate = 48000.0;
    r.samples.setSize (1, 1);
    r.samples.setSample (0, 0, 1.0f);
    return r;
}

struct ValidationCase
{
    const char* name;
    std::function<void (DecodedProject&, ProjectDecodeLimits&)> change;
    const char* expected; // empty: valid
};

// A fresh fixture and fresh limits for each case, so changes never carry over between cases.
void runValidationCases (std::initializer_list<ValidationCase> cases)
{
    for (const auto& c : cases)
    {
        auto project = makeFixtureProject();
        ProjectDecodeLimits limits;
        c.change (project, limits);
        EXPECT_EQ (messageOf (project::validateProject (project, limits)), c.expected) << c.name;
    }
}
} // namespace

TEST (ProjectValidation, WholeProjectRulesInOrder)
{
    // When one input breaks several rules, the earlier rule wins. "no presets" also leaves the
    // current preset unresolved, but the count rule fires first. The limit cases sit one below the
    // real size, for example a decoded bank limit of residentBytes - 1, and a payload limit of 43
    // against the fixture's 44-byte payload (5 + 6 floats).
    runValidationCases ({
        { "fixture", [] (auto&, auto&) {}, "" },
        { "schema 2", [] (auto& p, auto&) { p.schemaVersion = 2; }, "unsupported project schema version" },
        { "model without name", [] (auto& p, auto&) { p.model.displayName = " "; }, "model metadata is missing required fields or exceeds a limit" },
        { "no bank", [] (auto& p, auto&) { p.combo.bank.reset(); }, "project has no Combo bank" },
        { "unwritable PCM", [] (auto& p, auto&) { p.combo.bank->samples[0].channels[0][3] = 1.0001f; },
          "Combo bank cannot be represented as WMC/EWMC v1: WMC/EWMC PCM must be normalized to the [-1, 1] range" },
        { "decoded bank too large", [] (auto& p, auto& l) { l.maxDecodedComboBytes = *SampleBank::residentBytes (*p.combo.bank) - 1; },
          "decoded Combo bank exceeds the configured memory limit" },
        { "no presets", [] (auto& p, auto&) { p.presets.clear(); }, "project preset count is invalid" },
        { "too many presets", [] (auto& p, auto& l) { l.maxPresets = 2; }, "project preset count is invalid" },
        { "blank group name", [] (auto& p, auto&) {
              // This one group covers alpha and beta but not gamma, yet the blank name is
              // reported, so name checks run before the rule that every preset belongs to exactly
              // one group.
              p.sampleGroups.push_back ({ "group.1", " ", p.presets[0].sampleMapping, { "preset.alpha", "preset.beta" } }); },
          "sample group ids/names must be bounded and unique" },
        { "16 responses", [] (auto& p, auto&) {
              // The fixture has 2 responses, so adding 14 makes 16. The first also gets a negative
              // sample rate, yet the count message wins, so the count is checked before the
              // individual assets; 2 + 13 = 15 in the next case is accepted.
              for (int i = 0; i < 14; ++i) p.impulseResponses.push_back (extraResponse (i));
              p.impulseResponses[0].sampleRate = -1.0; }, "project contains more than 15 non-identity IR assets" },
        { "15 responses", [] (auto& p, auto&) { for (int i = 0; i < 13; ++i) p.impulseResponses.push_back (extraResponse (i)); }, "" },
        { "response named identity", [] (auto& p, auto&) { p.impulseResponses[1].id = "identity"; }, "project contains an invalid IR asset" },
        { "three channels", [] (auto& p, auto&) { p.impulseResponses[1].samples.setSize (3, 3); }, "project contains an invalid IR asset" },
        { "repeated response id", [] (auto& p, auto&) { p.impulseResponses[1].id = "ir.cabinet"; }, "IR ids must be unique" },
        { "responses too large", [] (auto&, auto& l) { l.maxIrPayloadBytes = 43; }, "IR payload exceeds the configured size limit" },
        { "sample just above 16", [] (auto& p, auto&) { p.impulseResponses[0].samples.setSample (0, 4, -16.0001f); }, "IR PCM contains a non-finite or unbounded value" },
        { "infinite sample", [] (auto& p, auto&) { p.impulseResponses[1].samples.setSample (1, 2, std::numeric_limits<float>::infinity()); }, "IR PCM contains a non-finite or unbounded value" },
        { "Combo estimate", [] (auto&, auto& l) { l.maxComboBytes = 1048640 + 200 * 2 + 150 * 4 + 100 - 1; }, "estimated embedded Combo size exceeds its configured limit" },
        { "Combo estimate exactly", [] (auto&, auto& l) { l.maxComboBytes = 1048640 + 200 * 2 + 150 * 4 + 100; }, "" },
        { "no working set", [] (auto&, auto& l) { l.maxWorkingSetBytes = 0; }, "project exceeds the configured serialization working-set limit" },
        { "invalid preset", [] (auto& p, auto&) { p.presets[2].audio.polyphony = 0; }, "preset is invalid: Preset audio values are out of range" },
        { "repeated preset id", [] (auto& p, auto&) { p.presets[2].id = "preset.beta"; }, "preset ids must be unique within a project" },
        { "conflicting loop ends", [] (auto& p, auto&) {
              // Copies gamma's second region to key 127 with a loop from 0 to 10, and narrows the
              // original to end at 126 so the key ranges stay apart. The same sample then carries
              // conflicting loop metadata within one preset.
              auto second = p.presets[2].sampleMapping.regions[1];
              second.keyLow = second.keyHigh = 127;
              second.loopEnabled = true;
              second.loopStartFrame = 0;
              second.loopEndFrame = 10;
              p.presets[2].sampleMapping.regions[1].keyHigh = 126;
              p.presets[2].sampleMapping.regions.push_back (second); },
          // The mapping check's own message keeps its prefix inside the project one.
          "preset sampleMapping does not resolve against the shared Combo assets: VDR project: one sample cannot use conflicting root/loop metadata within one preset: sample.low" },
        { "near index disagrees", [] (auto& p, auto&) { p.presets[1].audio.irIndex = 1; }, "preset speakerIrId is unresolved or disagrees with irIndex" },
        { "unknown current preset", [] (auto& p, auto&) { p.currentPresetId = "preset.omega"; }, "currentPresetId does not resolve to a project preset" },
        { "current mapping reordered", [] (auto& p, auto&) {
              // Swapping two regions of the current preset changes only their order, and the
              // Combo-projection match counts that as a difference.
              auto& regions = p.presets[0].sampleMapping.regions;
              std::swap (regions[0], regions[1]); }, "current preset sampleMapping must match the embedded Combo projection" },
        { "non-current preset uses a subset", [] (auto& p, auto&) { p.presets[2].sampleMapping.regions.pop_back(); }, "" },
        { "tone differs in reverb only", [] (auto& p, auto&) {
              // Differences in reverb alone between the Combo tone and the current preset's tone
              // are accepted, in line with audioSettingsEqual below.
              p.combo.tone.reverbEnabled = true;
              p.combo.tone.reverbDryWet = 0.9f;
              p.combo.tone.reverbFreeze = true; }, "" },
        { "tone differs in level", [] (auto& p, auto&) { p.combo.tone.masterGainDb = -5.0f; }, "Combo tone must equal the current preset tone" },
    });
}

TEST (ProjectValidation, MappingAgainstBank)
{
    struct Case
    {
        const char* name;
        std::function<void (SampleMapping&)> change;
        const char* expected;
    };
    // The bank's own projection passes, and so does an empty mapping, so no region is required. A
    // loop end of 200 passes and 201 fails, so the end frame may equal the sample length but not
    // exceed it. A sample reused with different gain is fine; only root and loop metadata must
    // agree.
    const Case cases[] = {
        { "projection", [] (auto&) {}, "" },
        { "empty mapping", [] (auto& m) { m.regions.clear(); }, "" },
        { "blank bank id", [] (auto& m) { m.encryptedBankId = " "; }, "sampleMapping.encryptedBankId is required" },
        { "other bank", [] (auto& m) { m.encryptedBankId = "user.other"; }, "sample mapping bank id does not match the shared sample library" },
        { "unknown sample", [] (auto& m) { m.regions[1].encryptedObjectId = "sample.none"; },
          "mapping references a sample that is not present in the shared library: sample.none" },
        { "loop past the end", [] (auto& m) { m.regions[0].loopEndFrame = 201; }, "mapping sustain loop exceeds sample length: sample.low" },
        { "loop to the end", [] (auto& m) { m.regions[0].loopEndFrame = 200; }, "" },
        { "shared sample, other root", [] (auto& m) { m.regions.push_back (m.regions[0]); m.regions.back().rootMidiNote = 49; },
          "one sample cannot use conflicting root/loop metadata within one preset: sample.low" },
        { "shared sample, same metadata", [] (auto& m) { m.regions.push_back (m.regions[0]); m.regions.back().gainDb = -1.0f; }, "" },
    };

    // The fixture is built once; each case works on a fresh projection of its bank.
    const auto project = makeFixtureProject();
    for (const auto& c : cases)
    {
        auto mapping = comboProjectionOf (*project.combo.bank);
        c.change (mapping);
        const auto result = project::validateMappingAgainstBank (mapping, *project.combo.bank);
        // The mapping's own validation reports in its own words, without the project prefix.
        const auto message = result.getErrorMessage();
        // Messages with the project prefix are stripped by messageOf; messages from the mapping's
        // own validation are compared whole.
        EXPECT_EQ (message.startsWith ("VDR project: ") ? messageOf (result) : message, c.expected) << c.name;
    }
}

TEST (ProjectValidation, ComboProjectionComparesEveryRegionField)
{
    const auto project = makeFixtureProject();
    const auto& bank = *project.combo.bank;
    EXPECT_TRUE (project::comboProjectionMatchesMapping (comboProjectionOf (bank), bank));

    // Each change touches one region or mapping field, including a NaN tuning value, and every one
    // must break the match.
    const std::function<void (SampleMapping&)> changes[] = {
        [] (auto& m) { m.encryptedBankId = "user.other"; },
        [] (auto& m) { m.regions.pop_back(); },
        [] (auto& m) { m.regions[0].releaseObjectId = "release"; },
        [] (auto& m) { m.regions[1].velocityLow = 2; },
        [] (auto& m) { m.regions[0].rootMidiNote = 47; },
        [] (auto& m) { m.regions[0].loopCrossfadeFrames = 9; },
        [] (auto& m) { m.regions[1].tuneCents = std::numeric_limits<float>::quiet_NaN(); },
        [] (auto& m) { m.regions[1].filterEnvelopeSustainMultiplier = 1.25f; },
    };
    for (std::size_t i = 0; i < std::size (changes); ++i)
    {
        auto mapping = comboProjectionOf (bank);
        changes[i] (mapping);
        EXPECT_FALSE (project::comboProjectionMatchesMapping (mapping, bank)) << i;
    }
}

TEST (ProjectValidation, SoundSettingsIgnoreOnlyReverbAndTheDerivedPitchOffset)
{
    // Two snapshots that differ only in reverb fields and effectiveStandardPitchCents compare
    // equal.
    ParameterSnapshot a, b;
    b.reverbEnabled = ! a.reverbEnabled;
    b.reverbRoomSize = 0.1f;
    b.reverbDamping = 0.2f;
    b.reverbWidth = 0.3f;
    b.effectiveStandardPitchCents = 12.0f;
    EXPECT_TRUE (project::audioSettingsEqual (a, b));

    // One field changed in each, including a fractional sample rate and a NaN output level; each
    // must make the comparison fail.
    const std::function<void (ParameterSnapshot&)> changes[] = {
        [] (auto& s) { s.masterGainDb = -5.0f; },
        [] (auto& s) { s.polyphony = 8; },
        [] (auto& s) { s.irEnabled = ! s.irEnabled; },
        [] (auto& s) { s.reducerSampleRateHz = 24000.5f; },
        [] (auto& s) { s.saturationOutputDb = std::numeric_limits<float>::quiet_NaN(); },
    };
    for (std::size_t i = 0; i < std::size (changes); ++i)
    {
        ParameterSnapshot changed;
        changes[i] (changed);
        EXPECT_FALSE (project::audioSettingsEqual (ParameterSnapshot(), changed)) << i;
    }

    // A NaN field makes a snapshot unequal even to itself, as under float ==, where NaN never
    // equals anything.
    ParameterSnapshot notANumber;
    notANumber.lfoRateHz = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (project::audioSettingsEqual (notANumber, notANumber));
}
} // namespace vdr::test
