/*
 * Compares sample mappings and checks that a project's sample groups partition its presets. Each
 * preset must sit in exactly one group, and a group's mapping must equal the mapping of every
 * preset it lists. Validation checks a given group list; classification builds one by gathering
 * presets with equal mappings in order of first appearance. Both public entry points turn
 * exceptions into a failed Result and report success as a bool.
 */
#include "data/project/SampleGroups.h"

#include "data/project/CatalogFields.h"
#include "data/project/ProjectError.h"
#include "data/project/RegionFields.h"

#include <map>
#include <algorithm>
#include <set>

namespace vdr
{
namespace
{
// Every field counts, loop and envelope fields included, with floats compared by ==, so two
// regions match only when they are exact copies.
bool regionEquals (const SampleMappingRegion& a, const SampleMappingRegion& b)
{
    return a.encryptedObjectId == b.encryptedObjectId && a.releaseObjectId == b.releaseObjectId
        && project::zoneAndToneEqual (a, b) && a.rootMidiNote == b.rootMidiNote
        && a.loopEnabled == b.loopEnabled && a.loopStartFrame == b.loopStartFrame
        && a.loopEndFrame == b.loopEndFrame && a.loopCrossfadeFrames == b.loopCrossfadeFrames
        && project::envelopeMultipliersEqual (a, b);
}
} // namespace

// Regions are compared position by position, so the same regions in a different order make two
// mappings unequal.
bool sampleMappingEquals (const SampleMapping& a, const SampleMapping& b)
{
    if (a.encryptedBankId != b.encryptedBankId || a.regions.size() != b.regions.size())
        return false;

    for (std::size_t i = 0; i < a.regions.size(); ++i)
        if (! regionEquals (a.regions[i], b.regions[i]))
            return false;

    return true;
}

namespace project
{
namespace
{
juce::Result checkGroups (const std::vector<SampleGroup>& groups, const std::vector<ProgramRecord>& presets,
                          std::uint64_t maxGroups)
{
    if (groups.empty() || groups.size() > maxGroups)
        return makeError ("sample group count is invalid");

    // Preset id -> the first preset with that id; ids repeat only in projects that fail elsewhere.
    std::map<juce::String, const ProgramRecord*> presetsById;
    for (const auto& preset : presets)
        presetsById.emplace (preset.id, &preset);

    std::set<juce::String> groupIds;
    std::set<juce::String> claimedPresets;
    for (const auto& group : groups)
    {
        if (! isBoundedNonEmpty (group.id, 256) || ! isBoundedNonEmpty (group.displayName, 1024)
            || ! groupIds.insert (group.id).second)
            return makeError ("sample group ids/names must be bounded and unique");

        const auto mappingResult = presets::validateSampleMapping (group.mapping);
        if (mappingResult.failed())
            return makeError ("sample group mapping is invalid: " + mappingResult.getErrorMessage());

        // Checked before the loop: a group listing more ids than there are presets must hold an
        // unknown or repeated id.
        if (group.presetIds.size() > presets.size())
            return makeError ("sample group references too many presets");

        for (const auto& presetId : group.presetIds)
        {
            const auto found = presetsById.find (presetId);
            // claimedPresets holds the members of earlier groups and of this group so far, so
            // one test covers both a repeat within the group and a preset in two groups.
            if (found == presetsById.end() || ! claimedPresets.insert (presetId).second)
                return makeError ("sample group contains an unknown or duplicate preset id");

            if (! sampleMappingEquals (found->second->sampleMapping, group.mapping))
                return makeError ("sample group mapping disagrees with a referenced preset");
        }
    }

    // Each claimed id is a known preset id claimed only once, so equality here means all presets
    // are covered. With three presets and only two claimed, the check fails. If two presets share
    // an id, the map holds fewer ids than there are presets and the check cannot pass.
    if (claimedPresets.size() != presets.size())
        return makeError ("every preset must belong to exactly one sample group");

    return juce::Result::ok();
}

juce::Result classify (const std::vector<ProgramRecord>& presets, std::vector<SampleGroup>& out, std::uint64_t maxGroups)
{
    if (presets.empty())
        return makeError ("cannot classify sample groups without presets");

    std::vector<SampleGroup> groups;
    for (const auto& preset : presets)
    {
        // Linear search over the groups found so far. For presets A, B, C with mappings m1, m2,
        // m1, the result is sample-group.1 holding A and C and sample-group.2 holding B.
        const auto match = std::find_if (groups.begin(), groups.end(), [&] (const SampleGroup& g)
                                         { return sampleMappingEquals (g.mapping, preset.sampleMapping); });
        if (match != groups.end())
        {
            match->presetIds.push_back (preset.id);
            continue;
        }

        // The limit is tested only when a new group is needed, so a maxGroups of zero fails at the
        // first preset.
        if (groups.size() >= maxGroups)
            return makeError ("automatic sample-group classification exceeds its limit");

        const auto number = juce::String (static_cast<juce::uint64> (groups.size() + 1));
        groups.push_back ({ "sample-group." + number,
                            juce::String::fromUTF8 ("\xe9\x87\x87\xe6\xa0\xb7\xe7\xbb\x84 ") + number, // "采样组 "
                            preset.sampleMapping,
                            { preset.id } });
    }

    // out is replaced only on success; on failure it keeps its previous contents.
    out = std::move (groups);
    return juce::Result::ok();
}
} // namespace

bool validateSampleGroups (juce::Result& result, const std::vector<SampleGroup>& groups,
                           const std::vector<ProgramRecord>& presets, std::uint64_t maxGroups)
{
    // The Result is stored in the caller's variable and the bool mirrors it, so callers can test
    // and report in one step.
    result = failuresAsResults ([&] { return checkGroups (groups, presets, maxGroups); },
                                "out of memory while validating sample groups",
                                "unexpected failure while validating sample groups");
    return result.wasOk();
}

bool classifySampleGroups (juce::Result& result, const std::vector<ProgramRecord>& presets,
                           std::vector<SampleGroup>& groups, std::uint64_t maxGroups)
{
    result = failuresAsResults ([&] { return classify (presets, groups, maxGroups); },
                                "out of memory while classifying sample groups",
                                "unexpected failure while classifying sample groups");
    return result.wasOk();
}
} // namespace project
} // namespace vdr
