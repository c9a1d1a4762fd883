/*
 * Builds a keyboard design as a tree of juce::var objects and serialises it to JSON. Each helper
 * in the anonymous namespace returns one DynamicObject-backed var for a geometry, fill, stroke,
 * node, element or group. makeKeyboardDesignJson nests these into groups for the case, grille,
 * buttons and keys, plus a few loose controls, under one document object. Nothing is shared
 * between calls, so each call rebuilds the whole tree.
 */
#include "support/KeyboardDesignFixture.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace vdr::bench
{
namespace
{
// Each call allocates a fresh DynamicObject that the returned var holds by reference count. If a
// key is repeated, setProperty keeps the later value.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    return juce::var (o);
}

juce::var geometry (float x, float y, float w, float h, float radius = 0.0f)
{
    return object ({ { "x", x }, { "y", y }, { "width", w }, { "height", h }, { "cornerRadius", radius } });
}

juce::var solid (const char* colour)
{
    return object ({ { "type", "solid" }, { "color", colour } });
}

juce::var linear (const char* from, const char* to, float angle)
{
    // Both gradients use the same two stops, at 2% and 68% of the run.
    juce::Array<juce::var> stops { object ({ { "position", 0.02 }, { "color", from } }),
                                   object ({ { "position", 0.68 }, { "color", to } }) };
    return object ({ { "type", "linear" }, { "angle", angle }, { "stops", stops } });
}

juce::var stroke (const char* colour, float width)
{
    return object ({ { "enabled", true }, { "color", colour }, { "width", width } });
}

juce::var node (float x, float y)
{
    return object ({ { "x", x }, { "y", y } });
}

/** A key outline with rounded front corners (curves) and straight sides. */
juce::var keyPath (const juce::String& id, const juce::String& name, float x, float y, float w, float h, const char* colour)
{
    // The corner size is 15% of the width; a white key 24 wide gets r = 3.6. The nodes run across
    // the top, down the right side to h - r, then along the bottom to x + r and back up the left
    // side. The two curved nodes carry an incoming handle at the true bottom corner, which rounds
    // the front corners while the sides stay straight.
    const auto r = w * 0.15f;
    juce::Array<juce::var> nodes { node (x, y), node (x + w, y), node (x + w, y + h - r) };
    nodes.add (object ({ { "x", x + w - r }, { "y", y + h }, { "inX", x + w }, { "inY", y + h } }));
    nodes.add (object ({ { "x", x + r }, { "y", y + h } }));
    nodes.add (object ({ { "x", x }, { "y", y + h - r }, { "inX", x }, { "inY", y + h } }));

    return object ({ { "type", "path" }, { "id", id }, { "name", name }, { "geometry", geometry (x, y, w, h) },
                     { "nodes", nodes }, { "closed", true }, { "fill", solid (colour) }, { "stroke", stroke ("#ff3a3a3a", 0.8f) },
                     { "join", "round" } });
}

juce::var element (const char* type, const juce::String& name, juce::var geometryValue, juce::var fill, juce::var strokeValue = {})
{
    return object ({ { "type", type }, { "name", name }, { "geometry", geometryValue }, { "fill", fill }, { "stroke", strokeValue } });
}

juce::var group (const juce::String& name, const juce::Array<juce::var>& children)
{
    return object ({ { "type", "group" }, { "name", name }, { "children", children } });
}
} // namespace

std::string makeKeyboardDesignJson()
{
    juce::Array<juce::var> top;

    top.add (group ("case", { element ("rect", "body", geometry (40, 164, 920, 340, 28), linear ("#ffe9e4dc", "#ffb8b1a6", 90), stroke ("#ff8a8379", 2)),
                              element ("rect", "highlight", geometry (56, 172, 888, 18, 9), linear ("#80ffffff", "#00ffffff", 90)),
                              element ("rect", "panel", geometry (60, 200, 880, 110, 12), solid ("#ff2b2e33"), stroke ("#ff15171a", 1.5f)) }));

    juce::Array<juce::var> grille;
    // The grille is 8 rows of 14 ellipses, each 7 wide on an 11-unit pitch. The columns span x =
    // 80 to 80 + 13 * 11 + 7 = 230.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 14; ++column)
            grille.add (element ("ellipse", {}, geometry (80.0f + (float) column * 11.0f, 214.0f + (float) row * 11.0f, 7, 7), solid ("#ff101113")));
    top.add (group ("grille", grille));

    juce::Array<juce::var> buttons;
    for (int i = 0; i < 20; ++i)
    {
        // There are two rows of ten buttons: i % 10 gives the column and i / 10 the row. For
        // example, i = 13 lands at x = 386, y = 264.
        const auto x = 260.0f + (float) (i % 10) * 42.0f, y = 222.0f + (float) (i / 10) * 42.0f;
        buttons.add (element ("rect", {}, geometry (x, y, 34, 22, 5), linear ("#fff0efe9", "#ffc9c6bd", 90), stroke ("#ff0d0e10", 1)));
        // The legend sits 2 units below the 22-high button, numbered from 1 to 20.
        buttons.add (object ({ { "type", "text" }, { "geometry", geometry (x, y + 24, 34, 10) },
                               { "text", object ({ { "content", "TONE " + juce::String (i + 1) }, { "fontSize", 7 }, { "alignment", "center" }, { "color", "#ffd8d4cb" } }) } }));
    }
    top.add (group ("buttons", buttons));

    top.add (object ({ { "type", "rect" }, { "id", "jv_396" }, { "geometry", geometry (700, 226, 12, 12, 6) }, { "fill", solid ("#ff3a4a32") } }));
    top.add (object ({ { "type", "ellipse" }, { "id", "jv_29" }, { "geometry", geometry (760, 222, 60, 60) }, { "fill", solid ("#ff1d1f22") }, { "stroke", stroke ("#ff5c6066", 2) } }));
    top.add (object ({ { "type", "ellipse" }, { "id", "jv_30" }, { "geometry", geometry (770, 232, 40, 40) }, { "fill", solid ("#ff34373c") } }));
    top.add (object ({ { "type", "slider" }, { "name", "volume" }, { "geometry", geometry (840, 240, 80, 20, 10) }, { "fill", solid ("#ff1b1d20") },
                       { "control", object ({ { "defaultValue", 0.6 }, { "trackColor", "#ff44484e" }, { "accentColor", "#ffef5650" }, { "indicatorColor", "#fff3f1ec" } }) } }));
    top.add (object ({ { "type", "text" }, { "name", "brand" }, { "geometry", geometry (60, 470, 300, 24) },
                       { "text", object ({ { "content", "VELNORA  MX-61" }, { "fontSize", 18 }, { "letterSpacing", 2 }, { "color", "#ff5a544c" } }) } }));

    juce::Array<juce::var> keys;
    keys.add (element ("rect", "key bed", geometry (50, 316, 900, 150), solid ("#ff17181a")));

    // Notes 48 to 108 are five octaves plus a closing C, which makes 36 white keys. At 25 each
    // they exactly fill the 900-wide key bed from x = 50 to 950.
    const float whiteWidth = 900.0f / 36.0f;
    int whiteIndex = 0;
    juce::Array<juce::var> blackKeys;

    for (int note = 48; note <= 108; ++note)
    {
        if (juce::MidiMessage::isMidiNoteBlack (note))
        {
            // whiteIndex has not yet moved past the preceding white key, so x is that key's right
            // edge minus 0.3 of a white width. With the 0.6 width, the black key is centred on the
            // boundary. The first black key, note 49, gets x = 67.5 and width 15.
            const auto x = 50.0f + (float) whiteIndex * whiteWidth - whiteWidth * 0.3f;
            blackKeys.add (keyPath ("k" + juce::String (note), juce::String::fromUTF8 ("黑键 ") + juce::String (note), x, 318, whiteWidth * 0.6f, 90, "#ff1a1a1c"));
            blackKeys.add (element ("rect", juce::String::fromUTF8 ("黑键顶面"), geometry (x + 2, 320, whiteWidth * 0.6f - 4, 80, 2), linear ("#ff3a3b3e", "#ff202124", 90)));
        }
        else
        {
            // Post-increment: this key takes the current slot, and the next black key is then
            // placed relative to its right edge.
            const auto x = 50.0f + (float) whiteIndex++ * whiteWidth;
            keys.add (keyPath ("k" + juce::String (note), juce::String::fromUTF8 ("白键 ") + juce::String (note), x + 0.5f, 318, whiteWidth - 1, 146, "#fff7f5ef"));
            keys.add (element ("rect", juce::String::fromUTF8 ("白键前端平面"), geometry (x + 1.5f, 452, whiteWidth - 3, 10, 2), solid ("#ffe3ded4")));
        }
    }

    // The black keys are collected separately and appended after every white key, so in the
    // group's children each black key follows the white keys it overlaps.
    keys.addArray (blackKeys);
    top.add (group ("keys", keys));

    // artBounds repeats the case body's rectangle, (40, 164, 920, 340).
    const auto document = object ({ { "format", "VDRUI" }, { "schemaVersion", 1 },
                                    { "designSize", object ({ { "width", 1000 }, { "height", 660 } }) },
                                    { "metadata", object ({ { "artBounds", object ({ { "x", 40 }, { "y", 164 }, { "width", 920 }, { "height", 340 } }) } }) },
                                    { "elements", top } });

    // Passing true writes the JSON on a single line.
    return juce::JSON::toString (document, true).toStdString();
}
} // namespace vdr::bench
