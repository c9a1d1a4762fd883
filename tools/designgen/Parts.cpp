/*
 * Reusable drawing pieces that the model and window designs combine, each returned as one element
 * or a short list that the caller adds to its group in order. Shapes are built from rectangles or
 * contours in design units and filled flat or with linear and radial gradients. Pieces that emit
 * paths take the caller's PathIds, so their ids continue that design's sequence. Both grille kinds
 * only compute hole centres and hand them to one shared builder of holes and rims. Legends place
 * text by baseline through the same style helper used across the designs.
 */
#include "Parts.h"

#include <cmath>

namespace vdr::designgen
{
// Three layers, from the widest (grown by the whole spread) to the narrowest (grown by a third of
// it), each at a third of the strength. Where they overlap near the object the alphas stack, so
// the shade deepens towards it. For example, a spread of 3 grows the layers by 3, 2 and 1.
std::vector<Element> softShadow (PathIds& ids, juce::Rectangle<double> shadow, juce::Rectangle<double> object, double radius,
                                 double spread, double strength)
{
    std::vector<Element> layers;
    for (int i = 3; i >= 1; --i)
    {
        const auto grow = spread * i / 3.0;
        layers.push_back (Element::path (ids.next(), { roundedRect (shadow.expanded (grow), radius + grow), roundedRect (object, radius) })
                              .filled (juce::Colours::black.withAlpha ((float) (strength / 3.0))));
    }
    return layers;
}

std::vector<Element> mouldedCase (juce::Rectangle<double> r, double radius, const CaseStyle& style)
{
    // The inner shading sits 1.5 inside the case, the width of the edge stroke, with its radius
    // reduced by the same.
    const auto inner = r.reduced (1.5);
    const auto innerRadius = radius - 1.5;
    // The light and shade strips reach a corner radius past their fade and are at least two radii
    // high: their corners on the case's edge are the case's, the others lie where they are clear.
    const auto sheenHeight = std::max (style.sheenHeight + innerRadius, innerRadius * 2 + 1);
    const auto shadeHeight = std::max (style.shadeHeight + innerRadius, innerRadius * 2 + 1);
    // Stops are fractions of each strip. For example, inner radius 22.5 and a sheen height of 26
    // give a 48.5-unit strip that fades out at 26 / 48.5, about 0.54. A shade height of 70 gives a
    // 92.5-unit strip that stays clear until 1 - 70 / 92.5, about 0.24.
    const auto sheenEnd = style.sheenHeight / sheenHeight, shadeStart = 1.0 - style.shadeHeight / shadeHeight;
    return {
        Element::rect (r, radius).filled (style.body).stroked (style.edge, 1.5),
        Element::rect (inner.withHeight (sheenHeight), innerRadius)
            .filled (linear (90, { { 0, style.sheen }, { sheenEnd, style.sheen.withAlpha (0.0f) }, { 1, style.sheen.withAlpha (0.0f) } })),
        Element::rect (inner.withTop (inner.getBottom() - shadeHeight), innerRadius)
            .filled (linear (90, { { 0, style.shade.withAlpha (0.0f) }, { shadeStart, style.shade.withAlpha (0.0f) }, { 1, style.shade } })),
    };
}

namespace
{
// A small round hole as an octagon: at the sizes the grilles are drawn, indistinguishable from a
// circle and a quarter of the nodes of a Bézier one.
Contour hole (double cx, double cy, double r)
{
    // Vertices sit at odd multiples of 22.5°, so flat sides face up, down, left and right.
    std::vector<juce::Point<double>> points;
    for (int i = 0; i < 8; ++i)
    {
        const auto a = juce::MathConstants<double>::twoPi * (i + 0.5) / 8.0;
        points.push_back ({ cx + std::cos (a) * r, cy + std::sin (a) * r });
    }
    return polygon (points);
}

std::vector<Element> holesAndRims (PathIds& ids, const std::vector<juce::Point<double>>& centres, double r,
                                   juce::Colour holeColour, juce::Colour rimColour)
{
    std::vector<Contour> holes, rims;
    for (const auto& c : centres)
    {
        // Each rim is a hole-sized octagon moved down by 0.22 of the radius and listed before the
        // holes, so it shows as a crescent below each hole. All rims go in one path and all holes
        // in another.
        rims.push_back (hole (c.x, c.y + r * 0.22, r));
        holes.push_back (hole (c.x, c.y, r));
    }
    return { Element::path (ids.next(), rims).filled (rimColour), Element::path (ids.next(), holes).filled (holeColour) };
}
} // namespace

std::vector<Element> drilledGrille (PathIds& ids, juce::Rectangle<double> field, int rows, int columns, double holeRadius,
                                    juce::Colour holeColour, juce::Colour rim)
{
    std::vector<juce::Point<double>> centres;
    // Holes are centred in equal cells. In the Model X grille, 156 / 13 = 12 across and 88 / 7 ≈
    // 12.6 down.
    const auto dx = field.getWidth() / columns, dy = field.getHeight() / rows;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
        {
            // Every other row is offset by half a pitch, as in a punched sheet.
            const auto shift = (row % 2 == 1) ? dx / 2 : 0.0;
            // A shifted last hole would land on the field's right edge, so odd rows drop it. Seven
            // rows of 13 then give 4 x 13 + 3 x 12 = 88 holes.
            if (row % 2 == 1 && col == columns - 1)
                continue;
            centres.push_back ({ field.getX() + dx * (col + 0.5) + shift, field.getY() + dy * (row + 0.5) });
        }
    return holesAndRims (ids, centres, holeRadius, holeColour, rim);
}

std::vector<Element> roundGrille (PathIds& ids, double cx, double cy, int rings, double ringStep, double holeRadius,
                                  juce::Colour holeColour, juce::Colour rim)
{
    std::vector<juce::Point<double>> centres;
    for (int ring = 0; ring <= rings; ++ring)
    {
        // Ring n holds 6n holes on a circle of radius n x ringStep, so k rings give 1 + 3k(k + 1)
        // holes. Each ring is turned a further 0.3 radians so the holes do not line up from ring
        // to ring.
        const auto count = ring == 0 ? 1 : ring * 6;
        for (int i = 0; i < count; ++i)
        {
            const auto a = juce::MathConstants<double>::twoPi * i / count + ring * 0.3;
            centres.push_back ({ cx + std::cos (a) * ring * ringStep, cy + std::sin (a) * ring * ringStep });
        }
    }
    return holesAndRims (ids, centres, holeRadius, holeColour, rim);
}

std::vector<Element> shadedBands (juce::Rectangle<double> area, std::initializer_list<Stop> stops, int bands)
{
    const std::vector<Stop> list (stops);
    // Stops must ascend in position. t is mixed linearly between the two stops around it, a zero
    // span takes the later stop, and t past the last stop takes its colour.
    const auto colourAt = [&list] (double t) {
        for (std::size_t i = 1; i < list.size(); ++i)
            if (t <= list[i].position)
            {
                const auto span = list[i].position - list[i - 1].position;
                const auto f = span > 0 ? (t - list[i - 1].position) / span : 1.0;
                return list[i - 1].colour.interpolatedWith (list[i].colour, (float) f);
            }
        return list.back().colour;
    };

    std::vector<Element> out;
    // Each band takes the colour at its middle. For example, 660 units in 44 bands are 15 units
    // each, the first sampled at t = 0.5 / 44. A count of zero gives no elements.
    const auto step = area.getHeight() / bands;
    for (int i = 0; i < bands; ++i)
        // Each band reaches into the next so that no seam shows between them.
        out.push_back (Element::rect ({ area.getX(), area.getY() + i * step, area.getWidth(), step + (i + 1 < bands ? 1.0 : 0.0) })
                           .filled (colourAt ((i + 0.5) / bands)));
    return out;
}

std::vector<Element> slottedGrille (juce::Rectangle<double> field, int slots, double slotHeight,
                                    juce::Colour slot, juce::Colour rim)
{
    std::vector<Element> out;
    // Each slot is centred in an equal share of the height; 92 units in 9 slots put the first at
    // 168 + 5.11 - 2.2 ≈ 170.9. Its rim copy sits a quarter of the slot height lower and is listed
    // first, and a radius of half the height gives pill ends.
    const auto step = field.getHeight() / slots;
    for (int i = 0; i < slots; ++i)
    {
        const auto y = field.getY() + step * (i + 0.5) - slotHeight / 2;
        const juce::Rectangle<double> r { field.getX(), y, field.getWidth(), slotHeight };
        out.push_back (Element::rect (r.translated (0, slotHeight * 0.25), slotHeight / 2).filled (rim));
        out.push_back (Element::rect (r, slotHeight / 2).filled (slot));
    }
    return out;
}

std::vector<Element> pushButton (juce::Rectangle<double> r, double radius, juce::Colour body)
{
    // Shadow, body and highlight, in that order. The shadow is moved 1.6 down and grown 0.6, and
    // the body shades from brighter through the plain colour at 0.55 to darker. The highlight is
    // inset 12% of the width each side, at least 1.2 high and 1.2 below the top, so a 44 x 15
    // button gets a 33.44 x 2.4 highlight.
    return {
        Element::rect (r.translated (0, 1.6).expanded (0.6), radius).filled (juce::Colours::black.withAlpha (0.45f)),
        Element::rect (r, radius).filled (linear (90, { { 0, body.brighter (0.35f) }, { 0.55, body }, { 1, body.darker (0.35f) } }))
            .stroked (body.darker (0.6f), 0.8),
        Element::rect (r.reduced (r.getWidth() * 0.12, 0).withHeight (std::max (1.2, r.getHeight() * 0.16)).translated (0, 1.2),
                       radius * 0.6)
            .filled (juce::Colours::white.withAlpha (0.35f)),
    };
}

std::vector<Element> screw (double cx, double cy, double radius, juce::Colour metal)
{
    // Two crossed slot bars, each 1.24 radii long and 0.22 radii thick, lie over a shadow disc 0.6
    // lower and 0.8 larger than the head.
    const auto arm = radius * 0.62, bar = radius * 0.22;
    return {
        Element::circle (cx, cy + 0.6, radius + 0.8).filled (juce::Colours::black.withAlpha (0.5f)),
        Element::circle (cx, cy, radius).filled (radial ({ { 0, metal.brighter (0.5f) }, { 1, metal.darker (0.4f) } })),
        Element::rect ({ cx - arm, cy - bar / 2, arm * 2, bar }).filled (metal.darker (0.9f)),
        Element::rect ({ cx - bar / 2, cy - arm, bar, arm * 2 }).filled (metal.darker (0.9f)),
    };
}

Element keyShadows (PathIds& ids, const std::vector<juce::Rectangle<double>>& keys, double shift, double drop, double spread,
                    double radius, float alpha)
{
    std::vector<Contour> shadows;
    for (const auto& k : keys)
        shadows.push_back (roundedRect (k.translated (shift, 0).withHeight (k.getHeight() + drop).expanded (spread, 0), radius));
    return Element::path (ids.next(), shadows).named ("琴键投影").filled (juce::Colours::black.withAlpha (alpha));
}

// Sets only family, size, colour, alignment and letter spacing; any other TextStyle fields keep
// their defaults.
TextStyle legendStyle (double size, juce::Colour colour, const juce::String& alignment, const juce::String& family,
                       double letterSpacing)
{
    TextStyle s;
    s.family = family;
    s.size = size;
    s.colour = colour;
    s.alignment = alignment;
    s.letterSpacing = letterSpacing;
    return s;
}

// The box is 1.3 sizes high. For example, size 15 at baseline 217 gives a box from y 202 that is
// 19.5 high.
Element legend (double x, double baseline, double width, const juce::String& content, const TextStyle& style)
{
    // A text element's baseline lies one font size below its top.
    return Element::text ({ x, baseline - style.size, width, style.size * 1.3 }, content, style);
}
} // namespace vdr::designgen
