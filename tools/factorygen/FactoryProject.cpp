/*
 * Assembles the factory library as one project: the instruments and their shared bank, the four
 * speaker responses, and the presets, whose speaker ids come from those responses by position. The
 * first preset becomes current; its mapping fills the bank's regions, and the bank and its tone go
 * to the Combo.
 */
#include "FactoryProject.h"

#include "FactoryInstruments.h"
#include "FactoryPresets.h"
#include "SpeakerResponses.h"
#include "data/project/MappingMaterialiser.h"
#include "data/project/ProjectWriter.h"

namespace vdr::factory
{
namespace
{
// Passed to the writer on every call, so the Combo is enciphered the same way each run.
constexpr std::uint64_t comboNonce = 0x7a3c5e91d2b40f68ULL;
} // namespace

DecodedProject buildFactoryProject()
{
    DecodedProject project;
    project.model.projectId = "project.8a3ad85c3cb39a7e80fbdeec42297d8e";
    project.model.displayName = "Velnora Dravo Zazi Factory Library";
    project.model.manufacturer = "KOLVAR Tonemark";

    auto instruments = buildFactoryInstruments ("user.e2bf1ab097a22ea51a57efaf4319e743");
    project.impulseResponses = makeSpeakerResponses();
    // Positions 0 to 3 follow the push order in makeSpeakerResponses: small near, small far, pair
    // near, pair far.
    const SpeakerIds speakers { project.impulseResponses[0].id, project.impulseResponses[1].id,
                                project.impulseResponses[2].id, project.impulseResponses[3].id };
    project.presets = makeFactoryPresets (instruments, speakers);

    // front() needs a non-empty preset list; the first entry, "Classic Model X", becomes current.
    const auto& current = project.presets.front();
    project.currentPresetId = current.id;
    // The bank's own regions are exactly the current preset's mapping; a mapping the bank cannot
    // serve leaves regions that the writer's validation refuses.
    const auto materialised = project::materialiseSampleMapping (current.sampleMapping, *instruments.bank);
    jassert (materialised.wasOk());
    juce::ignoreUnused (materialised);
    // Must come after materialising, which dereferences instruments.bank; the bank is moved out
    // here.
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
