// Building blocks of a vector design document: shapes made of Bézier nodes, fills, strokes and
// elements, written as compact, deterministic JSON.
//
// Everything here runs once, in the generator; nothing is shared with the plug-in at run time.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vdr::designgen
{
// One Bézier node; handles equal to the position make the neighbouring segments straight.
struct Node
{
    Node (double px, double py) : x (px), y (py), inX (px), inY (py), outX (px), outY (py) {}

    Node withIn (double hx, double hy) const { auto n = *this; n.inX = hx; n.inY = hy; return n; }
    Node withOut (double hx, double hy) const { auto n = *this; n.outX = hx; n.outY = hy; return n; }

    double x, y, inX, inY, outX, outY;
};

// A closed sub-path.
using Contour = std::vector<Node>;

Contour polygon (std::initializer_list<juce::Point<double>> points);
Contour polygon (const std::vector<juce::Point<double>>& points);

// Rounded rectangle, clockwise from the top-left corner; radii top-left, top-right, bottom-right, bottom-left.
Contour roundedRect (juce::Rectangle<double> r, double tl, double tr, double br, double bl);
inline Contour roundedRect (juce::Rectangle<double> r, double radius) { return roundedRect (r, radius, radius, radius, radius); }

Contour ellipse (double cx, double cy, double rx, double ry);

// The contour moved by (dx, dy) after scaling about the origin.
Contour transformed (const Contour& c, double scale, double dx, double dy);

// Source literals are UTF-8; juce::String would read a plain char pointer as ASCII.
inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Colours are written "#rrggbb" when opaque, "#aarrggbb" otherwise.
juce::String hex (juce::Colour c);

struct Stop
{
    double position;
    juce::Colour colour;
};

juce::var solid (juce::Colour c);
juce::var linear (double angleDegrees, std::initializer_list<Stop> stops);
juce::var radial (std::initializer_list<Stop> stops);

struct TextStyle
{
    juce::String family = "Noto Sans";
    double size = 14;
    juce::Colour colour { 0xffeff1f3 };
    juce::String alignment = "left";
    double letterSpacing = 0;
};

// One design element; written with its keys in a fixed order.
class Element
{
public:
    static Element rect (juce::Rectangle<double> r, double cornerRadius = 0);
    static Element ellipse (juce::Rectangle<double> r);
    static Element circle (double cx, double cy, double radius);
    static Element line (double x1, double y1, double x2, double y2);
    static Element path (const juce::String& id, std::vector<Contour> contours);
    static Element text (juce::Rectangle<double> box, const juce::String& content, const TextStyle& style);
    static Element group (const char* utf8Name);
    static Element slider (juce::Rectangle<double> r, juce::var control);

    Element& named (const juce::String& n) { name = n; return *this; }
    Element& named (const char* utf8Name) { name = utf8 (utf8Name); return *this; }
    Element& withId (const juce::String& i) { id = i; return *this; }
    Element& filled (juce::var f) { fill = std::move (f); return *this; }
    Element& filled (juce::Colour c) { fill = solid (c); return *this; }
    Element& stroked (juce::Colour c, double width);
    Element& withOpacity (double o) { opacity = o; return *this; }
    Element& hidden() { visible = false; return *this; }
    Element& rotated (double degrees) { rotation = degrees; return *this; }
    Element& withGeometry (juce::Rectangle<double> r) { geometry = r; hasGeometry = true; return *this; }
    Element& add (const Element& child) { children.push_back (child); return *this; }
    Element& add (const std::vector<Element>& more);

    juce::var toVar() const;

    juce::String id, name, type;
    bool visible = true;
    double opacity = 1;
    juce::Rectangle<double> geometry;
    bool hasGeometry = false;
    double cornerRadius = 0, rotation = 0;
    juce::var fill, stroke, textObject, control;
    std::vector<Contour> contours;
    std::vector<Element> children;
};

// Hands out path ids that are unique within one design.
class PathIds
{
public:
    explicit PathIds (juce::String prefixToUse) : prefix (std::move (prefixToUse)) {}
    juce::String next() { return prefix + juce::String (++count); }

private:
    juce::String prefix;
    int count = 0;
};

struct Document
{
    juce::String name;
    double width = 1000, height = 660;
    bool hasArtBounds = false;
    juce::Rectangle<double> artBounds;
    std::vector<Element> elements;
};

// The document as UTF-8 JSON text: no white space except one line per top-level element.
juce::String writeDocument (const Document& document);
} // namespace vdr::designgen
