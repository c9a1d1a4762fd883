/*
 * Tests how a loaded design finds its keyboard, using small inline JSON designs. parseKeyLayerNote
 * and isBlackKeyLayerName read a note and key colour from a layer name. loadDesign collects key
 * layers with the decorations that follow each key, adds a note offset, multiplies group
 * opacities, and picks out the status lamp and the rack knob by ID. hitTestKey maps a screen point
 * inside a drawing area to the topmost key there and to a velocity taken from how far down that
 * key the point lies.
 */
#include <gtest/gtest.h>

#include "DesignFixtures.h"
#include "EditorTestHelpers.h"
#include "editor/DesignProperties.h"

#include <iterator>
#include <string>

using vdr::test::designJson;
using vdr::test::loadDesign;

namespace
{
using vdr::test::utf8;

/** Three white keys and a black key over a key bed, in design units; art bounds 200 x 130.
    The white key 60 is a path with its bottom-left corner cut off; key 64 reaches beyond the
    art bounds so that the edges of the drawing area can be probed on a key. */
const std::string keyboardJson = designJson (R"([
    {"type":"rect","name":"背景","geometry":{"x":0,"y":0,"width":200,"height":130}},
    {"type":"group","name":"琴键","children":[
        {"type":"rect","name":"键床","geometry":{"x":0,"y":0,"width":200,"height":130}},
        {"type":"path","id":"w60","name":"白键 60","geometry":{"x":0,"y":0,"width":40,"height":126},
         "nodes":[{"x":0,"y":0},{"x":40,"y":0},{"x":40,"y":126},{"x":10,"y":126},{"x":0,"y":116}],"closed":true},
        {"type":"rect","name":"白键前端平面","geometry":{"x":0,"y":120,"width":40,"height":6}},
        {"type":"rect","name":"白键 62","geometry":{"x":40,"y":0,"width":40,"height":126}},
        {"type":"rect","name":"白键 64","geometry":{"x":160,"y":-100,"width":60,"height":300}},
        {"type":"rect","name":"黑键 61","geometry":{"x":30,"y":0,"width":20,"height":80}},
        {"type":"rect","name":"黑键顶面","geometry":{"x":32,"y":0,"width":16,"height":74}}]}])",
    R"("metadata":{"artBounds":{"x":0,"y":0,"width":200,"height":130}})");

/** The drawing area used below: scale 2, art centred vertically, so design (x, y) is drawn at
    (10 + 2x, 90 + 2y). */
const juce::Rectangle<float> area (10.0f, 20.0f, 400.0f, 400.0f);

// Art 200 x 130 at scale 2 fills 400 x 260. The left edge is the area's x, 10. The spare height
// (400 - 260) / 2 = 70 is added to the area's y of 20, giving 90.
juce::Point<float> onScreen (float designX, float designY)
{
    return { 10.0f + 2.0f * designX, 90.0f + 2.0f * designY };
}
} // namespace

TEST (DesignKeys, ReadsKeyNumbersFromKeyLayerNames)
{
    struct Row { const char* name; int note; bool black; };
    // Notes run from 0 to 127. Leading zeros are accepted, even very many. A value above 127, a
    // sign, a letter, nothing after the space, or a number too long for any integer gives -1. "白键
    // 1 2" reads 2 from its last part, and a name with no space before the number gives -1.
    const Row rows[] = {
        { "白键 60", 60, false },
        { "白键 007", 7, false },
        { "白键 0", 0, false },
        { "白键 127", 127, false },
        { "黑键 49", 49, true },
        { "象牙白键 21", 21, false },
        { "粉色升降音键 61", 61, false },
        { "白键 128", -1, false },
        { "白键 6a", -1, false },
        { "白键 ", -1, false },
        { "白键 -5", -1, false },
        { "白键 99999999999999999999999999", -1, false },
        { "白键 000000000000000000000000042", 42, false },
        { "白键 1 2", 2, false },
        { "白键60", -1, false },
        { "白键前端平面", -1, false },
        { "黑键顶面", -1, false },
        { "white 60", -1, false },
        { "", -1, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (vdr::parseKeyLayerNote (utf8 (row.name)), row.note);
        // The colour is checked only for names that give a note.
        if (row.note >= 0)
            EXPECT_EQ (vdr::isBlackKeyLayerName (utf8 (row.name)), row.black);
    }
}

TEST (DesignKeys, AttachesDecorationsToTheKeyBeforeThemInTheSameArray)
{
    // The second argument is a note offset of -12, applied to every key read from the design.
    const auto design = loadDesign (designJson (R"([
        {"type":"group","opacity":0.5,"children":[
            {"type":"rect","name":"键床"},
            {"type":"rect","name":"白键 48"},
            {"type":"rect","name":"白键前端平面"},
            {"type":"rect","name":"黑键 49"},
            {"type":"rect","name":"黑键顶面"},
            {"type":"rect","name":"黑键 51","visible":false,"children":[{"type":"rect","name":"白键 90"}]},
            {"type":"rect","name":"黑键顶面"},
            {"type":"text","name":"legend"},
            {"type":"rect","name":"内芯前端斜面"},
            {"type":"group","opacity":0.8,"children":[
                {"type":"rect","name":"透明壳上表面"},
                {"type":"rect","name":"粉色升降音键 66"},
                {"type":"rect","name":"粉键粉色内芯 66"}]}]},
        {"type":"group","children":[{"type":"rect","name":"白键前端平面"}]}])"), -12);

    struct Expected { const char* name; int note; bool black; float inherited; };
    // Keys are shifted by -12 (48 to 36, 49 to 37, 66 to 54), and each later layer takes the note
    // and colour of the key before it. The text layer and the one after it carry no note but keep
    // the black flag. The hidden key 51 and its child 90 are left out, and the inner group's
    // opacity 0.8 times the outer 0.5 gives 0.4.
    const Expected expected[] = {
        { "键床", -1, false, 0.5f },
        { "白键 48", 36, false, 0.5f },
        { "白键前端平面", 36, false, 0.5f },
        { "黑键 49", 37, true, 0.5f },
        { "黑键顶面", 37, true, 0.5f },
        { "黑键顶面", 37, true, 0.5f },   // the hidden key 51 in between changes nothing
        { "legend", -1, true, 0.5f },
        { "内芯前端斜面", -1, true, 0.5f },
        { "", -1, true, 0.5f },           // the inner group itself
        { "透明壳上表面", -1, false, 0.4f },  // attachment starts afresh in the inner array
        { "粉色升降音键 66", 54, false, 0.4f },
        { "粉键粉色内芯 66", 54, false, 0.4f },
    };

    // 12 layers, counting the inner group itself; the second top-level group adds none.
    ASSERT_EQ (design->keyboardLayers.size(), std::size (expected));
    for (std::size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        const auto& layer = design->keyboardLayers[i];
        EXPECT_EQ (vdr::readElementName (layer.element), utf8 (expected[i].name));
        EXPECT_EQ (layer.note, expected[i].note);
        EXPECT_EQ (layer.isBlackKey, expected[i].black);
        EXPECT_FLOAT_EQ (layer.inheritedOpacity, expected[i].inherited);
        // Each layer's object is listed in keyboardLayerObjects exactly once.
        EXPECT_EQ (design->keyboardLayerObjects.count (layer.element.getDynamicObject()), 1u);
    }

    // Only the three visible keys, 48, 49 and 66, are counted and listed.
    EXPECT_EQ (design->keyCount, 3);
    ASSERT_EQ (design->keyElements.size(), 3u);
    EXPECT_EQ (design->keyElements[0].note, 36);
    EXPECT_EQ (design->keyElements[1].note, 37);
    EXPECT_EQ (design->keyElements[2].note, 54);
}

TEST (DesignKeys, FindsTheStatusLampAndTheRackKnobPartsById)
{
    const auto design = loadDesign (designJson (R"([
        {"type":"rect","id":"jv_396","name":"first lamp"},
        {"type":"group","children":[
            {"type":"ellipse","id":"jv_29","name":"ring"},
            {"type":"group","children":[{"type":"ellipse","id":"jv_30"},{"type":"path","id":"jv_31"}]},
            {"type":"rect","id":"jv_396","name":"second lamp"},
            {"type":"rect","id":"jv_396","name":"hidden lamp","visible":false}]}])"));

    // Three elements share jv_396: the later visible one wins and the hidden one is ignored.
    EXPECT_EQ (vdr::readElementName (design->statusLampElement), "second lamp");
    EXPECT_EQ (vdr::readElementName (design->rackKnobElement), "ring");
    // The knob has three parts, with jv_31 last.
    ASSERT_EQ (design->rackKnobParts.size(), 3u);
    EXPECT_EQ (vdr::readElementId (design->rackKnobParts[2]), "jv_31");
    EXPECT_TRUE (design->keyboardLayers.empty());
    EXPECT_EQ (design->keyCount, 0);
}

TEST (DesignKeys, HitTestFindsTheTopmostKeyAndItsVelocity)
{
    const auto design = loadDesign (keyboardJson);
    // Four keys: 60, 62, 64 and the black key 61.
    ASSERT_EQ (design->keyCount, 4);

    struct Row { const char* name; juce::Point<float> position; int note, velocity; };
    // The velocity is 1 + 126 * (y - key top) / key height, rounded half to even. The black key 61
    // at y 40 of height 80 gives 64, and key 62 at y 10 of 126 gives 11. Key 64 runs from -100
    // with height 300, so screen (400, 20), design (195, -35), gives 1 + 126 * 65 / 300 = 28.3, so
    // 28.
    const Row rows[] = {
        { "black key over both white keys", onScreen (35.0f, 40.0f), 61, 64 },
        { "white key below the black key", onScreen (35.0f, 100.0f), 60, 101 },
        { "rectangle type hit by its rectangle", onScreen (60.0f, 10.0f), 62, 11 },
        { "top edge of a key", onScreen (60.0f, 0.0f), 62, 1 },
        { "63.5 rounds half to even", onScreen (20.0f, 62.5f), 60, 64 },
        { "64.5 rounds half to even", onScreen (20.0f, 63.5f), 60, 64 },
        { "just above the front edge", onScreen (20.0f, 125.9f), 60, 127 },
        { "bottom edge of the key is outside it", onScreen (60.0f, 126.0f), -1, 0 },
        { "inside the rectangle, outside the path", onScreen (1.0f, 125.0f), -1, 0 },
        { "key bed between keys", onScreen (120.0f, 50.0f), -1, 0 },
        { "area margin outside the art", onScreen (20.0f, -20.0f), -1, 0 },
        { "top edge of the area", { 400.0f, 20.0f }, 64, 28 },
        { "left of the right area edge", { 409.99f, 100.0f }, 64, 45 },
        { "right edge of the area", { 410.0f, 100.0f }, -1, 0 },
        { "outside the area", { 500.0f, 100.0f }, -1, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A key's bottom edge and the area's right edge (x 410, design x 200) are outside, though
        // key 64 reaches 220. Art bounds do not clip, since key 64 is hit in the margin above the
        // art. Decorations are never hit, as at the cut corner, where only the front-face
        // rectangle lies.
        const auto hit = design->hitTestKey (row.position, area);
        EXPECT_EQ (hit.note, row.note);
        EXPECT_EQ (hit.velocity, row.velocity);
    }
}

TEST (DesignKeys, HitTestAddsTheNoteOffsetAndNeedsAnAreaAndArtBounds)
{
    const auto offset = loadDesign (keyboardJson, -12);
    // With the offset, white key 60 plays 48.
    EXPECT_EQ (offset->hitTestKey (onScreen (20.0f, 50.0f), area).note, 48);
    // A zero-width area yields no key.
    EXPECT_EQ (offset->hitTestKey (onScreen (20.0f, 50.0f), area.withWidth (0.0f)).note, -1);

    // Keys pushed out of the MIDI range by the offset are drawn but play nothing.
    const auto shifted = loadDesign (keyboardJson, 67);
    // 61 + 67 = 128 is outside the MIDI range, so there is no note, and the white keys under the
    // black key are not hit instead.
    EXPECT_EQ (shifted->hitTestKey (onScreen (35.0f, 40.0f), area).note, -1);
    // 60 + 67 = 127 is still in range and plays.
    EXPECT_EQ (shifted->hitTestKey (onScreen (20.0f, 100.0f), area).note, 127);

    const auto noArt = loadDesign (designJson (R"([{"type":"group","children":[
        {"type":"rect","name":"白键 60","geometry":{"x":0,"y":0,"width":40,"height":126}}]}])"));
    ASSERT_EQ (noArt->keyCount, 1);
    // Without artBounds metadata the bounds are empty and nothing can be hit.
    EXPECT_TRUE (noArt->artBounds.isEmpty());
    EXPECT_EQ (noArt->hitTestKey ({ 5.0f, 5.0f }, area).note, -1);
}
