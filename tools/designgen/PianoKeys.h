// A keyboard of white and black keys with their front faces, black-key top faces and shadows,
// named the way the window finds keys ("白键 N", "白键前端平面", "黑键 N", "黑键顶面").
#pragma once

#include "DesignJson.h"
#include "Keyboard.h"

namespace vdr::designgen
{
struct PianoKeyStyle
{
    KeyboardShape shape;
    const char* idPrefix;
    juce::Colour white, whiteFront, black, blackTop;
    double whiteCorner, frontDepth;           // white keys: front corner radius, depth of the front face
    double blackCorner, blackInset, blackBevel; // black keys: corner radius, top face inset at the sides and front
    double shadowShift, shadowDrop, shadowSpread;
    float shadowAlpha, backShadowAlpha;
    double backShadowDepth;                    // shadow of the case edge across the back of the keys
};

// One key array: white keys, the black keys' shadows, black keys, then the back shadow on top.
Element pianoKeys (const PianoKeyStyle& style);
} // namespace vdr::designgen
