/*
 * Turns design elements into JSON text. Free helpers build contours of Bézier nodes and fill
 * objects, Element's factories and chained setters fill its fields, and toVar turns an element and
 * its children into juce::var objects. writeDocument puts a header object around those vars and
 * prints everything through its own writer, with one line per element. Node positions and element
 * boxes are rounded to hundredths only as they are written.
 */
#include "DesignJson.h"

#include <cmath>
#include <cstdio>

namespace vdr::designgen
{
namespace
{
// Share of the radius at which a cubic handle makes a quarter circle.
constexpr double kappa = 0.5522847498;

// Coordinates are kept to hundredths of a design unit: finer steps are invisible and only grow the file.
double coordinate (double v)
{
    return std::round (v * 100.0) / 100.0;
}

juce::var object()
{
    return juce::var (new juce::DynamicObject());
}

void put (juce::var& o, const char* key, juce::var value)
{
    // o must hold an object, as every var made by object() does.
    o.getDynamicObject()->setProperty (key, std::move (value));
}

juce::var rectangle (juce::Rectangle<double> r)
{
    auto g = object();
    put (g, "x", coordinate (r.getX()));
    put (g, "y", coordinate (r.getY()));
    put (g, "width", coordinate (r.getWidth()));
    put (g, "height", coordinate (r.getHeight()));
    return g;
}

juce::var nodeVar (const Node& n)
{
    auto v = object();
    const auto x = coordinate (n.x), y = coordinate (n.y);
    put (v, "x", x);
    put (v, "y", y);
    const auto inX = coordinate (n.inX), inY = coordinate (n.inY);
    const auto outX = coordinate (n.outX), outY = coordinate (n.outY);
    // Handles are written only when, after rounding, they differ from the node's position. A Node
    // starts with both handles on itself, so plain corners carry just x and y.
    if (inX != x || inY != y)
    {
        put (v, "inX", inX);
        put (v, "inY", inY);
    }
    if (outX != x || outY != y)
    {
        put (v, "outX", outX);
        put (v, "outY", outY);
    }
    return v;
}

juce::var nodesVar (const Contour& c)
{
    juce::Array<juce::var> nodes;
    for (const auto& n : c)
        nodes.add (nodeVar (n));
    return nodes;
}

// Bounds of every node and handle, as rounded in the file: they contain the drawn path.
juce::Rectangle<double> contourBounds (const std::vector<Contour>& contours)
{
    double x0 = 1.0e9, y0 = 1.0e9, x1 = -1.0e9, y1 = -1.0e9;
    for (const auto& c : contours)
        for (const auto& n : c)
            for (const auto& [px, py] : { std::pair { n.x, n.y }, std::pair { n.inX, n.inY }, std::pair { n.outX, n.outY } })
            {
                x0 = std::min (x0, coordinate (px));
                y0 = std::min (y0, coordinate (py));
                x1 = std::max (x1, coordinate (px));
                y1 = std::max (y1, coordinate (py));
            }
    // Handles count toward the box, but for ellipse() they lie on the box's edges, so its bounds
    // are exactly the ellipse's box.
    return { x0, y0, x1 - x0, y1 - y0 };
}

juce::String number (double v)
{
    // Whole values print without a point, so 24.0 becomes "24". The size check keeps the int64
    // cast in range, and larger values fall through to the decimal form.
    if (v == std::floor (v) && std::abs (v) < 1.0e9)
        return juce::String ((juce::int64) v);

    char buffer[48];
    std::snprintf (buffer, sizeof (buffer), "%.4f", v);
    juce::String s (buffer);
    // At most four decimals, with trailing zeros and the point trimmed: 0.45 prints "0.4500" and
    // ends as "0.45".
    s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.00001 prints "-0.0000", trims to "-0" and is written as "0".
    return s == "-0" ? juce::String ("0") : s;
}

void writeString (juce::String& out, const juce::String& s)
{
    out << '"';
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"' || c == '\\')
            out << '\\' << juce::String::charToString (c);
        else if (c < 0x20)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    out << '"';
}

// Writes v recursively. linePerItem puts each item of the outermost array on its own line and is
// always false below it.
void writeValue (juce::String& out, const juce::var& v, bool linePerItem)
{
    // Object keys come out in insertion order, which is what gives each element its fixed key
    // order.
    if (auto* o = v.getDynamicObject())
    {
        out << '{';
        bool first = true;
        for (const auto& p : o->getProperties())
        {
            jassert (p.name.toString().isNotEmpty());
            if (! first)
                out << ',';
            first = false;
            writeString (out, p.name.toString());
            out << ':';
            writeValue (out, p.value, false);
        }
        out << '}';
    }
    else if (const auto* a = v.getArray())
    {
        out << '[';
        for (int i = 0; i < a->size(); ++i)
        {
            if (i > 0)
                out << ',';
            if (linePerItem)
                out << '\n';
            writeValue (out, a->getReference (i), false);
        }
        if (linePerItem)
            out << '\n';
        out << ']';
    }
    else if (v.isBool())
        out << ((bool) v ? "true" : "false");
    else if (v.isInt() || v.isInt64())
        out << juce::String ((juce::int64) v);
    else if (v.isDouble())
        out << number ((double) v);
    else if (v.isString())
        writeString (out, v.toString());
    else
        out << "null";
}
} // namespace

Contour polygon (std::initializer_list<juce::Point<double>> points)
{
    return polygon (std::vector<juce::Point<double>> (points));
}

Contour polygon (const std::vector<juce::Point<double>>& points)
{
    Contour c;
    for (const auto& p : points)
        c.emplace_back (p.x, p.y);
    return c;
}

// Each radius is capped at half the shorter side, so a 100 by 20 rectangle asked for radius 15
// gets 10 and its short ends become semicircles.
Contour roundedRect (juce::Rectangle<double> r, double tl, double tr, double br, double bl)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto limit = std::min (w, h) / 2.0;
    struct Corner
    {
        double radius, cx, cy, inX, inY, outX, outY; // the corner and the unit steps along the incoming and outgoing edges
    };
    const Corner corners[] = {
        { std::min (tl, limit), x, y, 0, 1, 1, 0 },
        { std::min (tr, limit), x + w, y, -1, 0, 0, 1 },
        { std::min (br, limit), x + w, y + h, 0, -1, -1, 0 },
        { std::min (bl, limit), x, y + h, 1, 0, 0, -1 },
    };

    Contour c;
    for (const auto& k : corners)
    {
        if (k.radius <= 0)
        {
            c.emplace_back (k.cx, k.cy);
            continue;
        }
        // The point where the incoming edge ends lies one radius back along it.
        const Node enter (k.cx + k.inX * k.radius, k.cy + k.inY * k.radius);
        const Node leave (k.cx + k.outX * k.radius, k.cy + k.outY * k.radius);
        // Each handle goes kappa of the way from its node toward the corner. Top-left of (0, 0)
        // with radius 10 gives enter (0, 10) with out handle (0, about 4.48), and leave (10, 0)
        // with in handle (about 4.48, 0).
        c.push_back (enter.withOut (enter.x + (k.cx - enter.x) * kappa, enter.y + (k.cy - enter.y) * kappa));
        c.push_back (leave.withIn (leave.x + (k.cx - leave.x) * kappa, leave.y + (k.cy - leave.y) * kappa));
    }
    return c;
}

Contour ellipse (double cx, double cy, double rx, double ry)
{
    // Nodes go right, bottom, left, top, which is clockwise with y downward. Each has handles
    // kappa times the radius along the tangent on either side.
    const auto kx = rx * kappa, ky = ry * kappa;
    return {
        Node (cx + rx, cy).withIn (cx + rx, cy - ky).withOut (cx + rx, cy + ky),
        Node (cx, cy + ry).withIn (cx + kx, cy + ry).withOut (cx - kx, cy + ry),
        Node (cx - rx, cy).withIn (cx - rx, cy + ky).withOut (cx - rx, cy - ky),
        Node (cx, cy - ry).withIn (cx - kx, cy - ry).withOut (cx + kx, cy - ry),
    };
}

// Every position and handle is scaled about the origin, then shifted: with scale 2, dx 10 and dy
// 0, (3, 4) becomes (16, 8).
Contour transformed (const Contour& c, double scale, double dx, double dy)
{
    Contour out;
    for (const auto& n : c)
    {
        Node m (n.x * scale + dx, n.y * scale + dy);
        out.push_back (m.withIn (n.inX * scale + dx, n.inY * scale + dy).withOut (n.outX * scale + dx, n.outY * scale + dy));
    }
    return out;
}

juce::String hex (juce::Colour c)
{
    const auto argb = c.getARGB();
    // Opaque colours drop the alpha byte, so 0xffd9a441 becomes "#d9a441". Padding keeps leading
    // zeros, as in "#0a0b0c".
    if (c.getAlpha() == 0xff)
        return "#" + juce::String::toHexString ((int) (argb & 0xffffffu)).paddedLeft ('0', 6);
    // Other colours keep all eight digits with alpha first, so 0x33ff5a3c gives "#33ff5a3c".
    return "#" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8);
}

juce::var solid (juce::Colour c)
{
    auto f = object();
    put (f, "type", "solid");
    put (f, "color", hex (c));
    return f;
}

namespace
{
juce::var stopsVar (std::initializer_list<Stop> stops)
{
    juce::Array<juce::var> list;
    for (const auto& s : stops)
    {
        auto v = object();
        put (v, "position", s.position);
        put (v, "color", hex (s.colour));
        list.add (v);
    }
    return list;
}
} // namespace

juce::var linear (double angleDegrees, std::initializer_list<Stop> stops)
{
    auto f = object();
    put (f, "type", "linear");
    put (f, "angle", angleDegrees);
    put (f, "stops", stopsVar (stops));
    return f;
}

juce::var radial (std::initializer_list<Stop> stops)
{
    auto f = object();
    put (f, "type", "radial");
    put (f, "stops", stopsVar (stops));
    return f;
}

Element Element::rect (juce::Rectangle<double> r, double radius)
{
    Element e;
    e.type = "rect";
    e.withGeometry (r);
    e.cornerRadius = radius;
    return e;
}

Element Element::slider (juce::Rectangle<double> r, juce::var controlObject)
{
    Element e;
    e.type = "slider";
    e.withGeometry (r);
    e.control = std::move (controlObject);
    return e;
}

Element Element::ellipse (juce::Rectangle<double> r)
{
    Element e;
    e.type = "ellipse";
    e.withGeometry (r);
    return e;
}

Element Element::circle (double cx, double cy, double radius)
{
    return ellipse ({ cx - radius, cy - radius, radius * 2, radius * 2 });
}

Element Element::line (double x1, double y1, double x2, double y2)
{
    Element e;
    e.type = "line";
    // The box holds the start point and the signed step to the end, so width or height is negative
    // when the line runs left or up: (10, 20) to (4, 30) gives width -6 and height 10.
    e.withGeometry ({ x1, y1, x2 - x1, y2 - y1 });
    return e;
}

Element Element::path (const juce::String& pathId, std::vector<Contour> shapes)
{
    Element e;
    e.type = "path";
    e.id = pathId;
    e.contours = std::move (shapes);
    // A path's box is derived from its contours rather than given, so it follows any change to the
    // nodes.
    e.withGeometry (contourBounds (e.contours));
    return e;
}

Element Element::text (juce::Rectangle<double> box, const juce::String& content, const TextStyle& style)
{
    Element e;
    e.type = "text";
    e.withGeometry (box);
    auto t = object();
    put (t, "content", content);
    put (t, "fontFamily", style.family);
    put (t, "fontSize", style.size);
    // Alignment and letter spacing are written only when they differ from "left" and 0; family,
    // size and colour always are.
    if (style.alignment != "left")
        put (t, "alignment", style.alignment);
    if (style.letterSpacing != 0)
        put (t, "letterSpacing", style.letterSpacing);
    put (t, "color", hex (style.colour));
    e.textObject = t;
    return e;
}

Element Element::group (const char* utf8Name)
{
    Element e;
    e.type = "group";
    e.name = utf8 (utf8Name);
    return e;
}

Element& Element::stroked (juce::Colour c, double width)
{
    // Replaces any earlier stroke; the written stroke is always marked enabled.
    stroke = object();
    put (stroke, "enabled", true);
    put (stroke, "color", hex (c));
    put (stroke, "width", width);
    return *this;
}

Element& Element::add (const std::vector<Element>& more)
{
    children.insert (children.end(), more.begin(), more.end());
    return *this;
}

// Keys are put in a fixed order: id, name, type, visible, opacity, geometry, fill, stroke, text
// and control, then nodes or contours, then children. Any key left at its default is omitted.
juce::var Element::toVar() const
{
    auto v = object();
    if (id.isNotEmpty())
        put (v, "id", id);
    if (name.isNotEmpty())
        put (v, "name", name);
    put (v, "type", type);
    if (! visible)
        put (v, "visible", false);
    if (opacity != 1)
        put (v, "opacity", opacity);
    if (hasGeometry)
    {
        auto g = rectangle (geometry);
        if (cornerRadius != 0)
            put (g, "cornerRadius", cornerRadius);
        if (rotation != 0)
            put (g, "rotation", rotation);
        put (v, "geometry", g);
    }
    if (! fill.isVoid())
        put (v, "fill", fill);
    if (! stroke.isVoid())
        put (v, "stroke", stroke);
    if (! textObject.isVoid())
        put (v, "text", textObject);
    if (! control.isVoid())
        put (v, "control", control);

    // A single contour is written flat as nodes with closed set. Several become a contours list of
    // objects, each holding only its own nodes.
    if (contours.size() == 1)
    {
        put (v, "nodes", nodesVar (contours.front()));
        put (v, "closed", true);
    }
    else if (! contours.empty())
    {
        juce::Array<juce::var> list;
        for (const auto& c : contours)
        {
            auto sub = object();
            put (sub, "nodes", nodesVar (c));
            list.add (sub);
        }
        put (v, "contours", list);
    }

    if (! children.empty())
    {
        juce::Array<juce::var> list;
        for (const auto& c : children)
            list.add (c.toVar());
        put (v, "children", list);
    }
    return v;
}

juce::String writeDocument (const Document& d)
{
    auto doc = object();
    put (doc, "format", "VDRUI");
    put (doc, "schemaVersion", 1);
    put (doc, "name", d.name);
    auto size = object();
    put (size, "width", d.width);
    put (size, "height", d.height);
    put (doc, "designSize", size);
    if (d.hasArtBounds)
    {
        auto bounds = object();
        // Art bounds are put unrounded, so number() writes up to four decimals, such as 169.26.
        put (bounds, "x", d.artBounds.getX());
        put (bounds, "y", d.artBounds.getY());
        put (bounds, "width", d.artBounds.getWidth());
        put (bounds, "height", d.artBounds.getHeight());
        auto metadata = object();
        put (metadata, "artBounds", bounds);
        put (doc, "metadata", metadata);
    }

    juce::String out;
    writeValue (out, doc, false);
    // The element list goes one element per line, so a change to one element is a one-line difference.
    juce::Array<juce::var> list;
    for (const auto& e : d.elements)
        list.add (e.toVar());
    juce::String elements;
    writeValue (elements, list, true);
    // The header ends with its closing brace. Dropping it lets the elements key be appended inside
    // the same object before the brace is put back.
    return out.dropLastCharacters (1) + ",\"elements\":" + elements + "}\n";
}
} // namespace vdr::designgen
