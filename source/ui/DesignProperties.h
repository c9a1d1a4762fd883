#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vdr
{
/** The property names of design documents, turned into identifiers once rather than per lookup
    (so hot paths never take the framework's string-pool lock). */
struct DesignKeyNames
{
    const juce::Identifier visible { "visible" }, opacity { "opacity" }, type { "type" }, geometry { "geometry" },
        rotation { "rotation" }, cornerRadius { "cornerRadius" }, fill { "fill" }, stroke { "stroke" },
        enabled { "enabled" }, width { "width" }, height { "height" }, x { "x" }, y { "y" }, join { "join" },
        cap { "cap" }, children { "children" }, elements { "elements" }, text { "text" }, content { "content" },
        fontFamily { "fontFamily" }, fontSize { "fontSize" }, bold { "bold" }, italic { "italic" },
        alignment { "alignment" }, letterSpacing { "letterSpacing" }, color { "color" }, control { "control" },
        minimum { "minimum" }, maximum { "maximum" }, defaultValue { "defaultValue" }, orientation { "orientation" },
        thumbSize { "thumbSize" }, trackThickness { "trackThickness" }, trackColor { "trackColor" },
        accentColor { "accentColor" }, indicatorColor { "indicatorColor" }, startAngle { "startAngle" },
        endAngle { "endAngle" }, indicatorWidth { "indicatorWidth" }, format { "format" },
        schemaVersion { "schemaVersion" }, designSize { "designSize" }, metadata { "metadata" },
        artBounds { "artBounds" }, angle { "angle" }, stops { "stops" }, position { "position" },
        contours { "contours" }, nodes { "nodes" }, closed { "closed" }, inX { "inX" }, inY { "inY" },
        outX { "outX" }, outY { "outY" }, id { "id" }, name { "name" };
};

/** The one shared set of names, made on first use; safe on any thread. */
const DesignKeyNames& designKeys();

/** Readers for the properties of design documents (parsed JSON). Each one returns the caller's
    default when the object is null, the key is null or empty, or the property is absent or holds
    another JSON type:
    - a number is a JSON integer (32- or 64-bit) or double, read as a float; one that no float
      holds (an infinity, NaN, a magnitude beyond the float range) counts as absent, so no
      non-finite coordinate reaches the paths, the layout or the renderer's integer conversions;
    - a boolean is only JSON true or false;
    - an object is only a JSON object (never an array);
    - a colour is a string read by readColour's rule.
    Pure functions; safe on any thread, though turning a C string into an identifier takes the
    framework's string-pool lock (the Identifier overloads avoid it on hot paths). */
float readNumber (const juce::DynamicObject* object, const juce::Identifier& key, float defaultValue);
float readNumber (const juce::DynamicObject* object, const char* key, float defaultValue);

bool readBool (const juce::DynamicObject* object, const juce::Identifier& key, bool defaultValue);
bool readBool (const juce::DynamicObject* object, const char* key, bool defaultValue);

/** The object held under the key, or null. Not owning: it lives as long as the document. */
juce::DynamicObject* readObject (const juce::DynamicObject* object, const juce::Identifier& key);
juce::DynamicObject* readObject (const juce::DynamicObject* object, const char* key);

/** A colour string: trimmed, one leading "#" removed, a text of exactly six characters gets
    "ff" in front, then read as hexadecimal ARGB skipping every character that is not a hex
    digit. So "#rrggbb" is opaque, "#aarrggbb" keeps its alpha, and the designs' "none" reads as
    ARGB 0x0000000E and the short form "#fff" as 0x00000FFF; both are transparent, which is what
    the designs rely on. An empty text gives the default. */
juce::Colour readColour (const juce::DynamicObject* object, const juce::Identifier& key, juce::Colour defaultValue);
juce::Colour readColour (const juce::DynamicObject* object, const char* key, juce::Colour defaultValue);

/** The colour text rule of readColour on its own. */
juce::Colour parseDesignColour (const juce::String& text, juce::Colour defaultValue);

/** The element's "geometry" rectangle: "x", "y" (default 0), "width", "height" (default 1);
    0, 0, 0, 0 when the element is not an object or has no "geometry" object. */
juce::Rectangle<float> readGeometry (const juce::var& element);

/** The element's "name", "id" or "type" converted to a string (empty when absent or when the
    element is not an object). */
juce::String readElementName (const juce::var& element);
juce::String readElementId (const juce::var& element);
juce::String readElementType (const juce::var& element);
} // namespace vdr
