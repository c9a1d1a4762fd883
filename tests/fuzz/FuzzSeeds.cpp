// Writes seed inputs for the fuzz targets, made by the instrument's own writers, below the folder
// given on the command line:
//     container/  whole containers, plain and enciphered, and the plain one's catalog, each behind
//                 the mode byte the container target expects (see ContainerFuzzInput.h)
//     project/    a small complete project as the project writer writes it
//     state/      a saved state as the processor writes it
// For example: ./vdr_fuzz_seeds seeds/ && ./vdr_fuzz_container_reader corpus/ seeds/container/

#include "data/project/ProjectFixtures.h"
#include "data/wmc/ContainerFixtures.h"
#include "fuzz/ContainerFuzzInput.h"
#include "support/SavedStateFixtures.h"

#include <iostream>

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
        || ! writeStateSeeds (root.getChildFile ("state")))
    {
        std::cerr << "could not write the seeds below " << root.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
