/*
 * Loads a vector design document from JSON bytes and prepares it for drawing and key hit tests.
 * loadFromJson clears all state first. parseDesignJson then drops a byte-order mark, enforces the
 * size limit and runs the bounded structure scan before the framework parser. adoptDocument checks
 * the format and schema version, keeps the tree, reads the design size and art bounds, and fills
 * the path cache and keyboard lists. Name lookups search only the top-level elements array of the
 * kept document.
 */
#include "ui/VectorDesign.h"

#include "data/JsonPreflight.h"
#include "data/StoredWholeNumber.h"
#include "ui/DesignPaths.h"
#include "ui/DesignProperties.h"

namespace vdr
{
namespace
{
/** Parses design text after the bounded structure scan, so that hostile nesting never reaches
    the framework's recursive parser. */
juce::Result parseDesignJson (const void* data, std::size_t numBytes, juce::var& out)
{
    const auto* bytes = static_cast<const char*> (data);

    // The byte-order mark is dropped before the empty check, so a file holding only a mark counts
    // as empty.
    if (bytes != nullptr && numBytes >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }

    if (bytes == nullptr || numBytes == 0)
        return juce::Result::fail ("the design is empty");

    // The limit applies to the bytes after the mark.
    if (numBytes > VectorDesign::maxDocumentBytes)
        return juce::Result::fail ("the design is larger than " + juce::String ((juce::int64) VectorDesign::maxDocumentBytes) + " bytes");

    JsonScanOptions options;
    options.maxDepth = maxJsonScanDepth;

    // Structure the scan refuses never reaches juce::JSON::parse, and the message reports the
    // scan's offset.
    if (const auto scan = scanJsonStructure (bytes, numBytes, options); ! scan.ok())
        return juce::Result::fail ("the design's JSON structure is refused at byte " + juce::String ((juce::int64) scan.offset));

    // The (int) cast cannot overflow, because numBytes is at most maxDocumentBytes, 16 MiB.
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) numBytes), out);
    // On failure out is left void, whatever the parser may have stored in it.
    if (parsed.failed())
        out = juce::var();

    return parsed;
}
} // namespace

VectorDesign::VectorDesign (int offset) : noteOffset (offset) {}

void VectorDesign::clear()
{
    document = juce::var();
    // These are the same defaults as the header's member initialisers.
    designWidth = 1000.0f;
    designHeight = 660.0f;
    artBounds = {};
    keyboardLayers.clear();
    keyboardLayerObjects.clear();
    statusLampElement = juce::var();
    rackKnobElement = juce::var();
    rackKnobParts.clear();
    keyElements.clear();
    keyCount = 0;
    pathCache.clear();
}

juce::Result VectorDesign::loadFromJson (const void* data, std::size_t numBytes)
{
    // Clearing first is what leaves the design empty when any later step fails.
    clear();

    juce::var parsed;
    if (auto result = parseDesignJson (data, numBytes, parsed); result.failed())
        return result;

    return adoptDocument (std::move (parsed));
}

juce::Result VectorDesign::adoptDocument (juce::var parsed)
{
    // getDynamicObject is null for an array or a plain value, so only an object root passes.
    const auto* root = parsed.getDynamicObject();

    if (root == nullptr)
        return juce::Result::fail ("the design is not a JSON object");

    if (root->getProperty (designKeys().format).toString() != "VDRUI")
        return juce::Result::fail ("the design's format is not VDRUI");

    // Read as an integer conversion would read it ("1" and 1.0 load), but a number that no int
    // holds (NaN, an infinity, 1e10, 2^32 + 1) is no version 1, never a wrapped or undefined one.
    if (storedWholeNumber (root->getProperty (designKeys().schemaVersion)) != juce::int64 { 1 })
        return juce::Result::fail ("the design's schema version is not 1");

    // The tree is kept only after both checks pass, and the element lists built below share its
    // objects.
    document = std::move (parsed);

    if (const auto* size = readObject (root, designKeys().designSize))
    {
        designWidth = readNumber (size, designKeys().width, 1000.0f);
        designHeight = readNumber (size, designKeys().height, 660.0f);
    }

    if (const auto* bounds = readObject (readObject (root, designKeys().metadata), designKeys().artBounds))
        artBounds = { readNumber (bounds, designKeys().x, 0.0f), readNumber (bounds, designKeys().y, 0.0f),
                      readNumber (bounds, designKeys().width, 0.0f), readNumber (bounds, designKeys().height, 0.0f) };

    const auto& elements = root->getProperty (designKeys().elements);

    // A stored rectangle with no positive width or height is discarded. For example, top-level
    // elements at (0,0,100,50) and (200,10,50,50) give art bounds of (0,0,250,60). Elements with
    // an empty geometry are skipped.
    if (artBounds.getWidth() <= 0.0f || artBounds.getHeight() <= 0.0f)
    {
        // Without stored art bounds the art is what the top-level elements cover (hidden ones too).
        artBounds = {};
        bool first = true;

        if (const auto* items = elements.getArray())
            for (const auto& item : *items)
                if (const auto geometry = readGeometry (item); geometry.getWidth() > 0.0f && geometry.getHeight() > 0.0f)
                {
                    artBounds = first ? geometry : artBounds.getUnion (geometry);
                    first = false;
                }
    }

    // Paths are cached before the keyboard layers are collected, and collection starts the top
    // level at opacity 1.
    cachePaths (elements);
    collectKeyboardLayers (elements, 1.0f);
    return juce::Result::ok();
}

void VectorDesign::cachePaths (const juce::var& elements)
{
    const auto* items = elements.getArray();
    if (items == nullptr)
        return;

    for (const auto& item : *items)
    {
        const auto* object = item.getDynamicObject();
        if (object == nullptr)
            continue;

        if (readElementType (item) == "path")
        {
            auto id = readElementId (item).toStdString();
            // Looking the id up before emplace means no path is built for a duplicate id, and the
            // id is moved only once it is known to be absent.
            if (pathCache.find (id) == pathCache.end())
                pathCache.emplace (std::move (id), buildElementPath (item));
        }

        // Recurses into the children of every object element, path or not. For a document from
        // loadFromJson, the depth is bounded by the structure scan.
        cachePaths (object->getProperty (designKeys().children));
    }
}

juce::var VectorDesign::findElementByName (const juce::String& name) const
{
    if (const auto* root = document.getDynamicObject())
        if (const auto* items = root->getProperty (designKeys().elements).getArray())
            for (const auto& item : *items)
                if (item.getDynamicObject() != nullptr && readElementName (item) == name)
                    return item;

    return {};
}

juce::Rectangle<float> VectorDesign::getElementBounds (const juce::String& name, juce::Rectangle<float> fallback) const
{
    const auto element = findElementByName (name);
    // An element that is found always gives readGeometry's rectangle, never fallback, even when
    // that rectangle is empty.
    return element.getDynamicObject() != nullptr ? readGeometry (element) : fallback;
}
} // namespace vdr
