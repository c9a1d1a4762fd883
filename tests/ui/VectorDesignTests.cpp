/*
 * Tests VectorDesign loading: which JSON documents are accepted, how design size and art bounds
 * are read or derived, how numbers that no float holds are handled, lookup by name, the path
 * cache, and loading from embedded resources. A failed or refused load must leave the design in
 * the same empty state as a new one, and expectEmptyDesign checks that state field by field.
 * designJson from the fixtures builds an accepted document around an element array and optional
 * extra members.
 */
#include <gtest/gtest.h>

#include "DesignFixtures.h"
#include "ui/DesignProperties.h"

#include <string>

using vdr::test::designJson;
using vdr::test::loadDesign;

namespace
{
// Defines the empty state: a void document, the default 1000 x 660 size, empty art bounds, an
// empty path cache and key lists, no element found by name, and a hit test returning note -1.
void expectEmptyDesign (const vdr::VectorDesign& design)
{
    EXPECT_TRUE (design.document.isVoid());
    EXPECT_EQ (design.designWidth, 1000.0f);
    EXPECT_EQ (design.designHeight, 660.0f);
    EXPECT_TRUE (design.artBounds.isEmpty());
    EXPECT_TRUE (design.pathCache.empty());
    EXPECT_TRUE (design.keyElements.empty());
    EXPECT_TRUE (design.keyboardLayers.empty());
    EXPECT_TRUE (design.findElementByName ("a").isVoid());
    // Note -1 is what hitTestKey returns when no key is under the point.
    EXPECT_EQ (design.hitTestKey ({ 5.0f, 5.0f }, { 0.0f, 0.0f, 100.0f, 100.0f }).note, -1);
}

// Nests depth groups, each one the only child of the one before, with [] innermost. For example,
// depth 2 gives [{"type":"group","children":[{"type":"group","children":[]}]}].
std::string nestedGroups (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"([{"type":"group","children":)";
    text += "[]";
    for (int i = 0; i < depth; ++i)
        text += "}]";
    return designJson (text);
}

// A single rect at 1, 2 with size 3 x 4. When no art bounds are stored, these are also the bounds
// derived from it.
const std::string oneRect = R"([{"type":"rect","name":"a","geometry":{"x":1,"y":2,"width":3,"height":4}}])";
} // namespace

// The format must be exactly "VDRUI", and schemaVersion must equal 1 whether it is written as an
// int, a double or a string. A leading UTF-8 byte-order mark is allowed, but trailing text is not.
// A version outside int range is refused rather than wrapped, so 4294967297 (2^32 + 1), which
// would wrap to 1 in 32 bits, still fails. Nesting 30 groups deep loads, while 10000 deep is
// refused.
TEST (VectorDesign, AcceptsOnlyTheDesignFormatAtSchemaVersionOne)
{
    struct Row { const char* name; std::string json; bool loads; };
    const Row rows[] = {
        { "format and version", designJson (oneRect), true },
        { "version written as a double", R"({"format":"VDRUI","schemaVersion":1.0,"elements":[]})", true },
        { "version written as a string", R"({"format":"VDRUI","schemaVersion":"1","elements":[]})", true },
        { "byte-order mark before the document", "\xef\xbb\xbf" + designJson ("[]"), true },
        { "format in lower case", R"({"format":"vdrui","schemaVersion":1,"elements":[]})", false },
        { "version 2", R"({"format":"VDRUI","schemaVersion":2,"elements":[]})", false },
        // Numbers no int holds are no version 1, neither wrapped nor converted undefined (JSON
        // text has no NaN; 1e400 reads as an infinity).
        { "version 1e10", R"({"format":"VDRUI","schemaVersion":1e10,"elements":[]})", false },
        { "version -1e10", R"({"format":"VDRUI","schemaVersion":-1e10,"elements":[]})", false },
        { "version infinite", R"({"format":"VDRUI","schemaVersion":1e400,"elements":[]})", false },
        { "version minus infinite", R"({"format":"VDRUI","schemaVersion":-1e400,"elements":[]})", false },
        { "version 2^32 + 1", R"({"format":"VDRUI","schemaVersion":4294967297,"elements":[]})", false },
        { "version 2^32 + 1 as text", R"({"format":"VDRUI","schemaVersion":"4294967297","elements":[]})", false },
        { "version -2^31 as text", R"({"format":"VDRUI","schemaVersion":"-2147483648","elements":[]})", false },
        { "no version", R"({"format":"VDRUI","elements":[]})", false },
        { "no format", R"({"schemaVersion":1,"elements":[]})", false },
        { "array at the root", R"([{"format":"VDRUI","schemaVersion":1}])", false },
        { "malformed JSON", R"({"format":"VDRUI","schemaVersion":1,"elements":[})", false },
        { "trailing garbage", designJson ("[]") + "x", false },
        { "empty text", "", false },
        { "number the parser would overflow on", designJson (R"([{"geometry":{"x":99999999999999999999}}])"), false },
        { "groups nested 30 deep", nestedGroups (30), true },
        { "groups nested 10000 deep", nestedGroups (10000), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        vdr::VectorDesign design;
        // loadFromJson takes a pointer and a byte count, so the text needs no terminating zero.
        const auto result = design.loadFromJson (row.json.data(), row.json.size());
        // The parser's error message is printed whenever the result differs from the row.
        EXPECT_EQ (result.wasOk(), row.loads) << result.getErrorMessage();

        if (row.loads)
            EXPECT_TRUE (design.document.getDynamicObject() != nullptr);
        else
            expectEmptyDesign (design);
    }
}

// Padding with maxDocumentBytes spaces pushes the text past the limit even though spaces are valid
// JSON, so the refusal comes from counting the raw bytes before any parsing.
TEST (VectorDesign, RefusesAnOversizedDocumentBeforeParsing)
{
    auto json = designJson (oneRect);
    json.append (vdr::VectorDesign::maxDocumentBytes, ' ');

    vdr::VectorDesign design;
    EXPECT_TRUE (design.loadFromJson (json.data(), json.size()).failed());
    expectEmptyDesign (design);
}

TEST (VectorDesign, AFailedLoadLeavesNothingOfAnEarlierDocument)
{
    // The good document has one path whose name makes it a key, so keyCount becomes 1, and a 50 x
    // 40 size that the failed load below must reset to 1000 x 660.
    const auto good = designJson (R"([{"type":"path","id":"p","name":"白键 60","nodes":[{"x":0,"y":0},{"x":5,"y":5}]}])",
                                  R"("designSize":{"width":50,"height":40})");
    const std::string bad = R"({"format":"VDRUI","schemaVersion":3})";

    vdr::VectorDesign design;
    ASSERT_TRUE (design.loadFromJson (good.data(), good.size()).wasOk());
    ASSERT_EQ (design.keyCount, 1);

    // A wrong schemaVersion fails, and the earlier document, keys and size must be gone with it.
    EXPECT_TRUE (design.loadFromJson (bad.data(), bad.size()).failed());
    expectEmptyDesign (design);
    EXPECT_EQ (design.keyCount, 0);
}

// With no stored bounds, the bounds are the union of the top-level geometries. The rect at 10, 20,
// 100 x 50 reaches x 110 and y 70. The hidden rect moves the left edge to -5. The zero-width rect
// and the rect without geometry are skipped. The group's 0, 0, 1 x 1 moves the top to 0, and its
// child at 900 is ignored. The result is -5, 0, 115 x 70.
TEST (VectorDesign, ReadsDesignSizeAndArtBounds)
{
    const std::string topLevel = R"([
        {"type":"rect","geometry":{"x":10,"y":20,"width":100,"height":50}},
        {"type":"rect","visible":false,"geometry":{"x":-5,"y":30,"width":10,"height":10}},
        {"type":"rect","geometry":{"x":500,"y":500,"width":0,"height":10}},
        {"type":"rect"},
        {"type":"group","geometry":{"x":0,"y":0,"width":1,"height":1},
         "children":[{"type":"rect","geometry":{"x":900,"y":900,"width":50,"height":50}}]}])";

    struct Row { const char* name; std::string json; float width, height; juce::Rectangle<float> art; };
    // The member defaults are independent: a non-numeric width falls back to 1000 while the
    // missing height falls back to 660. Stored bounds without a height, or bounds that are not an
    // object, are treated as absent and derived from the elements instead.
    const Row rows[] = {
        { "stored size and bounds", designJson ("[]", R"("designSize":{"width":1066.6667,"height":800},"metadata":{"artBounds":{"x":27.2,"y":184.4,"width":943.2,"height":357.6}})"),
          1066.6667f, 800.0f, { 27.2f, 184.4f, 943.2f, 357.6f } },
        { "size defaults per member", designJson ("[]", R"("designSize":{"width":"wide"})"), 1000.0f, 660.0f, {} },
        { "no stored bounds: union of the top-level geometries, hidden ones too", designJson (topLevel),
          1000.0f, 660.0f, { -5.0f, 0.0f, 115.0f, 70.0f } },
        { "stored bounds without height are recomputed", designJson (topLevel, R"("metadata":{"artBounds":{"x":1,"y":1,"width":9}})"),
          1000.0f, 660.0f, { -5.0f, 0.0f, 115.0f, 70.0f } },
        { "bounds that are not an object count as absent", designJson (oneRect, R"("metadata":{"artBounds":[1,2,3,4]})"),
          1000.0f, 660.0f, { 1.0f, 2.0f, 3.0f, 4.0f } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto design = loadDesign (row.json);
        ASSERT_FALSE (design->document.isVoid());
        EXPECT_FLOAT_EQ (design->designWidth, row.width);
        EXPECT_FLOAT_EQ (design->designHeight, row.height);
        EXPECT_EQ (design->artBounds, row.art);
    }
}

// Feeds each number the loader reads with infinities and with ±1e10. An infinity reads as absent
// and takes the listed default, while 1e10 fits a float and is kept as it is.
TEST (VectorDesign, NumbersNoFloatHoldsReadAsAbsentWhileLoading)
{
    // Every number the loader itself reads, with the value it takes when the number is absent.
    using Probe = float (*) (const vdr::VectorDesign&);
    // Each slot holds document text with N marking the number, a probe that reads the resulting
    // float, and the value that probe gives when the number is absent.
    struct Slot { const char* name; const char* members; const char* elements; Probe read; float absent; };
    const Slot slots[] = {
        { "design width", R"("designSize":{"width":N,"height":500})", "[]",
          [] (const vdr::VectorDesign& d) { return d.designWidth; }, 1000.0f },
        { "design height", R"("designSize":{"width":500,"height":N})", "[]",
          [] (const vdr::VectorDesign& d) { return d.designHeight; }, 660.0f },
        { "stored art bounds x", R"("metadata":{"artBounds":{"x":N,"y":2,"width":30,"height":40}})", "[]",
          [] (const vdr::VectorDesign& d) { return d.artBounds.getX(); }, 0.0f },
        { "stored art bounds y", R"("metadata":{"artBounds":{"x":1,"y":N,"width":30,"height":40}})", "[]",
          [] (const vdr::VectorDesign& d) { return d.artBounds.getY(); }, 0.0f },
        { "geometry united into the art bounds", "", R"([{"type":"rect","geometry":{"x":N,"y":0,"width":10,"height":10}}])",
          [] (const vdr::VectorDesign& d) { return d.artBounds.getX(); }, 0.0f },
        { "path node", "", R"([{"type":"path","id":"p","nodes":[{"x":N,"y":0},{"x":N,"y":5}]}])",
          [] (const vdr::VectorDesign& d) { return d.pathCache.at ("p").getBounds().getX(); }, 0.0f },
        { "opacity handed to keyboard layers", "", R"([{"type":"group","opacity":N,"children":[{"type":"rect","name":"白键 60"}]}])",
          [] (const vdr::VectorDesign& d) { return d.keyboardLayers.empty() ? -1.0f : d.keyboardLayers.front().inheritedOpacity; }, 1.0f },
    };

    // JSON text holds no NaN; 1e400 reads as an infinity.
    struct Value { const char* text; bool absent; float asFloat; };
    const Value values[] = { { "1e400", true, 0.0f }, { "-1e400", true, 0.0f }, { "1e10", false, 1.0e10f }, { "-1e10", false, -1.0e10f } };

    for (const auto& slot : slots)
        for (const auto& value : values)
        {
            SCOPED_TRACE (juce::String (slot.name) + " = " + value.text);
            // Every N is replaced, so both nodes of the path row get the same x. With 1e10 the
            // path bounds then start at 1e10.
            const auto json = juce::String (designJson (slot.elements, slot.members)).replace ("N", value.text).toStdString();
            const auto design = loadDesign (json);
            ASSERT_FALSE (design->document.isVoid());
            EXPECT_EQ (slot.read (*design), value.absent ? slot.absent : value.asFloat);
        }
}

// Only top-level elements are searched, by exact name. The 7 that is not an object is skipped, and
// the first "frame" wins over the later text element. getElementBounds returns the fallback only
// when no element is found: an element found without geometry gives an empty rectangle.
TEST (VectorDesign, FindsElementsByNameAtTheTopLevelOnly)
{
    const auto design = loadDesign (designJson (R"([
        7,
        {"type":"rect","name":"frame","geometry":{"x":1,"y":2,"width":30,"height":40}},
        {"type":"group","name":"keys","children":[{"type":"rect","name":"inner","geometry":{"x":5,"y":5}}]},
        {"type":"text","name":"frame","geometry":{"x":9,"y":9,"width":9,"height":9}},
        {"type":"rect","name":"no geometry"}])"));

    const auto frame = design->findElementByName ("frame");
    ASSERT_NE (frame.getDynamicObject(), nullptr);
    EXPECT_EQ (vdr::readElementType (frame), "rect");
    EXPECT_TRUE (design->findElementByName ("inner").isVoid());
    EXPECT_TRUE (design->findElementByName ("Frame").isVoid());

    const juce::Rectangle<float> fallback (7.0f, 8.0f, 9.0f, 10.0f);
    EXPECT_EQ (design->getElementBounds ("frame", fallback), juce::Rectangle<float> (1.0f, 2.0f, 30.0f, 40.0f));
    EXPECT_EQ (design->getElementBounds ("no geometry", fallback), juce::Rectangle<float>());
    EXPECT_EQ (design->getElementBounds ("inner", fallback), fallback);
}

// Every element whose type is exactly "path" is cached by its id, at any depth and even inside a
// hidden group. The first "a", the 10 x 10 triangle, wins over the nested line to 99, 99. A path
// without an id is stored under "", while the rect and "Path" are not stored at all, which leaves
// three entries.
TEST (VectorDesign, CachesThePathOfEveryPathElementByIdFirstOneWinning)
{
    const auto design = loadDesign (designJson (R"([
        {"type":"path","id":"a","nodes":[{"x":0,"y":0},{"x":10,"y":0},{"x":10,"y":10}],"closed":true},
        {"type":"group","visible":false,"children":[
            {"type":"path","id":"a","nodes":[{"x":0,"y":0},{"x":99,"y":99}]},
            {"type":"path","id":"deep","nodes":[{"x":1,"y":1},{"x":2,"y":3}]}]},
        {"type":"rect","id":"not a path"},
        {"type":"Path","id":"wrong case"},
        {"type":"path","nodes":[{"x":4,"y":4},{"x":5,"y":5}]}])"));

    ASSERT_EQ (design->pathCache.size(), 3u);
    EXPECT_EQ (design->pathCache.at ("a").getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_EQ (design->pathCache.at ("deep").getBounds(), juce::Rectangle<float> (1.0f, 1.0f, 1.0f, 2.0f));
    EXPECT_EQ (design->pathCache.at ("").getBounds(), juce::Rectangle<float> (4.0f, 4.0f, 1.0f, 1.0f));
}

// The constructor loads the embedded resource whose name ends with the given one, ignoring letter
// case. The note offset is stored even when loading fails. Embedded JSON that is not a design
// fails like a missing name.
TEST (VectorDesign, LoadsEmbeddedDesignsByTheEndOfTheirFileName)
{
    struct Row { const char* name; int noteOffset; bool loads; };
    const Row rows[] = {
        { "ModelX1.vdrui", -12, true },
        { "modelx1.VDRUI", -12, true },
        { "KolvarLogo.vdrui", 0, true },
        { "Missing.vdrui", 0, false },
        { "UiTranslations.json", 0, false },   // embedded, but no design
        { "", 0, false },
        { nullptr, 0, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name != nullptr ? row.name : "null");
        vdr::VectorDesign design (row.name, row.noteOffset);
        EXPECT_EQ (design.noteOffset, row.noteOffset);

        if (row.loads)
            EXPECT_NE (design.document.getDynamicObject(), nullptr);
        else
            expectEmptyDesign (design);
    }

    // Loading the same resource again must rebuild the key list rather than add to it, so the
    // count stays the same.
    vdr::VectorDesign reloaded ("ModelX1.vdrui", -12);
    const auto keys = reloaded.keyElements.size();
    ASSERT_GT (keys, 0u);
    EXPECT_TRUE (reloaded.loadFromResource ("ModelX1.vdrui").wasOk());
    EXPECT_EQ (reloaded.keyElements.size(), keys);   // a second load replaces, never appends
}
