/*
 * Recognises a vector design's keyboard key layers by name prefix and trailing note number,
 * records them while walking the element tree, and maps a pointer position back to a note and
 * velocity. collectKeyboardLayers recurses through children and multiplies opacity down the tree.
 * It tags each key, and the decoration layers that follow it in the same array, with the key's
 * note, and it keeps a few elements picked by id. hitTestKey undoes the draw fit to get a
 * design-space point and tests keys from the last collected to the first. For a point in a gap
 * between keys, it picks the key whose outline is nearest along the same row.
 */
#include "ui/DesignKeys.h"

#include "ui/DesignProperties.h"
#include "ui/VectorDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vdr
{
namespace
{
// This is also the second entry of keyLayerPrefix, so every name isBlackKeyLayerName accepts is
// one parseKeyLayerNote can read.
const juce::String blackKeyPrefix (juce::CharPointer_UTF8 ("\xe9\xbb\x91\xe9\x94\xae "));  // "黑键 "

const juce::String& keyLayerPrefix (int index)
{
    // Each prefix ends in a space, which parseKeyLayerNote relies on because it reads the note
    // digits after the last space.
    static const juce::String prefixes[] = {
        juce::CharPointer_UTF8 ("\xe7\x99\xbd\xe9\x94\xae "),                                          // "白键 "
        blackKeyPrefix,
        juce::CharPointer_UTF8 ("\xe8\xb1\xa1\xe7\x89\x99\xe7\x99\xbd\xe9\x94\xae "),                  // "象牙白键 "
        juce::CharPointer_UTF8 ("\xe7\xb2\x89\xe8\x89\xb2\xe5\x8d\x87\xe9\x99\x8d\xe9\x9f\xb3\xe9\x94\xae "),  // "粉色升降音键 "
    };
    return prefixes[index];
}

constexpr int numKeyLayerPrefixes = 4;

// An array with no key among its direct items adds none of them to keyboardLayers, though their
// children are still searched.
bool hasKeyLayer (const juce::Array<juce::var>& items)
{
    for (const auto& item : items)
        if (item.getDynamicObject() != nullptr && parseKeyLayerNote (readElementName (item)) >= 0)
            return true;

    return false;
}

bool containsHalfOpen (juce::Rectangle<float> r, juce::Point<float> p) noexcept
{
    // Half-open, so a point on the shared edge of two adjacent rectangles falls in only one of
    // them.
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

/** 1 at the key's top edge to 127 at its front edge, halves to even. */
int velocityAt (float designY, juce::Rectangle<float> key) noexcept
{
    // At the top edge raw is 1 and at the bottom 127; halfway it is 63.5, which rounds to 64. A
    // height under 1 counts as 1, so the division never uses 0.
    const auto raw = 1.0f + 126.0f * (designY - key.getY()) / std::max (key.getHeight(), 1.0f);
    if (! std::isfinite (raw))
        return 1;

    return (int) std::nearbyint (juce::jlimit (1.0f, 127.0f, raw));
}

/** Where the outline of a path crosses the row through p, as the smallest distance along the row
    from p; nothing when the outline does not reach the row. */
std::optional<float> distanceAlongRow (const juce::Path& path, juce::Point<float> p)
{
    std::optional<float> nearest;
    for (juce::PathFlatteningIterator segment (path); segment.next();)
    {
        const auto y1 = segment.y1, y2 = segment.y2;
        // Half-open in y, so a row through a shared vertex counts the meeting segments once;
        // horizontal segments never pass, so y2 - y1 below is never 0.
        if (! ((y1 <= p.y && p.y < y2) || (y2 <= p.y && p.y < y1)))
            continue;

        // The crossing point on the segment: a segment from (0, 0) to (10, 10) crossed at y 4
        // gives x 4.
        const auto x = segment.x1 + (segment.x2 - segment.x1) * (p.y - y1) / (y2 - y1);
        const auto distance = std::abs (x - p.x);
        if (! nearest || distance < *nearest)
            nearest = distance;
    }
    return nearest;
}
} // namespace

int parseKeyLayerNote (const juce::String& name)
{
    bool isKeyLayer = false;
    for (int i = 0; i < numKeyLayerPrefixes && ! isKeyLayer; ++i)
        isKeyLayer = name.startsWith (keyLayerPrefix (i));

    if (! isKeyLayer)
        return -1;

    // The text after the last space, which for the prefix plus "60" is "60".
    const auto digits = name.fromLastOccurrenceOf (" ", false, false);
    if (digits.isEmpty())
        return -1;

    // Accumulate with an early exit, so that a long digit string can never overflow.
    int value = 0;
    for (auto p = digits.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Any non-digit rejects the name, whether a sign, a decimal point or another word.
        if (c < '0' || c > '9')
            return -1;

        value = value * 10 + (int) (c - '0');
        // Notes 0..127 pass and 128 or more fail; leading zeros are accepted, so "060" gives 60.
        if (value >= 128)
            return -1;
    }

    return value;
}

bool isBlackKeyLayerName (const juce::String& name)
{
    return name.startsWith (blackKeyPrefix);
}

bool isKeyDecorationLayerName (const juce::String& name)
{
    static const juce::String prefixes[] = {
        juce::CharPointer_UTF8 ("\xe7\x99\xbd\xe9\x94\xae\xe5\x89\x8d\xe7\xab\xaf"),                          // "白键前端"
        juce::CharPointer_UTF8 ("\xe7\xb2\x89\xe9\x94\xae"),                                                  // "粉键"
        juce::CharPointer_UTF8 ("\xe5\x86\x85\xe8\x8a\xaf"),                                                  // "内芯"
        juce::CharPointer_UTF8 ("\xe5\x8d\x8a\xe9\x80\x8f\xe6\x98\x8e\xe5\xa1\x91\xe6\x96\x99\xe8\xa1\xa8\xe5\xb1\x82"),  // "半透明塑料表层"
        juce::CharPointer_UTF8 ("\xe9\x80\x8f\xe6\x98\x8e\xe5\xa3\xb3"),                                      // "透明壳"
    };
    static const juce::String blackKeyTop (juce::CharPointer_UTF8 ("\xe9\xbb\x91\xe9\x94\xae\xe9\xa1\xb6\xe9\x9d\xa2"));  // "黑键顶面"

    // This name must match whole, while the entries above match as prefixes.
    if (name == blackKeyTop)
        return true;

    for (const auto& prefix : prefixes)
        if (name.startsWith (prefix))
            return true;

    return false;
}

void VectorDesign::collectKeyboardLayers (const juce::var& elements, float inheritedOpacity)
{
    const auto* items = elements.getArray();
    if (items == nullptr)
        return;

    // Decorations attach to the key before them within this array only.
    const auto holdsKeys = hasKeyLayer (*items);
    // currentNote carries from item to item: a decoration takes the last key's note, and any other
    // non-key item resets it to -1.
    int currentNote = -1;
    bool currentIsBlack = false;

    for (const auto& item : *items)
    {
        auto* object = item.getDynamicObject();
        // A hidden item is skipped with its children and does not reset currentNote.
        if (object == nullptr || ! readBool (object, designKeys().visible, true))
            continue;

        const auto name = readElementName (item);

        if (const auto key = parseKeyLayerNote (name); key >= 0)
        {
            // noteOffset can push the stored note outside 0..127; hitTestKey gives such keys no
            // hit.
            currentNote = key + noteOffset;
            currentIsBlack = isBlackKeyLayerName (name);
            ++keyCount;
            keyElements.push_back ({ item, currentNote });
        }
        else if (! isKeyDecorationLayerName (name))
        {
            currentNote = -1;
        }

        if (holdsKeys)
        {
            // Keys and decorations are kept in array order, with their note and the opacity
            // inherited from their parents.
            keyboardLayers.push_back ({ item, currentNote, currentIsBlack, inheritedOpacity });
            keyboardLayerObjects.insert (object);
        }

        // Checked for every visible item at any depth, whether or not it is a key.
        const auto id = readElementId (item);
        if (id == "jv_396")
            statusLampElement = item;

        if (id == "jv_29")
            rackKnobElement = item;

        if (id == "jv_29" || id == "jv_30" || id == "jv_31")
            rackKnobParts.push_back (item);

        // Opacity multiplies down the tree: a group at 0.5 inside one at 0.5 passes 0.25 to its
        // children, whose array starts its own decoration context.
        collectKeyboardLayers (object->getProperty (designKeys().children),
                               inheritedOpacity * readNumber (object, designKeys().opacity, 1.0f));
    }
}

KeyHit VectorDesign::hitTestKey (juce::Point<float> position, juce::Rectangle<float> area) const
{
    // Empty art or an empty area would make the scale below meaningless; a point outside the area,
    // or no keys, gives no hit.
    if (artBounds.getWidth() <= 0.0f || artBounds.getHeight() <= 0.0f
        || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f
        || ! containsHalfOpen (area, position) || keyElements.empty())
        return {};

    // The inverse of the fit that draw() uses: uniform scale, art centre on the area centre.
    const auto scale = std::min (area.getWidth() / artBounds.getWidth(), area.getHeight() / artBounds.getHeight());
    // For example, art 200 × 100 in a 400 × 400 area gives scale 2, so a point 10 pixels right of
    // the area's centre maps 5 units right of the art's centre.
    const juce::Point<float> designPoint (artBounds.getCentreX() + (position.x - area.getCentreX()) / scale,
                                          artBounds.getCentreY() + (position.y - area.getCentreY()) / scale);

    // Velocity is measured against the chosen key's own bounds, including when the key was found
    // by the gap search.
    const auto keyHit = [] (const KeyElement& key, juce::Rectangle<float> bounds, float y) -> KeyHit
    {
        // A key whose offset note falls outside MIDI's range is drawn but plays nothing.
        if (key.note < 0 || key.note > 127)
            return {};

        return { key.note, velocityAt (y, bounds) };
    };

    // Path outlines are looked up by element id; a path key without a cached path can never be
    // hit.
    const auto cachedPathOf = [this] (const KeyElement& key) -> const juce::Path*
    {
        const auto cached = pathCache.find (readElementId (key.element).toStdString());
        return cached != pathCache.end() ? &cached->second : nullptr;
    };

    // The walk runs from the last collected key back, so where bounds overlap the later key wins.
    for (auto entry = keyElements.rbegin(); entry != keyElements.rend(); ++entry)
    {
        const auto bounds = readGeometry (entry->element);
        if (! containsHalfOpen (bounds, designPoint))
            continue;

        if (readElementType (entry->element) == "path")
        {
            const auto* path = cachedPathOf (*entry);
            // A point inside a path key's bounds but outside its outline moves on to earlier keys.
            if (path == nullptr || ! path->contains (designPoint, 1.0f))
                continue;
        }

        return keyHit (*entry, bounds, designPoint.y);
    }

    // The drawn keys leave thin gaps between them (and round their corners): a press there belongs
    // to the key whose outline is nearest along the row, as long as the row has keys on both
    // sides of it, so that the keyboard's face has no dead points.
    const KeyElement* nearestKey = nullptr;
    juce::Rectangle<float> nearestBounds;
    auto nearestDistance = std::numeric_limits<float>::max();
    auto rowStart = std::numeric_limits<float>::max(), rowEnd = std::numeric_limits<float>::lowest();

    for (auto entry = keyElements.rbegin(); entry != keyElements.rend(); ++entry)
    {
        const auto bounds = readGeometry (entry->element);
        // Only keys whose vertical span covers the point's row take part.
        if (! (designPoint.y >= bounds.getY() && designPoint.y < bounds.getBottom()))
            continue;

        std::optional<float> distance;
        if (readElementType (entry->element) == "path")
        {
            if (const auto* path = cachedPathOf (*entry))
                distance = distanceAlongRow (*path, designPoint);
        }
        else
        {
            // For a rectangle this is 0 inside its x span and otherwise the gap to the nearer
            // side: a point 3 units left of a key gives 3.
            distance = std::max ({ bounds.getX() - designPoint.x, designPoint.x - bounds.getRight(), 0.0f });
        }

        if (! distance)
            continue;

        // The row's extent comes only from keys that gave a distance, so a point beyond the
        // outermost key on either side gets no hit.
        rowStart = std::min (rowStart, bounds.getX());
        rowEnd = std::max (rowEnd, bounds.getRight());

        // Strict less-than keeps the first key found on a tie, which is the later-collected one
        // because the walk runs backwards.
        if (*distance < nearestDistance)
        {
            nearestDistance = *distance;
            nearestKey = &*entry;
            nearestBounds = bounds;
        }
    }

    if (nearestKey == nullptr || designPoint.x < rowStart || designPoint.x >= rowEnd)
        return {};

    return keyHit (*nearestKey, nearestBounds, designPoint.y);
}
} // namespace vdr
