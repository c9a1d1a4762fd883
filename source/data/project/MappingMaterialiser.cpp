/*
 * Applies a preset's sample mapping to a decoded bank. Once validated, it builds one bank region
 * per mapping region and writes each region's root note and loop onto the sample it names. It then
 * swaps in the new regions and rebuilds the lookup table. The public entry wraps the work so that
 * failures come back as results.
 */
#include "data/project/MappingMaterialiser.h"

#include "data/project/ProjectError.h"
#include "data/project/ProjectValidation.h"
#include "data/project/RegionFields.h"

#include <map>

namespace vdr::project
{
namespace
{
SampleRegion toBankRegion (const SampleMappingRegion& m, int sampleIndex)
{
    SampleRegion r;
    copyZoneAndTone (r, m);
    copyEnvelopeMultipliers (r, m);
    r.sampleIndex = sampleIndex;
    // Every region built here has no release sample.
    r.releaseSampleIndex = -1;
    return r;
}

juce::Result materialise (const SampleMapping& mapping, SampleBank& bank)
{
    const auto check = validateMappingAgainstBank (mapping, bank);
    if (check.failed())
        return check;

    std::map<juce::String, int> sampleIndexById;
    // emplace keeps the first index when two samples share an id.
    for (std::size_t i = 0; i < bank.samples.size(); ++i)
        sampleIndexById.emplace (bank.samples[i].id, static_cast<int> (i));

    std::vector<SampleRegion> regions;
    regions.reserve (mapping.regions.size());
    for (const auto& m : mapping.regions)
    {
        // The check above guarantees the sample exists and that regions sharing it agree.
        const auto sampleIndex = sampleIndexById.at (m.encryptedObjectId);
        regions.push_back (toBankRegion (m, sampleIndex));

        auto& sample = bank.samples[(std::size_t) sampleIndex];
        // Each later region naming the same sample writes these values again.
        sample.rootMidiNote = m.rootMidiNote;
        sample.loop = { m.loopEnabled, m.loopStartFrame, m.loopEndFrame, m.loopCrossfadeFrames };
    }

    // The old table no longer describes the new regions until prepareLookup succeeds.
    bank.prepared = false;
    bank.regions = std::move (regions);

    juce::String error;
    if (! SampleBank::prepareLookup (bank, error))
        return makeError ("mapped sample bank is not realtime-valid: " + error);

    return juce::Result::ok();
}
} // namespace

juce::Result materialiseSampleMapping (const SampleMapping& mapping, SampleBank& bank)
{
    // A failure inside materialise is returned as one of these two messages instead of being
    // thrown.
    return failuresAsResults ([&] { return materialise (mapping, bank); },
                              "out of memory while applying preset sample mapping",
                              "unexpected failure while applying preset sample mapping");
}
} // namespace vdr::project
