/*
 * Provides typed readers for parsed design JSON. Each reader resolves its key through
 * findProperty, checks the var's type and otherwise returns the caller's default. The C-string
 * overloads first convert their key through toKey. designKeys supplies the shared identifiers, and
 * the element helpers at the end build on the readers.
 */
#include "ui/DesignProperties.h"

#include <cmath>
#include <limits>

namespace vdr
{
namespace
{
const juce::var* findProperty (const juce::DynamicObject* object, const juce::Identifier& key)
{
    // A null identifier stands for an empty or null C-string key, which names no property.
    if (object == nullptr || key.isNull())
        return nullptr;

    // An absent property comes back as a void var, which none of the readers' type checks accept.
    return &object->getProperty (key);
}

juce::Identifier toKey (const char* key)
{
    // An empty or null key names no property; the framework's identifier refuses empty names.
    if (key == nullptr || key[0] == 0)
        return {};

    return juce::Identifier (key);
}
} // namespace

float readNumber (const juce::DynamicObject* object, const juce::Identifier& key, float defaultValue)
{
    if (const auto* value = findProperty (object, key))
        if (value->isInt() || value->isInt64() || value->isDouble())
            if (const auto number = static_cast<double> (*value); std::abs (number) <= (double) std::numeric_limits<float>::max())
                return (float) number;

    return defaultValue;
}

float readNumber (const juce::DynamicObject* object, const char* key, float defaultValue)
{
    return readNumber (object, toKey (key), defaultValue);
}

bool readBool (const juce::DynamicObject* object, const juce::Identifier& key, bool defaultValue)
{
    if (const auto* value = findProperty (object, key))
        if (value->isBool())
            return static_cast<bool> (*value);

    return defaultValue;
}

bool readBool (const juce::DynamicObject* object, const char* key, bool defaultValue)
{
    return readBool (object, toKey (key), defaultValue);
}

juce::DynamicObject* readObject (const juce::DynamicObject* object, const juce::Identifier& key)
{
    if (const auto* value = findProperty (object, key))
        return value->getDynamicObject();

    return nullptr;
}

juce::DynamicObject* readObject (const juce::DynamicObject* object, const char* key)
{
    return readObject (object, toKey (key));
}

juce::Colour parseDesignColour (const juce::String& text, juce::Colour defaultValue)
{
    auto hex = text.trim();

    if (hex.startsWithChar ('#'))
        hex = hex.substring (1);

    if (hex.isEmpty())
        return defaultValue;

    // For example, "#336699" becomes "ff336699", giving opaque 0xff336699; eight-digit text keeps
    // its own alpha.
    if (hex.length() == 6)
        hex = "ff" + hex;

    return juce::Colour ((juce::uint32) hex.getHexValue32());
}

juce::Colour readColour (const juce::DynamicObject* object, const juce::Identifier& key, juce::Colour defaultValue)
{
    if (const auto* value = findProperty (object, key))
        if (value->isString())
            return parseDesignColour (value->toString(), defaultValue);

    return defaultValue;
}

juce::Colour readColour (const juce::DynamicObject* object, const char* key, juce::Colour defaultValue)
{
    return readColour (object, toKey (key), defaultValue);
}

const DesignKeyNames& designKeys()
{
    // A function-local static is constructed once, and the language makes its first-use
    // initialisation thread-safe.
    static const DesignKeyNames names;
    return names;
}

juce::Rectangle<float> readGeometry (const juce::var& element)
{
    const auto* geometry = readObject (element.getDynamicObject(), designKeys().geometry);
    if (geometry == nullptr)
        return {};

    // Width and height default to 1, not 0, so a geometry object that omits them still has a
    // non-empty size.
    return { readNumber (geometry, designKeys().x, 0.0f), readNumber (geometry, designKeys().y, 0.0f),
             readNumber (geometry, designKeys().width, 1.0f), readNumber (geometry, designKeys().height, 1.0f) };
}

namespace
{
juce::String readElementText (const juce::var& element, const juce::Identifier& key)
{
    if (const auto* object = element.getDynamicObject())
        return object->getProperty (key).toString();

    return {};
}
} // namespace

juce::String readElementName (const juce::var& element)
{
    return readElementText (element, designKeys().name);
}

juce::String readElementId (const juce::var& element)
{
    return readElementText (element, designKeys().id);
}

juce::String readElementType (const juce::var& element)
{
    return readElementText (element, designKeys().type);
}
} // namespace vdr
