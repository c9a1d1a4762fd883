// vdr_designgen: writes the vector designs of the plug-in window.
//
//   vdr_designgen --output <folder>   writes every design into the folder
//   vdr_designgen --check <folder>    exits 0 only when every design in the folder holds exactly the bytes generated now

#include "Designs.h"
#include "support/ToolFiles.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: vdr_designgen --output <folder> | --check <folder>\n";
    return 2;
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
            failures += vdr::tools::holdsGeneratedBytes (file, bytes, "design") ? 0 : 1;
            continue;
        }
        if (! vdr::tools::writeBytes (file, bytes))
            return 1;
    }

    if (mode == "--check" && failures == 0)
        std::cout << "every design in " << folder.getFullPathName() << " matches its generator\n";
    return failures == 0 ? 0 : 1;
}
