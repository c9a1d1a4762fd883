// The six designs of the plug-in window: each function returns one complete document.
#pragma once

#include "DesignJson.h"

namespace vdr::designgen
{
Document mainWindowDesign();
Document modelX1Design();
Document modelX2Design();
Document modelBDesign();
Document classicRackDesign();
Document logoDesign();

// The six letter shapes of the maker's logo in the logo design's own space.
std::vector<std::vector<Contour>> logoLetters();
juce::Rectangle<double> logoLetterBounds();

struct DesignFile
{
    const char* fileName;
    Document (*build)();
};

// Every design the plug-in embeds, by file name.
const std::vector<DesignFile>& designFiles();
} // namespace vdr::designgen
