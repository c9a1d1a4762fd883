// vdr_factorygen: synthesises the factory sound library and writes it as one project image.
//
//   vdr_factorygen --output <file>   writes the image
//   vdr_factorygen --check <file>    exits 0 only when the file holds exactly the bytes generated now

#include "FactoryProject.h"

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
    juce::MemoryBlock stored;
    if (! file.loadFileAsData (stored))
    {
        std::cerr << "cannot read " << file.getFullPathName() << "\n";
        return 1;
    }

    const auto common = std::min (stored.getSize(), generated.getSize());
    for (std::size_t i = 0; i < common; ++i)
        if (stored[i] != generated[i])
        {
            std::cerr << file.getFullPathName() << " differs from the generated image at byte " << i << " (stored 0x"
                      << juce::String::toHexString ((int) (std::uint8_t) stored[i]) << ", generated 0x"
                      << juce::String::toHexString ((int) (std::uint8_t) generated[i]) << ")\n";
            return 1;
        }

    if (stored.getSize() != generated.getSize())
    {
        std::cerr << file.getFullPathName() << " holds " << stored.getSize() << " bytes, the generated image "
                  << generated.getSize() << " (they agree up to byte " << common << ")\n";
        return 1;
    }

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

    if (! file.replaceWithData (image.getData(), image.getSize()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << image.getSize() << " bytes to " << file.getFullPathName() << "\n";
    return 0;
}
