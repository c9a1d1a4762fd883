// "Model B": a mint-green toy piano with the full 88 keys: ivory naturals and translucent pink
// sharps (a pink core inside a clear plastic shell), slotted speaker grilles and slide controls.
#include "Designs.h"
#include "Keyboard.h"
#include "Parts.h"

namespace vdr::designgen
{
namespace
{
namespace modelB
{
// Case colour; rose marks the stripe, the brand word, the slide knobs and the middle-C mark; ink
// colours the panel labels.
const juce::Colour mint { 0xff9fdac4 };
const juce::Colour rose { 0xffe0548a };
const juce::Colour ink { 0xff2f5a4c };

Element caseBody()
{
    auto g = Element::group ("机身");
    PathIds ids ("b_case");
    // The case spans x 67 to 914.5 and y 143 to 494. The shadow rectangle's top sits 5 units
    // lower, and it grows by up to 2.5 units over three layers.
    const juce::Rectangle<double> body { 67, 143, 847.5, 351 };
    g.add (softShadow (ids, { 69, 148, 844, 348 }, body, 22, 2.5, 0.4));
    g.add (mouldedCase (body, 22, { mint, juce::Colour (0xffe4fbf1), juce::Colour (0xff5b9e86), juce::Colour (0xff4b8c76), 40, 60 }));
    // The top highlight starts 23 units in from the left and stops 23.5 from the right, keeping it
    // on the straight top between the 22-unit corners.
    g.add (Element::rect ({ 90, 145.5, 801, 3.5 }, 1.75).filled (juce::Colours::white.withAlpha (0.6f)));
    // A rose stripe runs along the case above the keys.
    g.add (Element::rect ({ 70, 281, 841.5, 5 }).filled (rose));
    // Sits directly under the 5-unit rose stripe, which spans y 281 to 286.
    g.add (Element::rect ({ 70, 286, 841.5, 1.2 }).filled (juce::Colours::white.withAlpha (0.5f)));
    return g;
}

Element speakers()
{
    auto g = Element::group ("扬声器");
    // The two speaker panels are 182 wide at x 88 and 712, leaving 16 units of case on each side
    // of the panel at x 286 to 696. Each grille is inset 14 across and 8 down.
    for (const auto x : { 88.0, 712.0 })
    {
        g.add (Element::rect ({ x, 160, 182, 108 }, 14).filled (juce::Colour (0xff7cbfa7)).stroked (juce::Colours::white.withAlpha (0.7f), 1.2));
        // Nine slots share the grille's 92-unit height, one every 10.22 units.
        g.add (slottedGrille ({ x + 14, 168, 154, 92 }, 9, 4.4, juce::Colour (0xff1f3a32), juce::Colour (0xffd9f5ea)));
    }
    return g;
}

Element panel()
{
    auto g = Element::group ("面板");
    g.add (Element::rect ({ 286, 158, 410, 114 }, 16)
               .filled (linear (90, { { 0, juce::Colour (0xfffffcf5) }, { 1, juce::Colour (0xfff1eadb) } }))
               .stroked (juce::Colour (0xff7cbfa7), 1.2));

    // Display with dark segments on a pale backlight.
    g.add (Element::rect ({ 300, 170, 150, 46 }, 5).filled (juce::Colour (0xff4b5a54)));
    // The backlit screen sits 5 units inside the dark bezel on every side.
    g.add (Element::rect ({ 305, 175, 140, 36 }, 3)
               .filled (linear (90, { { 0, juce::Colour (0xffd6e8c4) }, { 1, juce::Colour (0xffb7cfa2) } })));
    g.add (legend (312, 195, 130, "P01 PIANO", legendStyle (13, juce::Colour (0xff28362a), "left", "Arimo", 1.2)));
    g.add (legend (312, 207, 130, "VOICE   BEAT 4/4", legendStyle (7, juce::Colour (0xff46583f), "left", "Arimo", 0.8)));

    g.add (legend (464, 188, 120, "VELNORA", legendStyle (15, rose, "center", "Arimo", 1.8)));
    g.add (legend (464, 212, 120, "B-88", legendStyle (17, ink, "center", "Arimo", 2.5)));
    g.add (legend (464, 224, 120, "CLEAR KEYS EDITION", legendStyle (6, juce::Colour (0xff7d8c86))));

    // Two slide controls on the right of the panel.
    const char* slides[] = { "VOLUME", "TEMPO" };
    for (int i = 0; i < 2; ++i)
    {
        // The two slides sit 44 apart at x 600 and 644. Each 6-wide track is at x + 12, and its
        // 22-wide knob at x + 4 is centred on the same x + 15. The knobs stop at different
        // heights, 186 and 204.
        const auto x = 600.0 + i * 44.0;
        g.add (Element::rect ({ x + 12, 170, 6, 64 }, 3).filled (juce::Colour (0xff33403b)));
        g.add (pushButton ({ x + 4, 186.0 + i * 18, 22, 12 }, 3, rose));
        // Each label box starts 8 left of x and is 46 wide, so it too is centred on x + 15.
        g.add (legend (x - 8, 250, 46, slides[i], legendStyle (6.5, ink)));
    }

    // Round voice buttons.
    const juce::Colour pastels[] = { juce::Colour (0xffffb3c8), juce::Colour (0xffffe08a), juce::Colour (0xffa8e6cf),
                                     juce::Colour (0xffa9cfff), juce::Colour (0xffd9c2ff) };
    const char* names[] = { "PIANO", "CELESTA", "MUSIC BOX", "XYLO", "BELL" };
    for (int i = 0; i < 5; ++i)
    {
        // Five round buttons 56 apart, with centres from x 320 to 544. Radius 11 on a 22-unit
        // square makes them circles, and each 56-wide label is centred under its button.
        const auto cx = 320.0 + i * 56.0;
        g.add (pushButton ({ cx - 11, 230, 22, 22 }, 11, pastels[i]));
        g.add (legend (cx - 28, 264, 56, names[i], legendStyle (6.5, ink)));
    }
    return g;
}

Element keyBed()
{
    auto g = Element::group ("琴键槽");
    g.add (Element::rect ({ 73, 290, 835.5, 198 }, 6).filled (juce::Colour (0xff2b3a35)));
    return g;
}

void addIvoryKey (Element& g, PathIds& ids, const KeySpot& k)
{
    // Each natural is a full-size shape plus a lighter face over its front 8 units. That face is
    // narrowed by 0.25 on each side so the body colour edges it. The name carries the key number.
    const auto b = k.bounds;
    g.add (Element::path (ids.next(), { roundedRect (b, 0, 0, 2.2, 2.2) })
               .named (utf8 ("象牙白键 ") + juce::String (k.number)).filled (juce::Colour (0xfffaf2de)));
    g.add (Element::path (ids.next(), { roundedRect (b.withTop (b.getBottom() - 8).reduced (0.25, 0), 0, 0, 2.2, 2.2) })
               .named ("白键前端浅色面").filled (juce::Colour (0xfffffbf2)));
}

void addPinkKey (Element& g, PathIds& ids, const KeySpot& k)
{
    const auto b = k.bounds;
    // A sharp is built in layers, each later one over the earlier: the dark body, then a core
    // inset 2 each side and stopping 5 short of the front. Next come the core's top face and front
    // bevel, meeting 17 above the key's bottom, and a lit strip down the core's left side. Last
    // are the translucent shell over the whole key and its highlights.
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const auto n = juce::String (k.number);
    const auto white = [] (float alpha) { return juce::Colours::white.withAlpha (alpha); };
    g.add (Element::path (ids.next(), { roundedRect (b, 0, 0, 2, 2) }).named (utf8 ("粉色升降音键 ") + n).filled (juce::Colour (0xffc93f70)));
    g.add (Element::rect ({ x + 2, y, w - 4, h - 5 }, 1.2).named (utf8 ("粉键粉色内芯 ") + n).filled (juce::Colour (0xffee6f9b)));
    g.add (Element::rect ({ x + 3, y, w - 6, h - 17 }, 1).named ("内芯粉色顶面").filled (juce::Colour (0xffff9cbd)));
    g.add (Element::rect ({ x + 2, y + h - 17, w - 4, 9 }, 1).named ("内芯前端斜面").filled (juce::Colour (0xffd34a7c)));
    g.add (Element::rect ({ x + 2, y, 1.4, h - 8 }).named ("内芯透光左侧").filled (juce::Colour (0xccffd3e2)));
    g.add (Element::path (ids.next(), { roundedRect (b, 0, 0, 2, 2) }).named (utf8 ("半透明塑料表层 ") + n).filled (white (0.16f)));
    g.add (Element::rect ({ x + 1, y, w - 2, h * 0.42 }, 1).named ("透明壳上表面").filled (white (0.18f)));
    g.add (Element::rect ({ x + w - 2, y + 2, 0.9, h - 7 }).named ("透明壳窄折光边").filled (white (0.65f)));
    g.add (Element::rect ({ x + 1.5, y + h - 6, w - 3, 0.9 }).named ("透明壳斜面折射线").filled (white (0.7f)));
}

// 88 keys in two halves, split between E and F so that no sharp straddles the halves.
std::vector<Element> keys()
{
    auto low = Element::group ("琴键低音区");
    auto high = Element::group ("琴键高音区");
    PathIds ids ("b_k");
    // Notes 21 to 108 give the 88 keys, laid out in the area x 78 to 903.5, y 295 to 485.
    const auto spots = layOutKeys ({ 21, 108, { 78, 295, 825.5, 190 }, 1.0, 0.62, 0.6 });
    for (auto* group : { &low, &high })
    {
        const bool isLow = group == &low;
        // Notes up to 64 go low and 65 upward go high, 44 keys each. Middle C, note 60, falls in
        // the low half.
        const auto inHalf = [isLow] (const KeySpot& k) { return isLow ? k.number <= 64 : k.number >= 65; };
        // Per half, the naturals come first, then one shadow path for all its sharps, then the
        // sharps. The shadows thus sit after the naturals and before the sharps, and the shared
        // ids run on across both halves.
        for (const auto& k : spots)
            if (! k.black && inHalf (k))
                addIvoryKey (*group, ids, k);
        std::vector<juce::Rectangle<double>> pinkKeys;
        for (const auto& k : spots)
            if (k.black && inHalf (k))
                pinkKeys.push_back (k.bounds);
        group->add (keyShadows (ids, pinkKeys, 1.5, 4, 0.6, 2, 0.3f));
        for (const auto& k : spots)
            if (k.black && inHalf (k))
                addPinkKey (*group, ids, k);
    }
    // A shadow from the case edge across the back of the keys, and a mark on middle C.
    const auto middleC = std::find_if (spots.begin(), spots.end(), [] (const KeySpot& k) { return k.number == 60; })->bounds;
    // The full-width back shadow goes into the high half, which is listed after the low one, so it
    // follows every key of both halves. The middle-C mark goes into the low half, 20 units above
    // the key's bottom.
    high.add (Element::rect ({ 78, 295, 825.5, 8 }).named ("琴键顶部阴影")
                  .filled (linear (90, { { 0, juce::Colours::black.withAlpha (0.35f) }, { 1, juce::Colours::black.withAlpha (0.0f) } })));
    low.add (Element::circle (middleC.getCentreX(), middleC.getBottom() - 20, 2.2).named ("中央C标记").filled (rose.withAlpha (0.8f)));
    return { low, high };
}
} // namespace modelB
} // namespace

Document modelBDesign()
{
    Document d;
    d.name = "Model B";
    d.hasArtBounds = true;
    d.artBounds = { 66, 142, 849.5, 354.2923 };
    d.elements = { modelB::caseBody(), modelB::speakers(), modelB::panel(), modelB::keyBed() };
    // The two key halves follow the case, speakers, panel and key bed, low before high.
    for (auto& half : modelB::keys())
        d.elements.push_back (half);
    return d;
}
} // namespace vdr::designgen
