/*
 * Builds, for each region of a bank, a mapping region carrying the referenced sample's id, root
 * key and loop points, together with the zone, tone and envelope fields copied from the bank
 * region itself.
 */
#include "ComboProjection.h"

#include "data/project/RegionFields.h"

namespace vdr::test
{
SampleMapping comboProjectionOf (const SampleBank& bank)
{
    SampleMapping m;
    m.encryptedBankId = bank.bankId;
    for (const auto& r : bank.regions)
    {
        // sampleIndex is used unchecked, so every region must index an existing sample.
        const auto& s = bank.samples[(std::size_t) r.sampleIndex];
        SampleMappingRegion region;
        region.encryptedObjectId = s.id;
        region.rootMidiNote = s.rootMidiNote;
        region.loopEnabled = s.loop.enabled;
        region.loopStartFrame = s.loop.startFrame;
        region.loopEndFrame = s.loop.endFrame;
        region.loopCrossfadeFrames = s.loop.crossfadeFrames;
        project::copyZoneAndTone (region, r);
        project::copyEnvelopeMultipliers (region, r);
        m.regions.push_back (region);
    }
    return m;
}
} // namespace vdr::test
