/*
 * Paints a toggle, a choice selector and a knob into images and compares single pixels in areas of
 * flat fill. The toggle's fill follows its parameter, while the selector box and the knob face
 * share one fill.
 */
#include "panel/ChoiceSelectors.h"
#include "panel/DotToggle.h"
#include "panel/PrecisionKnob.h"

#include "PanelTestSupport.h"

namespace vdr::test
{
namespace
{
juce::Image paintOf (juce::Component& component)
{
    // Makes a cleared ARGB image of the component's size. paint is called directly, so no window
    // is needed.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}
} // namespace

// Only flat fills are checked: anti-aliased edges and text depend on the renderer.
TEST (PanelPaint, FlatFillsOfTheDotTheSelectorBoxAndTheKnobDisc)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;

    DotToggle toggle (parameters.parameter ("reverbEnabled"), false);
    toggle.setBounds (0, 0, 20, 20);
    EXPECT_EQ (pixel (paintOf (toggle), 10, 10), 0xff30363eu);
    parameters.setReal ("reverbEnabled", 1.0f);
    // Turning the parameter on changes the dot's fill.
    EXPECT_EQ (pixel (paintOf (toggle), 10, 10), 0xffed504bu);

    PrecisionChoice choice (parameters.parameter ("filterType"), lookAndFeel, "filterType");
    choice.setBounds (0, 0, 125, 31);
    const auto box = paintOf (choice);
    EXPECT_EQ (pixel (box, 8, 15), 0xff15191eu);
    // The left edge keeps the cleared zero, so the box does not reach it.
    EXPECT_EQ (pixel (box, 0, 15), 0u);

    PrecisionKnob knob (parameters.parameter ("irWet"), lookAndFeel, "irWet", "Mix");
    knob.setBounds (0, 0, 86, 129);
    // Samples the centre of the knob face as the knob reports it.
    const auto face = knob.getFace().getBounds();
    EXPECT_EQ (pixel (paintOf (knob), face.getCentreX(), face.getCentreY()), 0xff15191eu);
}
} // namespace vdr::test
