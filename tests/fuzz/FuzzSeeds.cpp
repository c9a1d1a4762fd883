// Writes seed inputs for the fuzz targets, made by the instrument's own writers, below the folder
// given on the command line:
//     container/  whole containers, plain and enciphered, and the plain one's catalog, each behind
//                 the mode byte the container target expects (see ContainerFuzzInput.h)
//     project/    a small complete project as the project writer writes it
//     state/      a saved state as the processor writes it
//     processor-state/
//                 the processor's own saves on the synthetic projects of the program tests: each
//                 program with some values changed, one saved while a restored project still
//                 loads, and one rewritten as an old version that the migrations fill in; and a
//                 few edit lists (see ProcessorRestoreFuzzInput.h)
// For example: ./vdr_fuzz_seeds seeds/ && ./vdr_fuzz_container_reader corpus/ seeds/container/

#include "core/StateBlobScan.h"
#include "core/programs/ProgramFixtures.h"
#include "data/project/ProjectFixtures.h"
#include "data/wmc/ContainerFixtures.h"
#include "fuzz/ContainerFuzzInput.h"
#include "fuzz/ProcessorRestoreFuzzInput.h"
#include "support/ProcessorFixtures.h"
#include "support/SavedStateFixtures.h"

#include <iostream>
#include <vector>

namespace
{
bool writeSeed (const juce::File& folder, const char* name, std::uint8_t modeByte, const void* data, std::size_t size)
{
    juce::MemoryBlock seed (&modeByte, 1);
    seed.append (data, size);
    return folder.createDirectory() && folder.getChildFile (name).replaceWithData (seed.getData(), seed.getSize());
}

bool writeContainerSeeds (const juce::File& folder)
{
    using vdr::fuzz::catalogMode;
    using vdr::fuzz::wholeContainerMode;

    const auto document = vdr::test::makeSmallCombo();
    juce::MemoryBlock plain, enciphered, otherNonce;
    if (vdr::wmc::writeContainer (document, plain, false, vdr::fuzz::containerSeed, 0).failed()
        || vdr::wmc::writeContainer (document, enciphered, true, vdr::fuzz::containerSeed, 0x1122334455667788ull).failed()
        || vdr::wmc::writeContainer (document, otherNonce, true, vdr::fuzz::containerSeed, 0x8877665544332211ull).failed())
        return false;

    const auto plainBytes = vdr::test::toBytes (plain);
    const auto catalogOffset = (std::size_t) vdr::test::readLe (plainBytes, 8, 2);
    const auto catalogSize = (std::size_t) vdr::test::readLe (plainBytes, 32, 8);
    if (catalogOffset + catalogSize > plainBytes.size())
        return false;

    return writeSeed (folder, "plain", wholeContainerMode, plain.getData(), plain.getSize())
           && writeSeed (folder, "enciphered", wholeContainerMode, enciphered.getData(), enciphered.getSize())
           && writeSeed (folder, "enciphered-other-nonce", wholeContainerMode, otherNonce.getData(), otherNonce.getSize())
           && writeSeed (folder, "catalog", catalogMode, plainBytes.data() + catalogOffset, catalogSize);
}

bool writeProjectSeeds (const juce::File& folder)
{
    const auto& file = vdr::test::fixtureProjectFile();
    return folder.createDirectory() && ! file.isEmpty()
           && folder.getChildFile ("fixture-project").replaceWithData (file.getData(), file.getSize());
}

bool writeStateSeeds (const juce::File& folder)
{
    vdr::test::RealParameterHost host;
    const auto blob = vdr::test::writeBlob (vdr::test::makeStateTree (host.state));
    return folder.createDirectory() && ! blob.isEmpty()
           && folder.getChildFile ("saved-state").replaceWithData (blob.getData(), blob.getSize());
}
juce::MemoryBlock processorSave (VelnoraDravoKeysAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** A save rewritten as a version-9 state without the parameters that version lacked. */
juce::MemoryBlock asVersion9 (const juce::MemoryBlock& blob)
{
    juce::ValueTree root;
    if (vdr::readStateTreeBounded (blob.getData(), blob.getSize(), root).failed())
        return {};

    root.setProperty ("schemaVersion", 9, nullptr);
    auto parameters = root.getChildWithName ("PARAMETERS");
    for (const auto* id : { "envelopeDecayCurve", "envelopeReleaseCurve", "filterVelocityMode", "reverbEnabled", "sampleFirOrder" })
        parameters.removeChild (parameters.getChildWithProperty ("id", id), nullptr);

    return vdr::test::writeBlob (root);
}

bool writeProcessorStateSeeds (const juce::File& folder)
{
    using namespace vdr::test;

    auto processor = makeSyntheticProcessor();
    if (processor == nullptr || ! folder.createDirectory())
        return false;

    const auto write = [&folder] (const juce::String& name, const juce::MemoryBlock& blob) {
        return ! blob.isEmpty() && writeSeed (folder, name.toRawUTF8(), vdr::fuzz::wholeStateMode, blob.getData(), blob.getSize());
    };

    // Edit lists: the save to start from, then records of a 16-bit target, a kind and its payload.
    const std::vector<std::vector<std::uint8_t>> edits {
        { 0, 0, 0, 1, 16, 0, 0, 0 },      // the first save, schemaVersion as the int 16
        { 1, 3, 0, 6, 3 },                // the second save, currentProgramId as a known id
        { 2, 15, 0, 4, 9 },               // the third save, its first parameter value as 0.5
        // the first save, its preset with 4096 regions of 256-byte ids and no mapping beside it
        { 0, 11, 0, 9, 0xff, 0x0f, 0xff, 0x00, 10, 0, 0 },
        // the first save, its preset text nested 8 000 000 levels deep
        { 0, 11, 0, 10, 1, 0x00, 0x12, 0x7a, 0x00 },
    };
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (! writeSeed (folder, ("edits-" + juce::String ((int) i)).toRawUTF8(), vdr::fuzz::stateEditMode,
                         edits[i].data(), edits[i].size()))
            return false;

    if (! write ("first-program", processorSave (*processor)))
        return false;

    struct Program { const char* id; float gainDb, attackMs, speaker; bool reverb; };
    const Program programs[] = {
        { "red.one", -6.0f, 30.0f, 1.0f, true },
        { "red.two", -2.0f, 5.0f, 2.0f, false },
        { "red.three", 3.0f, 80.0f, 0.0f, true },
        { "red.legacy", -12.0f, 1.0f, 1.0f, false },
        { "blue.one", -1.0f, 20.0f, 1.0f, true },
        { "blue.two", 0.0f, 50.0f, 0.0f, false },
    };

    juce::MemoryBlock blueSave;
    for (const auto& program : programs)
    {
        processor->setCurrentProgram (hostProgramOf (*processor, program.id));
        if (! pumpUntil ([&] { return processor->getActivePresetId() == program.id; }, 20000))
            return false;

        setParameters (*processor, { { "masterGainDb", program.gainDb }, { "attackMs", program.attackMs },
                                     { "irIndex", program.speaker }, { "reverbEnabled", program.reverb ? 1.0f : 0.0f } });
        const auto blob = processorSave (*processor);
        if (! write (juce::String (program.id) + "-changed", blob))
            return false;

        if (juce::String (program.id) == "blue.one")
            blueSave = blob;
    }

    // Restored but not yet served: the save names the project that is still to load.
    processor->setStateInformation (blueSave.getData(), (int) blueSave.getSize());
    return write ("restored-before-loading", processorSave (*processor))
           && write ("version-9", asVersion9 (blueSave));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vdr_fuzz_seeds <folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (! writeContainerSeeds (root.getChildFile ("container")) || ! writeProjectSeeds (root.getChildFile ("project"))
        || ! writeStateSeeds (root.getChildFile ("state"))
        || ! writeProcessorStateSeeds (root.getChildFile ("processor-state")))
    {
        std::cerr << "could not write the seeds below " << root.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
