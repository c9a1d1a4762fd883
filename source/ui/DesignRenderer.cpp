/*
 * Sets the graphics context's colour or gradient for design fills and strokes. applyFill combines
 * element, inherited and fill opacity into one factor. It then either tints and sets a solid
 * colour, or builds a gradient from readStops placed over the element's geometry. withScaledAlpha
 * is where every opacity meets a colour and gets limited to the alpha range.
 */
#include "ui/DesignRenderer.h"

#include "ui/DesignProperties.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vdr
{
namespace
{
// One colour stop, with its position already limited to 0..1.
struct GradientStop
{
    float position;
    juce::Colour colour;
};

std::vector<GradientStop> readStops (const juce::DynamicObject& fill, float m)
{
    std::vector<GradientStop> stops;

    if (const auto* items = fill.getProperty (designKeys().stops).getArray())
        for (const auto& item : *items)
            if (const auto* stop = item.getDynamicObject())
                stops.push_back ({ juce::jlimit (0.0f, 1.0f, readNumber (stop, designKeys().position, 0.0f)),
                                   withScaledAlpha (readColour (stop, designKeys().color, juce::Colours::transparentBlack),
                                                    readNumber (stop, designKeys().opacity, 1.0f) * m) });

    // A gradient with no stop objects gets one transparent stop, so front() and back() below
    // always have an element.
    if (stops.empty())
        stops.push_back ({ 0.0f, juce::Colours::transparentBlack });

    // A stable sort keeps stops that share a position in document order.
    std::stable_sort (stops.begin(), stops.end(), [] (const auto& a, const auto& b) { return a.position < b.position; });
    return stops;
}

juce::Colour tintTarget (float tint, bool lampMode)
{
    if (lampMode)
        return juce::Colour (lampColourArgb);

    return tint > 0.0f ? juce::Colours::white : juce::Colours::black;
}
} // namespace

juce::Colour withScaledAlpha (juce::Colour colour, float factor)
{
    // For example, alpha 200 with factor 0.5 gives 100, and a factor above 1 cannot push the alpha
    // past 255.
    const auto alpha = (float) colour.getAlpha() * factor;

    if (! (alpha > 0.0f))   // also NaN
        return colour.withAlpha ((juce::uint8) 0);

    if (alpha >= 255.0f)
        return colour.withAlpha ((juce::uint8) 255);

    return colour.withAlpha ((juce::uint8) juce::roundToInt (alpha));
}

void applyFill (juce::Graphics& g, const juce::DynamicObject& fill, juce::Rectangle<float> geometry,
                float elementOpacity, float inheritedOpacity, float tint, bool lampMode)
{
    const auto m = juce::jlimit (0.0f, 1.0f, elementOpacity * inheritedOpacity * readNumber (&fill, designKeys().opacity, 1.0f));
    const auto type = fill.getProperty (designKeys().type).toString();

    if (type == "solid")
    {
        auto colour = readColour (&fill, designKeys().color, juce::Colours::transparentBlack);

        // The blend weight is the tint's magnitude. A tint of −0.25 moves the colour a quarter of
        // the way to black, or to the lamp green in lamp mode.
        if (tint != 0.0f)
            colour = colour.interpolatedWith (tintTarget (tint, lampMode), std::abs (tint));

        g.setColour (withScaledAlpha (colour, m));
        return;
    }

    const auto stops = readStops (fill, m);
    const auto centre = geometry.getCentre();
    juce::Point<float> start, end;

    if (type == "radial")
    {
        start = centre;
        // The radial radius is half the geometry's larger side, laid along the x axis.
        end = centre + juce::Point<float> (std::max (geometry.getWidth(), geometry.getHeight()) / 2.0f, 0.0f);
    }
    else
    {
        const auto angle = juce::degreesToRadians (readNumber (&fill, designKeys().angle, 0.0f));
        // The line crosses the centre and reaches half the diagonal each way. A 30×40 geometry at
        // angle 0 runs from centre − (25, 0) to centre + (25, 0).
        const auto half = std::hypot (geometry.getWidth(), geometry.getHeight()) / 2.0f;
        const juce::Point<float> direction (std::cos (angle) * half, std::sin (angle) * half);
        start = centre - direction;
        end = centre + direction;
    }

    // The framework's gradients divide by the distance between their ends; with none, every
    // point lies at or beyond the end, which is the last colour.
    if (! (start.getDistanceFrom (end) > 1.0e-3f))
    {
        g.setColour (stops.back().colour);
        return;
    }

    juce::ColourGradient gradient (stops.front().colour, start, stops.back().colour, end, type == "radial");
    for (const auto& stop : stops)
        gradient.addColour (stop.position, stop.colour);

    g.setGradientFill (gradient);
}

void applyStrokeColour (juce::Graphics& g, const juce::DynamicObject& stroke, float elementOpacity, float inheritedOpacity)
{
    const auto colour = readColour (&stroke, designKeys().color, juce::Colours::transparentBlack);
    // The product is not clamped here; withScaledAlpha limits the resulting alpha to 0..255.
    g.setColour (withScaledAlpha (colour, readNumber (&stroke, designKeys().opacity, 1.0f) * elementOpacity * inheritedOpacity));
}

void drawRoundCapLine (juce::Graphics& g, juce::Point<float> start, juce::Point<float> end, float thickness)
{
    juce::Path line;
    line.startNewSubPath (start);
    line.lineTo (end);
    g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace vdr
