/*
 * Checks that AdvancedDistanceSlider paints its track, its filled part and its thumb where the
 * value puts them. paintAt builds a slider at the page's scale-1 size and paints it into an image,
 * and the test compares single pixels against the expected colours.
 */
#include "panel/AdvancedDistanceSlider.h"

#include <gtest/gtest.h>

namespace vdr::test
{
namespace
{
// A fresh slider is built for every probe, so no state carries over between values. The image
// starts cleared, so a pixel nothing painted reads as fully transparent, which is what the
// `nothing` probes expect.
juce::Image paintAt (double value)
{
    AdvancedDistanceSlider slider;
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setBounds (0, 0, 777, 30); // the page at scale 1
    slider.setValue (value, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 777, 30, true);
    juce::Graphics g (image);
    slider.paint (g);
    return image;
}

const juce::Colour track { 0xff15191e };
const juce::Colour filled { 0xffe34a46 };
const juce::Colour thumb { 0xfff3f1ec };
const juce::Colour nothing { 0x00000000 };
} // namespace

TEST (AdvancedDistanceSlider, TrackFillAndThumbFollowTheValue)
{
    struct Probe { double value; int x; int y; juce::Colour colour; };
    const Probe probes[] {
        { 0.0, 400, 14, track }, { 0.0, 7, 14, thumb }, { 0.0, 400, 5, nothing }, { 0.0, 400, 24, nothing },
        { 1.0, 400, 14, filled }, { 1.0, 769, 14, thumb }, { 1.0, 20, 14, filled },
        { 0.5, 200, 14, filled }, { 0.5, 600, 14, track }, { 0.5, 388, 10, thumb },
        { 0.5, 6, 14, nothing }, // the track starts at x = 7 (7 units of margin)
    };

    for (const auto& probe : probes)
    {
        const auto image = paintAt (probe.value);
        EXPECT_EQ (image.getPixelAt (probe.x, probe.y).getARGB(), probe.colour.getARGB())
            << "value " << probe.value << " at " << probe.x << "," << probe.y;
    }
}
} // namespace vdr::test
