/*
 * Paints the slider as a rounded track, a filled part from the track's left end to the value's
 * position and a round thumb there, every size scaled from the height.
 */
#include "panel/AdvancedDistanceSlider.h"

namespace vdr
{
void AdvancedDistanceSlider::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = h / 30.0f;

    const auto x0 = 7.0f * s;
    // Centres the 5s-thick track in the height left after 7s margins top and bottom: at height 30,
    // s is 1 and y0 = 7 + (16 - 5) / 2 = 12.5.
    const auto y0 = 7.0f * s + (std::max (h - 14.0f * s, 0.0f) - 5.0f * s) / 2.0f;
    const auto length = w - 14.0f * s;
    const auto thickness = 5.0f * s;

    g.setColour (juce::Colour (0xff15191e));
    g.fillRoundedRectangle (x0, y0, length, thickness, 2.5f * s);

    const auto t = static_cast<float> (valueToProportionOfLength (getValue()));
    const auto xk = x0 + t * length;

    g.setColour (juce::Colour (0xffe34a46));
    g.fillRoundedRectangle (std::min (xk, x0), y0, std::max (xk - x0, 0.0f), thickness, 2.5f * s);

    const auto thumb = 12.0f * s;
    g.setColour (juce::Colour (0xfff3f1ec));
    // The thumb is centred on the track's middle line, y0 + 2.5s, and on the fill's right end.
    g.fillEllipse (xk - thumb / 2.0f, y0 + 2.5f * s - thumb / 2.0f, thumb, thumb);
}
} // namespace vdr
