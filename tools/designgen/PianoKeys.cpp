/*
 * Builds one key array as a single group of filled paths: white keys get a body and a front face,
 * black keys a body and an inset top face, and one shared shadow path goes in just before the
 * first black key. A fading back shadow is added last, so it lies over every key.
 */
#include "PianoKeys.h"
#include "Parts.h"

namespace vdr::designgen
{
Element pianoKeys (const PianoKeyStyle& s)
{
    auto g = Element::group ("琴键");
    PathIds ids (s.idPrefix);
    const auto spots = layOutKeys (s.shape);
    std::vector<juce::Rectangle<double>> blackKeys;
    for (const auto& k : spots)
        if (k.black)
            blackKeys.push_back (k.bounds);

    for (const auto& k : spots)
    {
        const auto b = k.bounds;
        const auto n = juce::String (k.number);
        if (! k.black)
        {
            g.add (Element::path (ids.next(), { roundedRect (b, 0, 0, s.whiteCorner, s.whiteCorner) })
                       .named (utf8 ("白键 ") + n).filled (s.white));
            g.add (Element::path (ids.next(), { roundedRect (b.withTop (b.getBottom() - s.frontDepth).reduced (0.3, 0), 0, 0, s.whiteCorner, s.whiteCorner) })
                       .named ("白键前端平面").filled (s.whiteFront));
            continue;
        }
        // This branch is reached only for black keys, so blackKeys is never empty here; matching
        // the first one's bounds inserts the shadow path exactly once.
        if (b == blackKeys.front())
            g.add (keyShadows (ids, blackKeys, s.shadowShift, s.shadowDrop, s.shadowSpread, s.blackCorner, s.shadowAlpha));
        g.add (Element::path (ids.next(), { roundedRect (b, 0, 0, s.blackCorner, s.blackCorner) }).named (utf8 ("黑键 ") + n).filled (s.black));
        // The top face is inset by blackInset on both sides and shortened by blackBevel at the
        // front: with a 10-wide, 50-tall key, inset 1.5 and bevel 4, it is 7 wide and 46 tall.
        const juce::Rectangle<double> top { b.getX() + s.blackInset, b.getY(), b.getWidth() - 2 * s.blackInset, b.getHeight() - s.blackBevel };
        g.add (Element::path (ids.next(), { roundedRect (top, 0, 0, s.blackCorner * 0.75, s.blackCorner * 0.75) })
                   .named ("黑键顶面").filled (s.blackTop));
    }
    // The case edge throws a shadow across the back of the keys.
    g.add (Element::rect (s.shape.area.withHeight (s.backShadowDepth)).named ("琴键顶部阴影")
               .filled (linear (90, { { 0, juce::Colours::black.withAlpha (s.backShadowAlpha) }, { 1, juce::Colours::black.withAlpha (0.0f) } })));
    return g;
}
} // namespace vdr::designgen
