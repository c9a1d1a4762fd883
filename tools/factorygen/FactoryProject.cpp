#include "FactoryProject.h"

#include "FactoryInstruments.h"
#include "FactoryPresets.h"
#include "SpeakerResponses.h"
#include "data/project/ProjectWriter.h"

namespace vdr::factory
{
namespace
{
constexpr std::uint64_t comboNonce = 0x7a3c5e91d2b40f68ULL;

/** The bank's own regions: exactly the current preset's mapping, in its order. */
void setBankRegions (SampleBank& bank, const SampleMapping& mapping)
{
    bank.regions.clear();
    for (const auto& region : mapping.regions)
    {
        SampleRegion r;
        r.keyLow = region.keyLow;
        r.keyHigh = region.keyHigh;
        r.velocityLow = region.velocityLow;
        r.velocityHigh = region.velocityHigh;
        for (std::size_t i = 0; i < bank.samples.size(); ++i)
            if (bank.samples[i].id == region.encryptedObjectId)
                r.sampleIndex = (std::int32_t) i;
        r.coarseTuneSemitones = region.coarseTuneSemitones;
        r.tuneCents = region.tuneCents;
        r.gainDb = region.gainDb;
        bank.regions.push_back (r);
    }
}
} // namespace

DecodedProject buildFactoryProject()
{
    DecodedProject project;
    project.model.projectId = "project.8a3ad85c3cb39a7e80fbdeec42297d8e";
    project.model.displayName = "Velnora Dravo Zazi Factory Library";
    project.model.manufacturer = "KOLVAR Tonemark";

    auto instruments = buildFactoryInstruments ("user.e2bf1ab097a22ea51a57efaf4319e743");
    project.impulseResponses = makeSpeakerResponses();
    const SpeakerIds speakers { project.impulseResponses[0].id, project.impulseResponses[1].id,
                                project.impulseResponses[2].id, project.impulseResponses[3].id };
    project.presets = makeFactoryPresets (instruments, speakers);

    const auto& current = project.presets.front();
    project.currentPresetId = current.id;
    setBankRegions (*instruments.bank, current.sampleMapping);
    project.combo.bank = std::move (instruments.bank);
    project.combo.tone = current.audio;
    return project;
}

juce::Result writeFactoryImage (juce::MemoryBlock& out)
{
    const auto project = buildFactoryProject();
    return project::writeProjectNoThrow (project, out, {}, comboNonce);
}
} // namespace vdr::factory
