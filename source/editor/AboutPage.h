#pragma once

#include "ui/VdrLookAndFeel.h"
#include "ui/VectorDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr
{
/** The About page: the maker and the product, the version and build, and the notices, drawn in the
    window's 1000 x 660 design space over the frame design's About background, in the window's
    language. The window decides when it shows and handles its close box; this class only draws.

    Threading: message thread only (it draws with the window's look-and-feel).
*/
class AboutPage
{
public:
    AboutPage (const VectorDesign& frameDesign, const VectorDesign& logoDesign, const VdrLookAndFeel& lookAndFeel);

    void paintAboutPage (juce::Graphics&) const;

private:
    void drawAboutLine (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, float height, juce::Colour colour) const;
    void drawAboutParagraph (juce::Graphics&, const juce::String& englishKey, float height, juce::Colour colour, float& y) const;

    const VectorDesign& frameDesign;
    const VectorDesign& logoDesign;
    const VdrLookAndFeel& lookAndFeel;
};
} // namespace vdr
