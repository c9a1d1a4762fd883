#pragma once

#include <juce_core/juce_core.h>

namespace vdr
{
/** The key under a position on a drawn keyboard design. */
struct KeyHit
{
    int note = -1;      ///< played note; -1 when no key was hit
    int velocity = 0;   ///< 1..127 from the key's top (1) to its front edge (127); 0 when no key was hit
};

/** The key number carried by a key layer's name ("白键 ", "黑键 ", "象牙白键 " or
    "粉色升降音键 " followed by decimal digits), or -1 when the name is not a key layer's or its
    number is not below 128. Digit strings of any length are read without overflow. */
int parseKeyLayerNote (const juce::String& name);

/** True for key layer names that mark a black key ("黑键 "). The pink sharp keys count as white. */
bool isBlackKeyLayerName (const juce::String& name);

/** True for the names of decoration layers (front faces, cores, transparent shells) that belong
    to the key layer before them. */
bool isKeyDecorationLayerName (const juce::String& name);
} // namespace vdr
