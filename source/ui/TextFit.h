#pragma once

#include "ui/VdrLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr
{
/** One line of text as it goes into its box: the font it is drawn with and the text itself, which
    is the whole text unless even the smallest allowed font could not fit it. */
struct FittedLine
{
    juce::String text;
    juce::Font font;
};

/** The share of its size a text may shrink to before its end gives way to an ellipsis. */
inline constexpr float defaultMinimumTextScale = 0.7f;

/** Fits one line of text into a width: the font as given when the text fits; otherwise the font
    made smaller in proportion, but not below minimumScale of its height; when the text is still
    too wide at that size, the end of the text is replaced by "..." so that it fits. Pure. */
FittedLine fitLine (const juce::String& text, const juce::Font& font, float width,
                    float minimumScale = defaultMinimumTextScale);

/** Draws one line fitted (fitLine) into the box with the justification, in the graphics'
    current colour, and reports it to the look-and-feel's text observer when one is set.
    Message thread only. */
void drawFittedText (juce::Graphics& g, const VdrLookAndFeel& lookAndFeel, const juce::String& text,
                     const juce::Font& font, juce::Rectangle<float> box, juce::Justification justification,
                     float minimumScale = defaultMinimumTextScale);

/** Tells the look-and-feel's text observer, when one is set, about a line drawn in a box. */
void reportDrawnLine (const VdrLookAndFeel& lookAndFeel, const juce::String& requested, const FittedLine& shown,
                      juce::Rectangle<float> box);
} // namespace vdr
