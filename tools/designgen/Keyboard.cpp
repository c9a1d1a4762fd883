#include "Keyboard.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vdr::designgen
{
int whiteKeyCount (int firstKey, int lastKey)
{
    int count = 0;
    for (int n = firstKey; n <= lastKey; ++n)
        count += juce::MidiMessage::isMidiNoteBlack (n) ? 0 : 1;
    return count;
}

namespace
{
// Shift of a black key's centre from the gap it straddles, in white key pitches: the pair
// C#-D# spreads apart and the triple F#-G#-A# spreads around its middle key.
double blackKeyShift (int number)
{
    switch (number % 12)
    {
        case 1: return -0.1;
        case 3: return 0.1;
        case 6: return -0.13;
        case 10: return 0.13;
        default: return 0.0;
    }
}
} // namespace

std::vector<KeySpot> layOutKeys (const KeyboardShape& s)
{
    const auto pitch = s.area.getWidth() / whiteKeyCount (s.firstKey, s.lastKey);
    std::vector<KeySpot> whites, blacks;
    int whiteIndex = 0;
    for (int n = s.firstKey; n <= s.lastKey; ++n)
    {
        if (! juce::MidiMessage::isMidiNoteBlack (n))
        {
            const auto x = s.area.getX() + whiteIndex * pitch;
            whites.push_back ({ n, false, { x + s.whiteGap / 2, s.area.getY(), pitch - s.whiteGap, s.area.getHeight() } });
            ++whiteIndex;
            continue;
        }
        const auto gap = s.area.getX() + whiteIndex * pitch;
        const auto width = pitch * s.blackWidthShare;
        const auto centre = gap + blackKeyShift (n) * pitch;
        blacks.push_back ({ n, true, { centre - width / 2, s.area.getY(), width, s.area.getHeight() * s.blackHeightShare } });
    }
    whites.insert (whites.end(), blacks.begin(), blacks.end());
    return whites;
}
} // namespace vdr::designgen
