// The six window designs the plug-in embeds: they load, have the sizes and art bounds the editor
// fits them by, carry every key, name and id the editor and the keyboard look up, and keep the
// fills that press tints and the status lamp act on plain.
#include "EditorTestHelpers.h"
#include "ui/VectorDesign.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace
{
using vdr::test::utf8;

std::unique_ptr<vdr::VectorDesign> loadEmbeddedDesign (const char* fileName, int noteOffset)
{
    return std::make_unique<vdr::VectorDesign> (fileName, noteOffset);
}

juce::DynamicObject* objectOf (const juce::var& v)
{
    return v.getDynamicObject();
}

juce::String stringOf (const juce::var& element, const char* key)
{
    auto* o = objectOf (element);
    return o != nullptr ? o->getProperty (key).toString() : juce::String();
}

juce::String fillTypeOf (const juce::var& element)
{
    auto* o = objectOf (element);
    return o != nullptr ? stringOf (o->getProperty ("fill"), "type") : juce::String();
}

juce::Rectangle<float> geometryOf (const juce::var& element)
{
    auto* g = objectOf (element) != nullptr ? objectOf (objectOf (element)->getProperty ("geometry")) : nullptr;
    if (g == nullptr)
        return {};
    return { (float) g->getProperty ("x"), (float) g->getProperty ("y"), (float) g->getProperty ("width"),
             (float) g->getProperty ("height") };
}

void forEachElement (const juce::var& elements, const std::function<void (const juce::var&)>& visit)
{
    if (const auto* list = elements.getArray())
        for (const auto& e : *list)
        {
            visit (e);
            if (auto* o = objectOf (e))
                forEachElement (o->getProperty ("children"), visit);
        }
}

juce::var elementsOf (const vdr::VectorDesign& design)
{
    auto* doc = objectOf (design.document);
    return doc != nullptr ? doc->getProperty ("elements") : juce::var();
}

using vdr::test::expectRect;

struct DesignRow
{
    const char* file;
    int noteOffset;
    float width, height;
    juce::Rectangle<float> artBounds;
};

const DesignRow allDesigns[] = {
    { "VelnoraDravoKeysUI.vdrui", 0, 1000, 660, { 0, 0, 1000, 660 } },
    { "ModelX1.vdrui", -12, 1000, 660, { 40, 164, 920, 340 } },
    { "ModelX2.vdrui", -12, 1000, 660, { 27.2f, 184.4f, 943.2f, 357.6f } },
    { "ModelB.vdrui", 0, 1000, 660, { 66, 142, 849.5f, 354.2923f } },
    { "ClassicRackPiano.vdrui", 0, 1000, 660, { 35, 235, 930, 169.26f } },
    { "KolvarLogo.vdrui", 0, 1066.6667f, 1066.6667f, { 90.849f, 430.499f, 885.164f, 196.292f } },
};

const std::set<juce::String> fontFamiliesTheRendererKnows { "Noto Sans", "Noto Sans Light", "Arimo", "System Default" };

bool isBlackPitch (int note)
{
    const auto pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}
} // namespace

TEST (WindowDesigns, EveryEmbeddedDesignLoadsWithItsSizeAndArtBounds)
{
    for (const auto& row : allDesigns)
    {
        SCOPED_TRACE (row.file);
        const auto design = loadEmbeddedDesign (row.file, row.noteOffset);
        ASSERT_NE (objectOf (design->document), nullptr);
        EXPECT_NEAR (design->designWidth, row.width, 1.0e-3f);
        EXPECT_NEAR (design->designHeight, row.height, 1.0e-3f);
        expectRect (design->artBounds, row.artBounds);
    }
}

// Drawing clips to the area the art bounds are fitted into: artwork beyond them would be cut off.
// (The window design is drawn element by element, never fitted.)
TEST (WindowDesigns, FittedArtworkStaysInsideItsArtBounds)
{
    for (const auto& row : allDesigns)
    {
        if (juce::String (row.file) == "VelnoraDravoKeysUI.vdrui")
            continue;
        SCOPED_TRACE (row.file);
        const auto design = loadEmbeddedDesign (row.file, row.noteOffset);
        const auto allowed = design->artBounds.expanded (4.0f);
        forEachElement (elementsOf (*design), [&] (const juce::var& e) {
            const auto g = geometryOf (e);
            if (g.getWidth() > 0 && g.getHeight() > 0)
                EXPECT_TRUE (allowed.contains (g)) << stringOf (e, "name") << " " << stringOf (e, "id") << " at " << g.toString();
        });
    }
}

TEST (WindowDesigns, TextsUseTheEmbeddedFacesAndPathsHaveOwnIdsInsideTheirGeometry)
{
    for (const auto& row : allDesigns)
    {
        SCOPED_TRACE (row.file);
        const auto design = loadEmbeddedDesign (row.file, row.noteOffset);
        std::set<juce::String> pathIds;
        forEachElement (elementsOf (*design), [&] (const juce::var& e) {
            const auto type = stringOf (e, "type");
            if (type == "text")
            {
                const auto text = objectOf (e)->getProperty ("text");
                ASSERT_NE (objectOf (text), nullptr) << stringOf (e, "name");
                EXPECT_EQ (fontFamiliesTheRendererKnows.count (stringOf (text, "fontFamily")), 1u) << stringOf (e, "name");
                // Bold and italic would give up the embedded face for a system one.
                EXPECT_FALSE (objectOf (text)->hasProperty ("bold") || objectOf (text)->hasProperty ("italic")) << stringOf (e, "name");
            }
            if (type == "path")
            {
                const auto id = stringOf (e, "id");
                EXPECT_TRUE (id.isNotEmpty());
                EXPECT_TRUE (pathIds.insert (id).second) << "path id used twice: " << id;
                const auto cached = design->pathCache.find (id.toStdString());
                ASSERT_NE (cached, design->pathCache.end()) << id;
                EXPECT_FALSE (cached->second.isEmpty()) << id;
                // The key hit test checks the geometry rectangle before the path.
                EXPECT_TRUE (geometryOf (e).expanded (0.01f).contains (cached->second.getBounds())) << id;
            }
        });
    }
}

namespace
{
struct KeyboardRow
{
    const char* file;
    int noteOffset;
    int firstNote, lastNote;  // played notes
    const char* naturalPrefix;
    const char* sharpPrefix;
    bool sharpsAreBlack;
    int layersPerNatural, layersPerSharp;  // the key and its decorations
};

const KeyboardRow keyboards[] = {
    { "ModelX1.vdrui", -12, 36, 96, "白键 ", "黑键 ", true, 2, 2 },
    { "ModelX2.vdrui", -12, 36, 89, "白键 ", "黑键 ", true, 2, 2 },
    { "ModelB.vdrui", 0, 21, 108, "象牙白键 ", "粉色升降音键 ", false, 2, 9 },
};

std::map<const juce::DynamicObject*, const vdr::VectorDesign::KeyboardLayer*> layersByObject (const vdr::VectorDesign& design)
{
    std::map<const juce::DynamicObject*, const vdr::VectorDesign::KeyboardLayer*> byObject;
    for (const auto& layer : design.keyboardLayers)
        byObject[objectOf (layer.element)] = &layer;
    return byObject;
}
} // namespace

TEST (WindowDesigns, KeyboardsHoldEveryKeyOfTheirRangeOnceWithItsColour)
{
    for (const auto& row : keyboards)
    {
        SCOPED_TRACE (row.file);
        const auto design = loadEmbeddedDesign (row.file, row.noteOffset);
        const auto keyTotal = row.lastNote - row.firstNote + 1;
        EXPECT_EQ (design->keyCount, keyTotal);
        ASSERT_EQ ((int) design->keyElements.size(), keyTotal);

        const auto layers = layersByObject (*design);
        std::set<int> notes;
        for (const auto& key : design->keyElements)
        {
            EXPECT_TRUE (notes.insert (key.note).second) << "note twice: " << key.note;
            const auto name = stringOf (key.element, "name");
            const auto sharp = isBlackPitch (key.note);
            EXPECT_EQ (name, utf8 (sharp ? row.sharpPrefix : row.naturalPrefix) + juce::String (key.note - row.noteOffset)) << key.note;

            const auto layer = layers.find (objectOf (key.element));
            ASSERT_NE (layer, layers.end()) << name;
            EXPECT_EQ (layer->second->note, key.note) << name;
            EXPECT_EQ (layer->second->isBlackKey, sharp && row.sharpsAreBlack) << name;
        }
        EXPECT_EQ (*notes.begin(), row.firstNote);
        EXPECT_EQ (*notes.rbegin(), row.lastNote);

        // Every decoration follows its own key, so it is tinted with it.
        std::map<int, int> layersPerNote;
        for (const auto& layer : design->keyboardLayers)
            if (layer.note >= 0)
                ++layersPerNote[layer.note];
        for (int note = row.firstNote; note <= row.lastNote; ++note)
            EXPECT_EQ (layersPerNote[note], isBlackPitch (note) ? row.layersPerSharp : row.layersPerNatural) << note;
    }
}

TEST (WindowDesigns, ModelBSharpsCarryTheirCoreAndShellInOrder)
{
    const auto design = loadEmbeddedDesign ("ModelB.vdrui", 0);
    const char* const order[] = { "粉色升降音键 ", "粉键粉色内芯 ", "内芯粉色顶面", "内芯前端斜面", "内芯透光左侧",
                                  "半透明塑料表层 ", "透明壳上表面", "透明壳窄折光边", "透明壳斜面折射线" };
    std::map<int, juce::StringArray> names;
    for (const auto& layer : design->keyboardLayers)
        if (layer.note >= 0 && isBlackPitch (layer.note))
            names[layer.note].add (stringOf (layer.element, "name"));

    ASSERT_EQ (names.size(), 36u);
    for (const auto& [note, list] : names)
    {
        ASSERT_EQ (list.size(), 9) << note;
        for (int i = 0; i < 9; ++i)
        {
            const auto numbered = (i == 0 || i == 1 || i == 5);
            EXPECT_EQ (list[i], utf8 (order[i]) + (numbered ? juce::String (note) : juce::String())) << note;
        }
    }

    // The 88 keys lie in two arrays of 44: low A to E above middle C, then F to the top C.
    int keyArrays = 0;
    forEachElement (elementsOf (*design), [&] (const juce::var& e) {
        std::vector<int> inThisArray;
        if (const auto* children = objectOf (e) != nullptr ? objectOf (e)->getProperty ("children").getArray() : nullptr)
            for (const auto& c : *children)
                if (const auto n = vdr::parseKeyLayerNote (stringOf (c, "name")); n >= 0)
                    inThisArray.push_back (n);
        if (inThisArray.empty())
            return;
        ++keyArrays;
        EXPECT_EQ (inThisArray.size(), 44u);
    });
    EXPECT_EQ (keyArrays, 2);
}

// A press on any part of a key's face plays that key: black keys above white ones, no key hidden.
TEST (WindowDesigns, EveryKeyIsHitOnItsOwnFace)
{
    for (const auto& row : keyboards)
    {
        SCOPED_TRACE (row.file);
        const auto design = loadEmbeddedDesign (row.file, row.noteOffset);
        const auto area = design->artBounds;  // drawn at its own size, design and area points coincide
        for (const auto& key : design->keyElements)
        {
            const auto g = geometryOf (key.element);
            // Near the front edge: below the black keys for a white key, still on the key for a black one.
            const juce::Point<float> point { g.getCentreX(), g.getBottom() - 3.0f };
            const auto hit = design->hitTestKey (point, area);
            EXPECT_EQ (hit.note, key.note) << "at " << point.toString();
            EXPECT_GT (hit.velocity, 100) << key.note;
        }
    }
}

// Press tints and the lamp colour act on plain fills only.
TEST (WindowDesigns, KeysLampAndKnobHavePlainFills)
{
    for (const auto& row : keyboards)
    {
        SCOPED_TRACE (row.file);
        const auto design = loadEmbeddedDesign (row.file, row.noteOffset);
        for (const auto& layer : design->keyboardLayers)
            if (layer.note >= 0)
                EXPECT_EQ (fillTypeOf (layer.element), "solid") << stringOf (layer.element, "name") << " " << layer.note;
    }

    const auto rack = loadEmbeddedDesign ("ClassicRackPiano.vdrui", 0);
    EXPECT_EQ (fillTypeOf (rack->statusLampElement), "solid");
    for (const auto& part : rack->rackKnobParts)
        EXPECT_EQ (fillTypeOf (part), "solid") << stringOf (part, "id");
}

TEST (WindowDesigns, RackModuleHasItsLampAndKnobAndNoKeys)
{
    const auto rack = loadEmbeddedDesign ("ClassicRackPiano.vdrui", 0);
    EXPECT_EQ (rack->keyCount, 0);
    EXPECT_TRUE (rack->keyboardLayers.empty());

    EXPECT_EQ (stringOf (rack->statusLampElement, "type"), "rect");
    EXPECT_EQ (stringOf (rack->rackKnobElement, "type"), "ellipse");
    ASSERT_EQ (rack->rackKnobParts.size(), 3u);
    const char* partIds[] = { "jv_29", "jv_30", "jv_31" };
    const char* partTypes[] = { "ellipse", "ellipse", "path" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (stringOf (rack->rackKnobParts[(std::size_t) i], "id"), partIds[i]);
        EXPECT_EQ (stringOf (rack->rackKnobParts[(std::size_t) i], "type"), partTypes[i]);
    }

    // The cap and pointer sit on the ring, which is also the knob's hit area.
    const auto ring = geometryOf (rack->rackKnobElement);
    EXPECT_TRUE (ring.contains (geometryOf (rack->rackKnobParts[1])));
    EXPECT_TRUE (ring.contains (geometryOf (rack->rackKnobParts[2])));
    EXPECT_TRUE (rack->artBounds.contains (geometryOf (rack->statusLampElement)));

    // Placed into the window's artwork rectangle the knob must still be a comfortable target.
    const auto scale = juce::jmin (614.0f / rack->artBounds.getWidth(), 113.0f / rack->artBounds.getHeight());
    EXPECT_GT (ring.getWidth() * scale, 40.0f);
}

TEST (WindowDesigns, LogoIsSixFilledPathsAcrossItsArtBounds)
{
    const auto logo = loadEmbeddedDesign ("KolvarLogo.vdrui", 0);
    const auto* elements = elementsOf (*logo).getArray();
    ASSERT_NE (elements, nullptr);
    ASSERT_EQ (elements->size(), 6);

    juce::Rectangle<float> drawn;
    for (const auto& e : *elements)
    {
        EXPECT_EQ (stringOf (e, "type"), "path");
        EXPECT_NE (fillTypeOf (e), "");
        EXPECT_NE (fillTypeOf (e), "none");
        const auto bounds = logo->pathCache.at (stringOf (e, "id").toStdString()).getBounds();
        drawn = drawn.isEmpty() ? bounds : drawn.getUnion (bounds);
    }
    expectRect (drawn, logo->artBounds, 0.5f);
}

namespace
{
struct NamedElementRow
{
    const char* name;
    const char* type;
    bool visible;
};

// Everything the editor looks up or draws by name in the window design.
const NamedElementRow windowElements[] = {
    { "主背景", "group", true },        { "底部参数栏", "group", true },     { "矩形", "rect", true },
    { "文字", "text", true },           { "琴型切换按钮（右）", "group", true }, { "滑杆", "slider", true },
    { "距离文字", "text", true },       { "近文字", "text", true },         { "远文字", "text", true },
    { "距离文字 副本", "text", true },  { "顶栏", "group", true },           { "底栏", "group", true },
    { "logo点击判定框", "rect", false }, { "logo", "group", true },          { "预设边框", "group", true },
    { "预设名称文字", "text", true },   { "预设文字", "text", true },       { "关于界面背景", "group", false },
    { "叉号点击判定框", "rect", false }, { "返回叉号", "group", false },
};
} // namespace

TEST (WindowDesigns, WindowDesignHasEveryElementTheEditorUses)
{
    const auto window = loadEmbeddedDesign ("VelnoraDravoKeysUI.vdrui", 0);
    const juce::Rectangle<float> space { 0, 0, 1000, 660 };
    for (const auto& row : windowElements)
    {
        SCOPED_TRACE (row.name);
        const auto element = window->findElementByName (utf8 (row.name));
        ASSERT_NE (objectOf (element), nullptr);
        EXPECT_EQ (stringOf (element, "type"), row.type);
        const auto visibleValue = objectOf (element)->getProperty ("visible");
        EXPECT_EQ (visibleValue.isBool() ? (bool) visibleValue : true, row.visible);
        const auto bounds = window->getElementBounds (utf8 (row.name), {});
        EXPECT_FALSE (bounds.isEmpty());
        EXPECT_TRUE (space.contains (bounds)) << bounds.toString();
    }

    // The left arrow is the right one mirrored about x = 500, so the label box is centred there,
    // and the arrow lies in the 40-unit click area right of the box.
    const auto label = window->getElementBounds (utf8 ("矩形"), {});
    EXPECT_NEAR (label.getCentreX(), 500.0f, 0.01f);
    const juce::Rectangle<float> nextArea { label.getRight(), label.getY(), 40, label.getHeight() };
    EXPECT_TRUE (nextArea.contains (window->getElementBounds (utf8 ("琴型切换按钮（右）"), {})));

    const auto slider = objectOf (objectOf (window->findElementByName (utf8 ("滑杆")))->getProperty ("control"));
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ ((double) slider->getProperty ("minimum"), 0.0);
    EXPECT_EQ ((double) slider->getProperty ("maximum"), 1.0);

    // The slider sits between the model artwork (down to y 334) and the parameter area (from y 430).
    const auto sliderBounds = window->getElementBounds (utf8 ("滑杆"), {});
    EXPECT_GT (sliderBounds.getY(), 334.0f);
    EXPECT_LT (sliderBounds.getBottom(), 430.0f);
}
