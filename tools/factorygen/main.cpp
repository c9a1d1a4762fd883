// vdr_factorygen: synthesises the factory sound library and writes it as one project image.
//
//   vdr_factorygen --output <file>   writes the image
//   vdr_factorygen --check <file>    exits 0 only when the file holds exactly the bytes generated now

#include "FactoryProject.h"
#include "support/ToolFiles.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: vdr_factorygen --output <file> | --check <file>\n";
    return 2;
}

int check (const juce::MemoryBlock& generated, const juce::File& file)
{
    if (! vdr::tools::holdsGeneratedBytes (file, generated, "image"))
        return 1;
    std::cout << file.getFullPathName() << " matches the generated image (" << generated.getSize() << " bytes)\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
        return usage();

    const juce::String mode (argv[1]);
    if (mode != "--output" && mode != "--check")
        return usage();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));

    juce::MemoryBlock image;
    const auto written = vdr::factory::writeFactoryImage (image);
    if (written.failed())
    {
        std::cerr << "the factory library could not be written: " << written.getErrorMessage() << "\n";
        return 1;
    }

    if (mode == "--check")
        return check (image, file);

    return vdr::tools::writeBytes (file, image) ? 0 : 1;
}
