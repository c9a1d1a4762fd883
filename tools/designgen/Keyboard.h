// Where the keys of a keyboard lie: white keys side by side, black keys straddling the gaps
// between them, shifted a little the way real keyboards group them in twos and threes.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vdr::designgen
{
struct KeySpot
{
    int number;
    bool black;
    juce::Rectangle<double> bounds;
};

struct KeyboardShape
{
    int firstKey, lastKey;                // key numbers, both ends on white keys
    juce::Rectangle<double> area;         // the white keys fill it
    double whiteGap = 1.2;                // gap between neighbouring white keys
    double blackHeightShare = 0.62;       // of the white key height
    double blackWidthShare = 0.58;        // of the white key pitch
};

// White keys first (left to right), then black keys (left to right): later keys are drawn on top.
std::vector<KeySpot> layOutKeys (const KeyboardShape& shape);

int whiteKeyCount (int firstKey, int lastKey);
} // namespace vdr::designgen
