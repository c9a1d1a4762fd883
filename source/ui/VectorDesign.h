#pragma once

#include "ui/DesignKeys.h"
#include "ui/DesignRenderer.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vdr
{
class VdrLookAndFeel;

/** One vector design document ("format" "VDRUI", "schemaVersion" 1): the parsed JSON tree kept
    as it is, its size and art bounds, the paths of its "path" elements built once and cached by
    element id, and what the keyboard, the status lamp and the rack knob need from it.

    Every element reference shares the objects of `document`. A design that fails to load is a
    valid empty design: it finds no element and hits no key. Untrusted text is refused before
    parsing when it is larger than maxDocumentBytes, nested deeper than the bounded structure
    scan allows, or malformed, so a hostile document never reaches the recursive parser.

    Drawing fits the design's art bounds into an area, draws every element but the keyboard
    layers, then the keyboard layers tinted by their keys' press levels, then the lit status lamp
    and the tinted rack knob on top. Only paths are prepared in advance; every other property is
    read from the document at each draw.

    Threading: built and loaded on one thread, then read-only; the editor loads and draws it on
    the message thread. Reading element properties by C-string key takes the framework's string-pool lock. */
class VectorDesign
{
public:
    /** An element of the keyboard draw list: a key layer, one of its decorations, or another
        element of an array that holds keys (note -1, drawn untinted). */
    struct KeyboardLayer
    {
        juce::var element;
        int note = -1;
        bool isBlackKey = false;
        float inheritedOpacity = 1.0f;  ///< product of the ancestors' opacities, not its own
    };

    /** An entry of the key hit-test list. */
    struct KeyElement
    {
        juce::var element;
        int note = -1;  ///< key number + noteOffset
    };

    static constexpr std::size_t maxDocumentBytes = 16 * 1024 * 1024;

    /** An empty design whose keys will be offset by noteOffset once a document is loaded. */
    explicit VectorDesign (int noteOffset = 0);

    /** Loads the embedded design whose file name ends with fileName (any letter case). */
    VectorDesign (const char* fileName, int noteOffset);

    /** Loads the first embedded UI resource whose file name ends with fileName, compared without
        letter case; a match without bytes fails. On failure the design is left empty. */
    juce::Result loadFromResource (const char* fileName);

    /** Loads a document from UTF-8 JSON bytes (a leading byte-order mark is skipped). On failure
        the design is left empty. */
    juce::Result loadFromJson (const void* data, std::size_t numBytes);

    /** The first top-level element whose "name" equals name exactly; void when none (children
        are not searched). */
    juce::var findElementByName (const juce::String& name) const;

    /** The geometry rectangle of the named top-level element, or fallback when there is none. */
    juce::Rectangle<float> getElementBounds (const juce::String& name, juce::Rectangle<float> fallback) const;

    /** The key under position, where area is the rectangle the whole design is drawn into and
        position is in the same coordinates. The topmost key wins: keys are tried from the last
        to the first, by their half-open geometry rectangle, then a path key by its path. A point
        that no key covers but that lies on a row of keys, between the first and the last key
        reaching that height, belongs to the key whose outline is nearest along the row, so the
        gaps between drawn keys play too. Velocity follows the height within the chosen key. */
    KeyHit hitTestKey (juce::Point<float> position, juce::Rectangle<float> area) const;

    /** Draws the whole design fitted into area: uniform scale, art centred, clipped to the area.
        keyLevels (indexed by note, 0..1 per key; may be null) tint the keyboard layers; a lamp
        level above 0 lights the status lamp; a knob tint other than 0 tints the rack knob parts. */
    void draw (juce::Graphics& g, const VdrLookAndFeel& lookAndFeel, juce::Rectangle<float> area,
               const float* keyLevels, float lampLevel, float knobTint) const;

    /** Draws the named top-level element at its design position in the context's current
        coordinates; nothing when there is no such element. */
    void drawElementNamed (juce::Graphics& g, const juce::String& name, const VdrLookAndFeel& lookAndFeel,
                           RenderOptions options) const;

    /** Draws one element (a group with its subtree) with the given inherited opacity. */
    void drawElement (juce::Graphics& g, const juce::var& element, const VdrLookAndFeel& lookAndFeel,
                      const RenderOptions& options, float inheritedOpacity) const;

    /** Fills pathCache from an elements array and all their descendants (first id wins). */
    void cachePaths (const juce::var& elements);

    /** Collects keyboard layers, key elements, the status lamp and the rack knob parts from an
        elements array and its descendants; inheritedOpacity is the product of the array's
        ancestors' opacities. */
    void collectKeyboardLayers (const juce::var& elements, float inheritedOpacity);

    juce::var document;
    float designWidth = 1000.0f, designHeight = 660.0f;
    juce::Rectangle<float> artBounds;
    std::vector<KeyboardLayer> keyboardLayers;
    std::unordered_set<const juce::DynamicObject*> keyboardLayerObjects;
    juce::var statusLampElement;
    juce::var rackKnobElement;
    std::vector<juce::var> rackKnobParts;
    std::vector<KeyElement> keyElements;
    int noteOffset = 0;
    int keyCount = 0;
    std::unordered_map<std::string, juce::Path> pathCache;

private:
    void clear();
    juce::Result adoptDocument (juce::var parsed);

    JUCE_DECLARE_NON_COPYABLE (VectorDesign)
};
} // namespace vdr
