/*
 * Draws a vector design, a tree of element objects read from a parsed document, into a graphics
 * context. The public draw maps the design onto an area, then paints all elements except the
 * keyboard layers, then each keyboard layer with a tint from its key's level, then the status lamp
 * and rack knob parts again on top when their levels call for it. The recursive drawElement reads
 * an element's visibility, opacity and rotation and passes an ElementContext to the free function
 * for its type. Those functions take fill and stroke from the context's helpers, which set the
 * graphics colour, so each draw call must follow its own fill or stroke call.
 */
#include "ui/VectorDesign.h"

#include "ui/DesignPlacement.h"
#include "ui/DesignProperties.h"
#include "ui/TextFit.h"
#include "ui/VdrLookAndFeel.h"

#include <cmath>

namespace vdr
{
namespace
{
/** What one element's drawing needs besides the graphics context. */
struct ElementContext
{
    const juce::DynamicObject& object;
    juce::Rectangle<float> geometry;
    float opacity;
    float inheritedOpacity;
    const RenderOptions& options;

    // Gives the element's fill object, or null when it has none or its type is "none", so callers
    // can skip filling.
    const juce::DynamicObject* fill() const
    {
        auto* f = readObject (&object, designKeys().fill);
        return f != nullptr && f->getProperty (designKeys().type).toString() != "none" ? f : nullptr;
    }

    // A stroke counts only when it is explicitly enabled (the default is off) and its width is
    // above zero; a stroke object missing its width counts as 1 wide.
    const juce::DynamicObject* stroke() const
    {
        auto* s = readObject (&object, designKeys().stroke);
        return s != nullptr && readBool (s, designKeys().enabled, false) && readNumber (s, designKeys().width, 1.0f) > 0.0f
                   ? s
                   : nullptr;
    }

    // Returns whether a fill was applied; the caller's next fill call paints with it, and the tint
    // and lamp mode from the options reach only fills.
    bool useFill (juce::Graphics& g) const
    {
        if (const auto* f = fill())
        {
            applyFill (g, *f, geometry, opacity, inheritedOpacity, options.tint, options.lampMode);
            return true;
        }
        return false;
    }

    /** Sets the stroke colour and gives the stroke width, or 0 when there is no stroke. */
    float useStroke (juce::Graphics& g) const
    {
        if (const auto* s = stroke())
        {
            applyStrokeColour (g, *s, opacity, inheritedOpacity);
            return readNumber (s, designKeys().width, 1.0f);
        }
        return 0.0f;
    }

    // Reads the radius from the element's geometry object, with 0 meaning square corners.
    float cornerRadius() const
    {
        return readNumber (readObject (&object, designKeys().geometry), designKeys().cornerRadius, 0.0f);
    }
};

void fillRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float radius)
{
    if (radius > 0.0f)
        g.fillRoundedRectangle (r, radius);
    else
        g.fillRect (r);
}

void outlineRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float radius, float thickness)
{
    if (radius > 0.0f)
        g.drawRoundedRectangle (r, radius, thickness);
    else
        g.drawRect (r, thickness);
}

// Reads the radius once, so the fill and the outline share the same corners.
void drawRect (juce::Graphics& g, const ElementContext& e)
{
    const auto radius = e.cornerRadius();

    if (e.useFill (g))
        fillRoundedRect (g, e.geometry, radius);

    if (const auto thickness = e.useStroke (g); thickness > 0.0f)
        outlineRoundedRect (g, e.geometry, radius, thickness);
}

void drawEllipse (juce::Graphics& g, const ElementContext& e)
{
    if (e.useFill (g))
        g.fillEllipse (e.geometry);

    if (const auto thickness = e.useStroke (g); thickness > 0.0f)
        g.drawEllipse (e.geometry, thickness);
}

// A line has no fill: it runs corner to corner across its geometry box, from the top left to the
// bottom right.
void drawLine (juce::Graphics& g, const ElementContext& e)
{
    if (const auto thickness = e.useStroke (g); thickness > 0.0f)
        g.drawLine ({ e.geometry.getTopLeft(), e.geometry.getBottomRight() }, thickness);
}

// Any join other than "miter" or "bevel", a missing one included, draws curved.
juce::PathStrokeType::JointStyle readJoint (const juce::DynamicObject& stroke)
{
    const auto join = stroke.getProperty (designKeys().join).toString();
    return join == "miter" ? juce::PathStrokeType::mitered
         : join == "bevel" ? juce::PathStrokeType::beveled
                           : juce::PathStrokeType::curved;
}

// Any cap other than "butt" or "square", a missing one included, draws rounded.
juce::PathStrokeType::EndCapStyle readCap (const juce::DynamicObject& stroke)
{
    const auto cap = stroke.getProperty (designKeys().cap).toString();
    return cap == "butt" ? juce::PathStrokeType::butt
         : cap == "square" ? juce::PathStrokeType::square
                           : juce::PathStrokeType::rounded;
}

void drawPath (juce::Graphics& g, const ElementContext& e, const juce::Path& path)
{
    if (e.useFill (g))
        g.fillPath (path);

    // stroke() is non-null here because useStroke gave a width above zero.
    if (const auto thickness = e.useStroke (g); thickness > 0.0f)
        g.strokePath (path, juce::PathStrokeType (thickness, readJoint (*e.stroke()), readCap (*e.stroke())));
}

/** The control's position 0..1 between its minimum and maximum (0 for a value that is no number). */
double controlPosition (const juce::DynamicObject& control, const RenderOptions& options)
{
    // The default value falls back to the minimum, so a control with no value and no default sits
    // at position 0.
    const auto minimum = (double) readNumber (&control, designKeys().minimum, 0.0f);
    const auto maximum = (double) readNumber (&control, designKeys().maximum, 1.0f);
    const auto value = options.sliderValue.has_value()
                           ? *options.sliderValue
                           : (double) readNumber (&control, designKeys().defaultValue, (float) minimum);
    // The range is floored at 1e-6 so that equal or inverted limits cannot divide by zero; for
    // example min 0, max 10 and value 2.5 give 0.25, and anything outside the range is clamped to
    // 0 or 1.
    const auto t = (value - minimum) / std::max (maximum - minimum, 0.000001);
    return std::isnan (t) ? 0.0 : juce::jlimit (0.0, 1.0, t);
}

void drawSlider (juce::Graphics& g, const ElementContext& e)
{
    if (e.useFill (g))
        fillRoundedRect (g, e.geometry, e.cornerRadius());

    const auto* control = readObject (&e.object, designKeys().control);
    if (control == nullptr)
        return;

    const auto t = (float) controlPosition (*control, e.options);
    // The thumb is at least 4 and the track at least 1 unit thick, whatever the design says.
    const auto thumb = std::max (readNumber (control, designKeys().thumbSize, 18.0f), 4.0f);
    const auto track = std::max (readNumber (control, designKeys().trackThickness, 6.0f), 1.0f);
    const auto& r = e.geometry;
    const auto vertical = control->getProperty (designKeys().orientation).toString() == "vertical";

    // The track ends are inset by half a thumb so the thumb stays inside the box at both extremes;
    // for a horizontal box at x 0 and 200 wide with an 18 thumb the track runs from 9 to 191, and
    // t 0.25 puts the thumb at 54.5.
    const auto start = vertical ? juce::Point<float> (r.getCentreX(), r.getY() + thumb / 2.0f)
                                : juce::Point<float> (r.getX() + thumb / 2.0f, r.getCentreY());
    const auto end = vertical ? juce::Point<float> (r.getCentreX(), r.getBottom() - thumb / 2.0f)
                              : juce::Point<float> (r.getRight() - thumb / 2.0f, r.getCentreY());
    const auto thumbCentre = start + (end - start) * t;
    const auto thumbBounds = juce::Rectangle<float> (thumb, thumb).withCentre (thumbCentre);

    // The colours default to transparent black, so a control that names none draws an invisible
    // track, accent and thumb.
    g.setColour (readColour (control, designKeys().trackColor, juce::Colours::transparentBlack));
    // Full track first, then the accent from the start up to the thumb, then the thumb over both.
    drawRoundCapLine (g, start, end, track);
    g.setColour (readColour (control, designKeys().accentColor, juce::Colours::transparentBlack));
    drawRoundCapLine (g, start, thumbCentre, track);
    g.setColour (readColour (control, designKeys().indicatorColor, juce::Colours::transparentBlack));
    g.fillEllipse (thumbBounds);

    if (const auto thickness = e.useStroke (g); thickness > 0.0f)
        g.drawEllipse (thumbBounds, thickness);
}

void drawKnob (juce::Graphics& g, const ElementContext& e)
{
    const auto* control = readObject (&e.object, designKeys().control);
    if (control == nullptr)
        return;

    // The radius is half the shorter side, floored at 4, so a tiny box still gives a drawable
    // knob; the body is 2 units smaller all round.
    const auto r = std::max (std::min (e.geometry.getWidth(), e.geometry.getHeight()) / 2.0f, 4.0f);
    const auto centre = e.geometry.getCentre();
    const auto body = juce::Rectangle<float> (2.0f * (r - 2.0f), 2.0f * (r - 2.0f)).withCentre (centre);

    if (e.useFill (g))
        g.fillEllipse (body);

    if (const auto thickness = e.useStroke (g); thickness > 0.0f)
        g.drawEllipse (body, thickness);

    const auto t = (float) controlPosition (*control, e.options);
    const auto startAngle = readNumber (control, designKeys().startAngle, -135.0f);
    const auto endAngle = readNumber (control, designKeys().endAngle, 135.0f);
    // Angles are in degrees from straight up, clockwise; with the defaults, t 0.5 gives 0 degrees
    // and t 1 gives 135.
    const auto angle = juce::degreesToRadians (startAngle + (endAngle - startAngle) * t);

    const auto ring = 0.77f * r;
    g.setColour (readColour (control, designKeys().trackColor, juce::Colours::transparentBlack).withAlpha (0.85f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * ring, 2.0f * ring).withCentre (centre),
                   std::max (readNumber (control, designKeys().trackThickness, 6.0f), 1.0f));

    const auto length = 0.62f * r;
    // Screen y grows downwards, so (sin, -cos) points up at 0 radians and turns clockwise as the
    // angle grows.
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    g.setColour (readColour (control, designKeys().indicatorColor, juce::Colours::transparentBlack));
    // The indicator runs from a quarter of its length out to 0.62 of the radius, leaving the
    // centre clear.
    drawRoundCapLine (g, centre + direction * (length / 4.0f), centre + direction * length,
                      std::max (readNumber (control, designKeys().indicatorWidth, 3.0f), 1.0f));
}

// Any family not listed, a missing one included, falls back to the medium face.
UiFontFace faceForFamily (const juce::String& family)
{
    if (family == "Noto Sans Light")
        return UiFontFace::NotoSansLight;
    if (family == "Arimo")
        return UiFontFace::Arimo;
    if (family == "System Default")
        return UiFontFace::SystemDefault;
    return UiFontFace::NotoSansMedium;
}

/** The design's font size is a point size: the font height is set so that the face's em is
    that size, whatever the face's own ascent and descent (also for the CJK face). A face whose
    em is unknown (the system's default font) keeps the size as its height. */
juce::Font designFont (const VdrLookAndFeel& lookAndFeel, const juce::DynamicObject& text, float size)
{
    auto font = getUiFont (lookAndFeel, faceForFamily (text.getProperty (designKeys().fontFamily).toString()), size,
                           readBool (&text, designKeys().bold, false), readBool (&text, designKeys().italic, false));

    // Dividing the point size by the em-to-height ratio makes the em equal the size; the result is
    // clamped to 0.1..10000 against extreme ratios.
    if (const auto emPerHeight = getUiFontEmPerHeight (lookAndFeel, font); std::isfinite (emPerHeight) && emPerHeight > 0.0f)
        font.setHeight (juce::jlimit (0.1f, 10000.0f, size / emPerHeight));

    // Letter spacing is in design units, and the kerning factor is relative to the font height;
    // for example spacing 2 on a 20 high font gives 0.1. The height is floored at 1 for the
    // division.
    if (const auto spacing = readNumber (&text, designKeys().letterSpacing, 0.0f); spacing != 0.0f)
        font.setExtraKerningFactor (spacing / std::max (font.getHeight(), 1.0f));

    return font;
}

void drawText (juce::Graphics& g, const ElementContext& e, const VdrLookAndFeel& lookAndFeel)
{
    const auto* text = readObject (&e.object, designKeys().text);
    if (text == nullptr)
        return;

    juce::StringArray lines;
    // An override text, when set, replaces the element's content; it is split at line breaks, one
    // drawn line per entry.
    lines.addLines (e.options.textOverride.has_value() ? *e.options.textOverride
                                                       : text->getProperty (designKeys().content).toString());
    if (lines.isEmpty())
        return;

    const auto size = readNumber (text, designKeys().fontSize, 24.0f);
    const auto font = designFont (lookAndFeel, *text, size);
    // The fill's opacity scales the text colour along with the element's and its ancestors'
    // opacity.
    const auto fillOpacity = readNumber (readObject (&e.object, designKeys().fill), designKeys().opacity, 1.0f);
    g.setColour (withScaledAlpha (readColour (text, designKeys().color, juce::Colours::white),
                                  e.opacity * e.inheritedOpacity * fillOpacity));

    const auto alignment = text->getProperty (designKeys().alignment).toString();
    const auto& r = e.geometry;

    for (int i = 0; i < lines.size(); ++i)
    {
        // A line wider than its box (a long preset name, a translation) shrinks, then elides,
        // rather than running into what stands beside the box.
        const auto line = r.getWidth() > 0.0f ? fitLine (lines[i], font, r.getWidth()) : FittedLine { lines[i], font };
        // The original line is passed with its fitted form, so the report can compare them.
        reportDrawnLine (lookAndFeel, lines[i], line, r);

        juce::GlyphArrangement glyphs;
        // Baselines step by 1.2 times the font size below the box top; with top 10 and size 24 the
        // second line sits at 10 + 24 + 28.8 = 62.8. The huge width keeps the line from being
        // curtailed here, since fitting already happened.
        glyphs.addCurtailedLineOfText (line.font, line.text, 0.0f, r.getY() + size + (float) i * 1.2f * size, 1.0e10f, false);

        const auto box = glyphs.getBoundingBox (0, -1, true);
        // The glyphs are laid out from x 0 and then shifted so their measured bounds start at the
        // aligned left edge; any alignment other than "center" or "right" aligns left.
        const auto left = alignment == "center" ? r.getX() + (r.getWidth() - box.getWidth()) / 2.0f
                        : alignment == "right"  ? r.getRight() - box.getWidth()
                                                : r.getX();
        glyphs.moveRangeOfGlyphs (0, -1, left - box.getX(), 0.0f);
        glyphs.draw (g);
    }
}
} // namespace

void VectorDesign::drawElement (juce::Graphics& g, const juce::var& element, const VdrLookAndFeel& lookAndFeel,
                                const RenderOptions& options, float inheritedOpacity) const
{
    const auto* object = element.getDynamicObject();
    // Keyboard layers are skipped in the first pass so they are drawn only once, tinted, on top.
    if (object == nullptr
        || (! options.forceVisible && ! readBool (object, designKeys().visible, true))
        || (options.skipKeyboardLayers && keyboardLayerObjects.count (object) > 0))
        return;

    const auto type = object->getProperty (designKeys().type).toString();
    const ElementContext e { *object, readGeometry (element), readNumber (object, designKeys().opacity, 1.0f),
                             inheritedOpacity, options };

    // The saved state keeps this element's rotation from leaking into its siblings, and restores
    // the colour it sets.
    juce::Graphics::ScopedSaveState state (g);

    if (type == "group")
    {
        // Overrides name one element: the children of a group never inherit them.
        auto childOptions = options;
        childOptions.textOverride.reset();
        childOptions.sliderValue.reset();

        // Children inherit the product of all their ancestors' opacities; a group's own rotation
        // is never applied, since this branch returns first.
        if (const auto* children = object->getProperty (designKeys().children).getArray())
            for (const auto& child : *children)
                drawElement (g, child, lookAndFeel, childOptions, inheritedOpacity * e.opacity);

        return;
    }

    // Rotation is in degrees about the centre of the element's geometry box.
    if (const auto rotation = readNumber (readObject (object, designKeys().geometry), designKeys().rotation, 0.0f);
        rotation != 0.0f)
        g.addTransform (juce::AffineTransform::rotation (juce::degreesToRadians (rotation), e.geometry.getCentreX(), e.geometry.getCentreY()));

    if (type == "rect")
        drawRect (g, e);
    else if (type == "ellipse")
        drawEllipse (g, e);
    else if (type == "line")
        drawLine (g, e);
    else if (type == "path")
    {
        // Paths are drawn only when the cache holds one for the element's id; an uncached path
        // draws nothing, as does any unknown type.
        if (const auto cached = pathCache.find (readElementId (element).toStdString()); cached != pathCache.end())
            drawPath (g, e, cached->second);
    }
    else if (type == "text")
        drawText (g, e, lookAndFeel);
    else if (type == "slider")
        drawSlider (g, e);
    else if (type == "knob")
        drawKnob (g, e);
}

// Draws a single element looked up by name, starting from full inherited opacity, with the
// caller's options such as a text override or slider value.
void VectorDesign::drawElementNamed (juce::Graphics& g, const juce::String& name, const VdrLookAndFeel& lookAndFeel,
                                     RenderOptions options) const
{
    const auto element = findElementByName (name);
    if (element.getDynamicObject() == nullptr)
        return;

    juce::Graphics::ScopedSaveState state (g);
    drawElement (g, element, lookAndFeel, options, 1.0f);
}

void VectorDesign::draw (juce::Graphics& g, const VdrLookAndFeel& lookAndFeel, juce::Rectangle<float> area,
                         const float* keyLevels, float lampLevel, float knobTint) const
{
    const auto* root = document.getDynamicObject();
    if (root == nullptr)
        return;

    // Without a placement the design cannot be mapped onto the area, so nothing is drawn.
    const auto placement = getDesignPlacement (*this, area);
    if (! placement.has_value())
        return;

    const auto clip = area.getSmallestIntegerContainer();
    if (! g.clipRegionIntersects (clip))
        return;

    juce::Graphics::ScopedSaveState state (g);
    // The clip uses the whole pixels covering the area, set before the transform so it stays in
    // the caller's coordinates.
    g.reduceClipRegion (clip);
    g.addTransform (*placement);

    // Pass 1: everything but the keyboard, which pass 2 draws on top with each key's tint.
    RenderOptions plain;
    plain.skipKeyboardLayers = true;

    if (const auto* elements = root->getProperty (designKeys().elements).getArray())
        for (const auto& element : *elements)
            drawElement (g, element, lookAndFeel, plain, 1.0f);

    for (const auto& layer : keyboardLayers)
    {
        RenderOptions keyOptions;
        // Notes outside 0..127 never index keyLevels; black keys brighten with a positive tint and
        // white keys darken with a negative one, so a level of 1 gives 0.52 or -0.34.
        if (keyLevels != nullptr && layer.note >= 0 && layer.note < 128)
            keyOptions.tint = keyLevels[layer.note] * (layer.isBlackKey ? 0.52f : -0.34f);

        drawElement (g, layer.element, lookAndFeel, keyOptions, layer.inheritedOpacity);
    }

    // The lamp is drawn a second time, lit, only while its level is above zero.
    if (lampLevel > 0.0f && statusLampElement.getDynamicObject() != nullptr)
    {
        RenderOptions lamp;
        lamp.lampMode = true;
        lamp.tint = lampLevel;
        drawElement (g, statusLampElement, lookAndFeel, lamp, 1.0f);
    }

    // Rack knob parts are redrawn over the first pass only for a nonzero tint, which may be
    // negative.
    if (knobTint != 0.0f)
    {
        RenderOptions knob;
        knob.tint = knobTint;
        for (const auto& part : rackKnobParts)
            drawElement (g, part, lookAndFeel, knob, 1.0f);
    }
}
} // namespace vdr
