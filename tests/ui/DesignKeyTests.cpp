/*
 * Checks how a loaded design turns layer names and ids into keys, key decorations, a status lamp
 * and rack-knob parts, and how a point in the drawing area becomes a note and a velocity. Key
 * numbers are read from the digits after the name's space, the design's note offset is added, and
 * elements that follow a key in the same children array share its note. Hit tests go through a
 * drawing area that fits the art bounds, so every expected value below is traced from design units
 * through onScreen. The last test sweeps the embedded keyboard designs pixel by pixel to prove
 * that no point between keys is dead.
 */
#include <gtest/gtest.h>

#include "DesignFixtures.h"
#include "EditorTestHelpers.h"
#include "ui/DesignPlacement.h"
#include "ui/DesignProperties.h"
#include "ui/KeyboardModels.h"

#include <algorithm>
#include <iterator>
#include <map>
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

// Scale is 2 because the 200-wide art fits the 400-wide area; the y offset 90 is the area top 20
// plus half of the spare height 400 - 260.
juce::Point<float> onScreen (float designX, float designY)
{
    return { 10.0f + 2.0f * designX, 90.0f + 2.0f * designY };
}
} // namespace

// Per the rows: digits after the last space count ("白键 1 2" gives 2), any number of leading zeros
// is accepted, and values past 127, signs, letters, no digits or no space give -1; the 29-digit
// number gives -1 rather than overflowing.
TEST (DesignKeys, ReadsKeyNumbersFromKeyLayerNames)
{
    struct Row { const char* name; int note; bool black; };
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
        // The black flag is only asserted for names that give a note.
        if (row.note >= 0)
            EXPECT_EQ (vdr::isBlackKeyLayerName (utf8 (row.name)), row.black);
    }
}

// With note offset -12, key 48 becomes 36, 49 becomes 37 and 66 becomes 54; elements after a key
// in the same children array take that key's note.
TEST (DesignKeys, AttachesDecorationsToTheKeyBeforeThemInTheSameArray)
{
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

    // inherited is the product of the enclosing groups' opacities, so 0.5 x 0.8 = 0.4 inside the
    // inner group.
    struct Expected { const char* name; int note; bool black; float inherited; };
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

    // Twelve rows only: the hidden key 51 with its child and the later top-level group add no
    // layer, so the count also proves they are skipped.
    ASSERT_EQ (design->keyboardLayers.size(), std::size (expected));
    for (std::size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        const auto& layer = design->keyboardLayers[i];
        EXPECT_EQ (vdr::readElementName (layer.element), utf8 (expected[i].name));
        EXPECT_EQ (layer.note, expected[i].note);
        EXPECT_EQ (layer.isBlackKey, expected[i].black);
        EXPECT_FLOAT_EQ (layer.inheritedOpacity, expected[i].inherited);
        // Every layer's dynamic object must be registered exactly once in keyboardLayerObjects.
        EXPECT_EQ (design->keyboardLayerObjects.count (layer.element.getDynamicObject()), 1u);
    }

    // Only named keys count: decorations share a note but are not key elements, and keyElements
    // keep document order.
    EXPECT_EQ (design->keyCount, 3);
    ASSERT_EQ (design->keyElements.size(), 3u);
    EXPECT_EQ (design->keyElements[0].note, 36);
    EXPECT_EQ (design->keyElements[1].note, 37);
    EXPECT_EQ (design->keyElements[2].note, 54);
}

// Lamp and knob are found by id, not by name; a design with no key names has no keyboard layers
// and a key count of 0.
TEST (DesignKeys, FindsTheStatusLampAndTheRackKnobPartsById)
{
    const auto design = loadDesign (designJson (R"([
        {"type":"rect","id":"jv_396","name":"first lamp"},
        {"type":"group","children":[
            {"type":"ellipse","id":"jv_29","name":"ring"},
            {"type":"group","children":[{"type":"ellipse","id":"jv_30"},{"type":"path","id":"jv_31"}]},
            {"type":"rect","id":"jv_396","name":"second lamp"},
            {"type":"rect","id":"jv_396","name":"hidden lamp","visible":false}]}])"));

    // The later visible jv_396 wins over the first one, and the hidden one is ignored.
    EXPECT_EQ (vdr::readElementName (design->statusLampElement), "second lamp");
    EXPECT_EQ (vdr::readElementName (design->rackKnobElement), "ring");
    // The knob has three parts, the last being the path nested after the ring.
    ASSERT_EQ (design->rackKnobParts.size(), 3u);
    EXPECT_EQ (vdr::readElementId (design->rackKnobParts[2]), "jv_31");
    EXPECT_TRUE (design->keyboardLayers.empty());
    EXPECT_EQ (design->keyCount, 0);
}

// Velocity is 1 + 126 x (y - key top) / key height, rounded half to even: on the 80-high black
// key, y 40 gives 1 + 63 = 64, and y 62.5 on the 126-high key 60 gives 63.5, which rounds to 64.
TEST (DesignKeys, HitTestFindsTheTopmostKeyAndItsVelocity)
{
    const auto design = loadDesign (keyboardJson);
    ASSERT_EQ (design->keyCount, 4);

    struct Row { const char* name; juce::Point<float> position; int note, velocity; };
    const Row rows[] = {
        { "black key over both white keys", onScreen (35.0f, 40.0f), 61, 64 },
        { "white key below the black key", onScreen (35.0f, 100.0f), 60, 101 },
        { "rectangle type hit by its rectangle", onScreen (60.0f, 10.0f), 62, 11 },
        { "top edge of a key", onScreen (60.0f, 0.0f), 62, 1 },
        { "63.5 rounds half to even", onScreen (20.0f, 62.5f), 60, 64 },
        { "64.5 rounds half to even", onScreen (20.0f, 63.5f), 60, 64 },
        { "just above the front edge", onScreen (20.0f, 125.9f), 60, 127 },
        { "bottom edge of the key is outside it", onScreen (60.0f, 126.0f), -1, 0 },
        { "cut-off corner of a path key belongs to it", onScreen (1.0f, 125.0f), 60, 126 },
        { "gap nearer the left key", onScreen (110.0f, 50.0f), 62, 51 },
        { "gap nearer the right key", onScreen (130.0f, 50.0f), 64, 64 },
        { "beside the only key reaching the row", onScreen (60.0f, 150.0f), -1, 0 },
        { "area margin outside the art", onScreen (20.0f, -20.0f), -1, 0 },
        { "top edge of the area", { 400.0f, 20.0f }, 64, 28 },
        { "left of the right area edge", { 409.99f, 100.0f }, 64, 45 },
        { "right edge of the area", { 410.0f, 100.0f }, -1, 0 },
        { "outside the area", { 500.0f, 100.0f }, -1, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A point in a gap on a row goes to the nearer key edge: at y 50, x 110 is 30 from key
        // 62's right edge (80) and 50 from key 64's left edge (160), so 62 plays with its own
        // velocity 1 + 126 x 50 / 126 = 51. Key 64 starts at y -100 and is 300 high, so the area's
        // top edge, design (195, -35), gives 1 + 126 x 65 / 300 = 28.3, which rounds to 28; x 410,
        // the area's right edge, is outside.
        const auto hit = design->hitTestKey (row.position, area);
        EXPECT_EQ (hit.note, row.note);
        EXPECT_EQ (hit.velocity, row.velocity);
    }
}

// The offset is added after the hit, and a key pushed past 127 still covers what lies beneath it:
// black key 61 + 67 = 128 gives -1, not the white key under it, while key 60 + 67 = 127 still
// plays.
TEST (DesignKeys, HitTestAddsTheNoteOffsetAndNeedsAnAreaAndArtBounds)
{
    const auto offset = loadDesign (keyboardJson, -12);
    EXPECT_EQ (offset->hitTestKey (onScreen (20.0f, 50.0f), area).note, 48);
    // An area without width gives no note.
    EXPECT_EQ (offset->hitTestKey (onScreen (20.0f, 50.0f), area.withWidth (0.0f)).note, -1);

    // Keys pushed out of the MIDI range by the offset are drawn but play nothing.
    const auto shifted = loadDesign (keyboardJson, 67);
    EXPECT_EQ (shifted->hitTestKey (onScreen (35.0f, 40.0f), area).note, -1);
    EXPECT_EQ (shifted->hitTestKey (onScreen (20.0f, 100.0f), area).note, 127);

    // Without stored art bounds the hit test gives -1 even though the key exists.
    const auto noArt = loadDesign (designJson (R"([{"type":"group","children":[
        {"type":"rect","name":"白键 60","geometry":{"x":0,"y":0,"width":40,"height":126}}]}])"));
    ASSERT_EQ (noArt->keyCount, 1);
    EXPECT_TRUE (noArt->artBounds.isEmpty());
    EXPECT_EQ (noArt->hitTestKey ({ 5.0f, 5.0f }, area).note, -1);
}

// A press anywhere on a keyboard's face plays a key, at the window's default and double size:
// along every pixel row, from the first to the last key reaching that height, each pixel gives a
// note, and the next pixel gives the same key or its neighbour on that row.
TEST (DesignKeys, EveryPointBetweenTheFirstAndLastKeyOfARowPlaysAKey)
{
    // For each embedded model the key rectangles are read from their geometry and sorted left to
    // right, so a key's rank on a row says which keys are its neighbours.
    for (const auto model : { vdr::KeyboardModel::modelX, vdr::KeyboardModel::modelX2, vdr::KeyboardModel::modelB })
    {
        const auto& info = vdr::getKeyboardModelInfo (model);
        SCOPED_TRACE (info.name);
        const vdr::VectorDesign design (info.designResource, info.noteOffset);
        ASSERT_GT (design.keyCount, 0);

        // hitTestKey takes points in area coordinates; the placement's inverse maps a pixel,
        // divided by the window scale, back into art units to decide which keys reach its row.
        const auto area = vdr::getModelArtworkBoundsAt (model, 0.0f);
        const auto placement = vdr::getDesignPlacement (design, area);
        ASSERT_TRUE (placement.has_value());
        const auto toArt = placement->inverted();

        struct Key { int note; juce::Rectangle<float> bounds; };
        std::vector<Key> keys;
        for (const auto& key : design.keyElements)
            keys.push_back ({ key.note, vdr::readGeometry (key.element) });
        std::sort (keys.begin(), keys.end(), [] (const Key& a, const Key& b) { return a.bounds.getX() < b.bounds.getX(); });

        for (const float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE ("window scale " + std::to_string (scale));
            // At scale 2 the pixel grid has twice as many columns and rows, each divided by 2 to
            // get back to area coordinates.
            const auto pixels = (area * scale).getSmallestIntegerContainer();
            int presses = 0;

            for (int py = pixels.getY(); py < pixels.getBottom(); ++py)
            {
                // The keys reaching this row, left to right, and the row's extent.
                const auto artY = juce::Point<float> (0.0f, static_cast<float> (py) / scale).transformedBy (toArt).y;
                std::map<int, int> orderOnRow;
                // Sentinels far outside any design, so the first key found sets both ends of the
                // row.
                float rowStart = 1.0e9f, rowEnd = -1.0e9f;
                for (const auto& key : keys)
                    if (artY >= key.bounds.getY() && artY < key.bounds.getBottom())
                    {
                        // The right side is evaluated before operator[] inserts, as C++17
                        // requires, so the leftmost key reaching the row gets rank 0 and each next
                        // one the following rank.
                        orderOnRow[key.note] = static_cast<int> (orderOnRow.size());
                        rowStart = std::min (rowStart, key.bounds.getX());
                        rowEnd = std::max (rowEnd, key.bounds.getRight());
                    }

                int previous = -1;
                for (int px = pixels.getX(); px < pixels.getRight(); ++px)
                {
                    const juce::Point<float> designPoint (static_cast<float> (px) / scale, static_cast<float> (py) / scale);
                    const auto artX = designPoint.transformedBy (toArt).x;
                    // Only points from the left edge of the first key to the right edge of the
                    // last key reaching the row are pressed; a row that no key reaches is skipped.
                    if (orderOnRow.empty() || artX < rowStart || artX >= rowEnd)
                        continue;

                    ++presses;
                    const auto hit = design.hitTestKey (designPoint, area);
                    ASSERT_GE (hit.note, 0) << "dead point at pixel " << px << ", " << py;
                    // The key hit must reach this row, so a key from another height cannot answer
                    // for the point.
                    ASSERT_TRUE (orderOnRow.count (hit.note) == 1) << hit.note << " does not reach row " << py;
                    EXPECT_GE (hit.velocity, 1);
                    EXPECT_LE (hit.velocity, 127);

                    // Consecutive pixels may only move to the same key or its neighbour in the
                    // row's left-to-right order, so no key is jumped over in a gap.
                    if (previous >= 0)
                        ASSERT_LE (std::abs (orderOnRow[hit.note] - orderOnRow[previous]), 1)
                            << "from " << previous << " to " << hit.note << " at pixel " << px << ", " << py;
                    previous = hit.note;
                }
            }

            // More than 1000 pressed pixels shows the sweep actually crossed the keyboard.
            EXPECT_GT (presses, 1000);
        }
    }
}
