// vdr_designgen: writes the vector designs of the plug-in window.
//
//   vdr_designgen --output <folder>   writes every design into the folder
//   vdr_designgen --check <folder>    exits 0 only when every design in the folder holds exactly the bytes generated now

#include "Designs.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: vdr_designgen --output <folder> | --check <folder>\n";
    return 2;
}

bool matches (const juce::File& file, const juce::MemoryBlock& generated)
{
    juce::MemoryBlock stored;
    if (! file.loadFileAsData (stored))
    {
        std::cerr << "cannot read " << file.getFullPathName() << "\n";
        return false;
    }
    if (stored == generated)
        return true;

    std::size_t firstDifference = 0;
    while (firstDifference < std::min (stored.getSize(), generated.getSize()) && stored[firstDifference] == generated[firstDifference])
        ++firstDifference;
    std::cerr << file.getFullPathName() << " differs from the generated design from byte " << firstDifference << " (stored "
              << stored.getSize() << " bytes, generated " << generated.getSize() << ")\n";
    return false;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
        return usage();

    const juce::String mode (argv[1]);
    if (mode != "--output" && mode != "--check")
        return usage();

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    if (mode == "--output" && ! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;
    for (const auto& design : vdr::designgen::designFiles())
    {
        const auto text = vdr::designgen::writeDocument (design.build());
        const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto file = folder.getChildFile (design.fileName);

        if (mode == "--check")
        {
            failures += matches (file, bytes) ? 0 : 1;
            continue;
        }
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "wrote " << bytes.getSize() << " bytes to " << file.getFullPathName() << "\n";
    }

    if (mode == "--check" && failures == 0)
        std::cout << "every design in " << folder.getFullPathName() << " matches its generator\n";
    return failures == 0 ? 0 : 1;
}
