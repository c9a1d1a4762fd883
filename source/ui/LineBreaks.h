#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vdr
{
/** The text with line breaks ('\n') inserted so that no line is wider than maxWidth in the font,
    breaking at spaces between words and between any two Chinese or Japanese characters, never
    before closing punctuation (，。」 and the like) nor after opening punctuation (「（“).

    JUCE 7's TextLayout wraps only at whitespace, so a Chinese or Japanese sentence, which has
    none, would otherwise run on in one line past its box. Spaces at a break are dropped; existing
    line breaks are kept. A single word wider than maxWidth keeps its own line.

    Message thread (measures with the font). */
juce::String insertLineBreaks (const juce::String& text, const juce::Font& font, float maxWidth);
} // namespace vdr
