// "Model X": a slate-grey portable keyboard with 61 keys, drilled speaker grilles either side
// of a green backlit display, and a row of voice buttons.
#include "Designs.h"
#include "PianoKeys.h"
#include "Parts.h"

namespace vdr::designgen
{
namespace
{
namespace modelX1
{
// Slate is the case body; amber marks the model name and the last two voice buttons.
const juce::Colour slate { 0xff2d3037 };
const juce::Colour amber { 0xfff08a3c };

Element caseBody()
{
    auto g = Element::group ("机身");
    PathIds ids ("x1_case");
    // The case spans x 42 to 958 and y 164 to 498 with 24-unit corners. Its shadow rectangle
    // starts 6 lower and grows by up to 3 units.
    const juce::Rectangle<double> body { 42, 164, 916, 334 };
    g.add (softShadow (ids, { 44, 170, 912, 332 }, body, 24, 3, 0.4));
    g.add (mouldedCase (body, 24, { slate, juce::Colour (0xff5b616b), juce::Colour (0xff17191c), juce::Colour (0xff131417), 26, 70 }));
    // The highlight starts and ends 24 units in, the corner radius, so it runs only along the
    // straight top.
    g.add (Element::rect ({ 66, 166.5, 868, 3 }, 1.5).filled (juce::Colours::white.withAlpha (0.22f)));
    // The panel is moulded a step lower than the rim around it.
    g.add (Element::rect ({ 58, 178, 884, 116 }, 12).filled (juce::Colour (0xff25282e)).stroked (juce::Colour (0xff484d56), 1));
    // A 10-unit strip fades from 35% black to clear just under the recess's top edge, one unit
    // inside it.
    g.add (Element::rect ({ 59, 179, 882, 10 }, 11).filled (linear (90, { { 0, juce::Colours::black.withAlpha (0.35f) }, { 1, juce::Colours::black.withAlpha (0.0f) } })));
    // The front lip below the keys.
    g.add (Element::rect ({ 50, 486, 900, 9 }, 4)
               .filled (linear (90, { { 0, juce::Colour (0xff15171a) }, { 1, juce::Colour (0xff34383f) } })));
    return g;
}

Element speakers()
{
    auto g = Element::group ("扬声器");
    PathIds ids ("x1_grille");
    for (const auto x : { 68.0, 760.0 })
    {
        // Grille panels are 172 wide at x 68 and 760. Each grille is inset 8 across and 6 down,
        // giving 156 x 88.
        g.add (Element::rect ({ x, 186, 172, 100 }, 10).filled (juce::Colour (0xff17191c)).stroked (juce::Colour (0xff3d424a), 1));
        // Seven rows of thirteen 3-unit holes. The pitch is 12 across and about 12.6 down, and the
        // shorter odd rows make 88 holes in all.
        g.add (drilledGrille (ids, { x + 8, 192, 156, 88 }, 7, 13, 3.0, juce::Colour (0xff060708), juce::Colour (0xff4a4f57)));
    }
    return g;
}

Element displayAndButtons()
{
    auto g = Element::group ("面板");
    g.add (Element::rect ({ 372, 189, 256, 60 }, 6).filled (juce::Colour (0xff0f1113)).stroked (juce::Colour (0xff4a4f57), 1));
    g.add (Element::rect ({ 380, 196, 240, 46 }, 3)
               .filled (linear (90, { { 0, juce::Colour (0xff3b5a50) }, { 1, juce::Colour (0xff1f322c) } })));
    g.add (legend (390, 217, 220, "001  GRAND PIANO", legendStyle (15, juce::Colour (0xffb5f0d2), "left", "Arimo", 1.2)));
    g.add (legend (390, 235, 220, "TEMPO 120   VOL 12   TRANSPOSE 0", legendStyle (8.5, juce::Colour (0xff86c9aa), "left", "Arimo", 0.8)));
    // The glare is a wedge 8 high at the screen's right that widens to 20 at its left edge.
    g.add (Element::path ("x1_glare", { polygon ({ { 380, 196 }, { 620, 196 }, { 620, 204 }, { 380, 216 } }) })
               .filled (juce::Colours::white.withAlpha (0.07f)));

    const auto brand = juce::Colour (0xffdde1e6);
    g.add (legend (248, 212, 116, "VELNORA", legendStyle (15, brand, "center", "Arimo", 2.2)));
    g.add (legend (248, 230, 116, "X-61", legendStyle (12, amber, "center", "Arimo", 1.5)));
    g.add (legend (248, 246, 116, "PORTABLE KEYBOARD", legendStyle (6.5, juce::Colour (0xff8c939c), "center", "Arimo", 0.9)));

    const char* voices[] = { "PIANO", "E.PIANO", "ORGAN", "VIBES", "STRINGS", "SYNTH", "RHYTHM", "DEMO" };
    for (int i = 0; i < 8; ++i)
    {
        // Eight buttons 60 apart from x 262. Each label box starts 8 left and is 60 wide, so it is
        // centred on the 44-wide button at x + 22. Indices 6 and 7, RHYTHM and DEMO, are amber.
        const auto x = 262.0 + i * 60.0;
        const auto body = (i >= 6) ? amber : juce::Colour (0xffd3d6da);
        g.add (pushButton ({ x, 258, 44, 15 }, 3, body));
        g.add (legend (x - 8, 287, 60, voices[i], legendStyle (6.5, juce::Colour (0xffaab1ba))));
    }

    // Power and volume on the right of the display.
    g.add (pushButton ({ 652, 196, 20, 20 }, 10, juce::Colour (0xffc8493a)));
    // The power LED sits level with the power button's centre at y 206, 16 units to its right.
    g.add (Element::circle (688, 206, 4).filled (radial ({ { 0, juce::Colour (0xffffb08a) }, { 1, juce::Colour (0xff8a2a1c) } })));
    g.add (legend (640, 232, 60, "POWER", legendStyle (6.5, juce::Colour (0xffaab1ba))));
    g.add (pushButton ({ 704, 198, 20, 14 }, 3, juce::Colour (0xffd3d6da)));
    g.add (pushButton ({ 728, 198, 20, 14 }, 3, juce::Colour (0xffd3d6da)));
    // The minus and plus signs are centred in label boxes that match the two 20-wide volume
    // buttons.
    g.add (legend (704, 209, 20, "-", legendStyle (10, juce::Colour (0xff3a3e44))));
    g.add (legend (728, 209.5, 20, "+", legendStyle (10, juce::Colour (0xff3a3e44))));
    g.add (legend (698, 232, 56, "VOLUME", legendStyle (6.5, juce::Colour (0xffaab1ba))));
    return g;
}

Element keyBed()
{
    auto g = Element::group ("琴键槽");
    g.add (Element::rect ({ 54, 298, 892, 190 }, 5).filled (juce::Colour (0xff0c0d0f)));
    g.add (Element::rect ({ 58, 299, 884, 6 }, 1).filled (linear (90, { { 0, juce::Colour (0xff9b2b35) }, { 1, juce::Colour (0xff5e1820) } })));
    return g;
}

Element keys()
{
    // Notes 48 to 108 give the 61 keys, laid out across x 60 to 940 and y 304 to 486 inside the
    // key bed.
    return pianoKeys ({ { 48, 108, { 60, 304, 880, 182 }, 1.3, 0.62, 0.58 }, "x1_k",
                        juce::Colour (0xfff6f4ef), juce::Colour (0xffd6d2c8), juce::Colour (0xff141518), juce::Colour (0xff33353a),
                        2.5, 9, 2, 2, 12, 1.8, 4, 0.8, 0.3f, 0.35f, 8 });
}
} // namespace modelX1
} // namespace

Document modelX1Design()
{
    Document d;
    d.name = "Model X";
    d.hasArtBounds = true;
    d.artBounds = { 40, 164, 920, 340 };
    d.elements = { modelX1::caseBody(), modelX1::speakers(), modelX1::displayAndButtons(), modelX1::keyBed(), modelX1::keys() };
    return d;
}
} // namespace vdr::designgen
