/*
 * Gives the tools three file helpers. One checks a stored file byte for byte against freshly
 * generated bytes, one replaces a file with given bytes, and one writes an image as PNG. Each
 * reports failure on standard error and returns false, and reports a successful write on standard
 * output.
 */
#include "support/ToolFiles.h"

#include <cstdint>
#include <iostream>

namespace vdr::tools
{
// Scans the common prefix first, so a differing byte is reported even when the lengths also
// differ. The length mismatch is reported only when the prefix agrees. For example, a stored file
// of 10 bytes matching the first 10 of 12 generated bytes reports that they agree up to byte 10.
bool holdsGeneratedBytes (const juce::File& file, const juce::MemoryBlock& generated, const char* what)
{
    juce::MemoryBlock stored;
    if (! file.loadFileAsData (stored))
    {
        std::cerr << "cannot read " << file.getFullPathName() << "\n";
        return false;
    }

    const auto common = std::min (stored.getSize(), generated.getSize());
    for (std::size_t i = 0; i < common; ++i)
        if (stored[i] != generated[i])
        {
            // Casting through uint8_t keeps a byte such as 0xF0 printing as f0 rather than as a
            // sign-extended negative int.
            std::cerr << file.getFullPathName() << " differs from the generated " << what << " at byte " << i << " (stored 0x"
                      << juce::String::toHexString ((int) (std::uint8_t) stored[i]) << ", generated 0x"
                      << juce::String::toHexString ((int) (std::uint8_t) generated[i]) << ")\n";
            return false;
        }

    if (stored.getSize() != generated.getSize())
    {
        std::cerr << file.getFullPathName() << " holds " << stored.getSize() << " bytes, the generated " << what << " "
                  << generated.getSize() << " (they agree up to byte " << common << ")\n";
        return false;
    }
    return true;
}

bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << "wrote " << bytes.getSize() << " bytes to " << file.getFullPathName() << "\n";
    return true;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The stream appends to a file that is already there.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return true;
}
} // namespace vdr::tools
