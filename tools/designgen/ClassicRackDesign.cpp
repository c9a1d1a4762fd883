// "Classic Rack Piano": a two-unit rack sound module in dark anodised metal with rack ears,
// a blue backlit display, voice buttons, a MIDI activity lamp and a large volume knob.
//
// The lamp ("jv_396") and the three knob parts ("jv_29" ring, "jv_30" cap, "jv_31" pointer) are
// found by id and redrawn tinted on top, so their fills are plain colours.
#include "Designs.h"
#include "Parts.h"

#include <cmath>

namespace vdr::designgen
{
namespace
{
// Shared by every small grey caption in all four groups.
const juce::Colour legendGrey { 0xffa7afb8 };
const juce::Colour gold { 0xffd9a441 };
// Centre and radius of the volume knob. The ticks and knob parts are placed from all three values,
// and the knob captions from knobX.
constexpr double knobX = 852, knobY = 318, knobRadius = 44;

// Builds the case: a soft shadow, a rack ear at each side (x 35 to 73 and 927 to 965), and between
// them the brushed front plate from x 73 to 927.
Element chassis()
{
    auto g = Element::group ("机箱");
    PathIds ids ("rk_case");
    g.add (softShadow (ids, { 37, 239, 926, 164 }, { 35, 236, 930, 167 }, 3, 2, 0.45));
    // Rack ears, each with two slotted mounting holes and their screws.
    for (const auto x : { 35.0, 927.0 })
    {
        g.add (Element::rect ({ x, 236, 38, 167 }, 3)
                   .filled (linear (0, { { 0, juce::Colour (0xff2a2d31) }, { 0.5, juce::Colour (0xff43474d) }, { 1, juce::Colour (0xff25282c) } }))
                   .stroked (juce::Colour (0xff111214), 1));
        // Slots at y 262 and 377 span x + 8 to x + 30 with radius 7, half their height, so both
        // ends are round. The screw at x + 19 sits in the middle of the 38-wide ear.
        for (const auto y : { 262.0, 377.0 })
        {
            g.add (Element::rect ({ x + 8, y - 7, 22, 14 }, 7).filled (juce::Colour (0xff0b0c0d)));
            g.add (screw (x + 19, y, 5.2, juce::Colour (0xff9ea4ab)));
        }
    }
    g.add (shadedBands ({ 73, 236, 854, 167 }, { { 0, juce::Colour (0xff3d4046) }, { 0.08, juce::Colour (0xff33363b) },
                                                  { 0.85, juce::Colour (0xff26282c) }, { 1, juce::Colour (0xff1a1b1e) } }, 24));
    g.add (Element::rect ({ 73, 236, 854, 167 }).stroked (juce::Colour (0xff111214), 1));
    // Fine brushing across the front plate.
    for (int i = 0; i < 26; ++i)
    {
        const auto y = 242.0 + i * 6.1;
        g.add (Element::rect ({ 74, y, 852, 0.6 }).filled (juce::Colours::white.withAlpha (i % 3 == 0 ? 0.05f : 0.025f)));
    }
    g.add (Element::rect ({ 74, 237, 852, 1.4 }).filled (juce::Colours::white.withAlpha (0.22f)));
    g.add (Element::rect ({ 74, 398, 852, 4 }).filled (juce::Colours::black.withAlpha (0.35f)));
    return g;
}

Element powerAndPhones()
{
    auto g = Element::group ("电源与耳机");
    g.add (Element::rect ({ 92, 283, 30, 48 }, 4).filled (juce::Colour (0xff0e0f10)).stroked (juce::Colour (0xff4a4e55), 1));
    g.add (Element::rect ({ 95, 286, 24, 42 }, 3)
               .filled (linear (90, { { 0, juce::Colour (0xff3a3c40) }, { 0.5, juce::Colour (0xff1d1e21) }, { 1, juce::Colour (0xff141517) } })));
    g.add (Element::rect ({ 95, 286, 24, 4 }, 2).filled (juce::Colours::white.withAlpha (0.2f)));
    g.add (legend (95, 302, 24, "I", legendStyle (9, juce::Colour (0xffdfe3e7))));
    g.add (legend (95, 322, 24, "O", legendStyle (9, juce::Colour (0xffdfe3e7))));
    g.add (legend (82, 352, 50, "POWER", legendStyle (7, legendGrey)));

    g.add (Element::circle (158, 307, 13).filled (radial ({ { 0, juce::Colour (0xffc9ced4) }, { 1, juce::Colour (0xff6d7278) } })));
    g.add (Element::circle (158, 307, 8.5).filled (juce::Colour (0xff2a2c30)));
    g.add (Element::circle (158, 307, 4.2).filled (juce::Colour (0xff050506)));
    g.add (legend (128, 352, 60, "PHONES", legendStyle (7, legendGrey)));
    return g;
}

// Builds the brand captions, the blue display with its glare, four voice buttons in a row and four
// page buttons in a two-by-two grid.
Element brandAndDisplay()
{
    auto g = Element::group ("显示屏");
    g.add (legend (198, 286, 170, "VELNORA", legendStyle (21, juce::Colour (0xffe9ecef), "left", "Arimo", 3)));
    g.add (legend (198, 304, 170, "CLASSIC PIANO MODULE", legendStyle (8, legendGrey, "left", "Arimo", 1.4)));
    g.add (Element::rect ({ 198, 316, 150, 1 }).filled (gold.withAlpha (0.8f)));
    g.add (legend (198, 334, 170, "CP-1  64-VOICE  STEREO", legendStyle (7.5, gold, "left", "Arimo", 1.1)));

    g.add (Element::rect ({ 380, 258, 252, 66 }, 4).filled (juce::Colour (0xff0a0b0c)).stroked (juce::Colour (0xff52565d), 1));
    g.add (Element::rect ({ 388, 265, 236, 52 }, 2)
               .filled (linear (90, { { 0, juce::Colour (0xff3f7fb8) }, { 1, juce::Colour (0xff1f4b78) } })));
    g.add (legend (398, 287, 220, "A01  CONCERT GRAND", legendStyle (14, juce::Colour (0xffe6f3ff), "left", "Arimo", 1.3)));
    g.add (legend (398, 307, 220, "REVERB HALL    CHORUS OFF", legendStyle (8.5, juce::Colour (0xffa9cff2), "left", "Arimo", 1)));
    // Glare across the lit area (x 388 to 624), 19 units tall at the left and narrowing to 6 at
    // the right.
    g.add (Element::path ("rk_glare", { polygon ({ { 388, 265 }, { 624, 265 }, { 624, 271 }, { 388, 284 } }) })
               .filled (juce::Colours::white.withAlpha (0.08f)));

    const char* voices[] = { "PIANO", "E.PIANO", "ORGAN", "STRINGS" };
    for (int i = 0; i < 4; ++i)
    {
        // Buttons 64 apart and 54 wide leave 10-unit gaps. The 64-wide caption starts 5 to the
        // left, so caption and button both centre on x + 27.
        const auto x = 382.0 + i * 64.0;
        g.add (pushButton ({ x, 338, 54, 17 }, 2.5, juce::Colour (0xffc4c9cf)));
        g.add (legend (x - 5, 370, 64, voices[i], legendStyle (7, legendGrey)));
    }

    const char* pages[] = { "BANK", "EDIT", "EXIT", "ENTER" };
    for (int i = 0; i < 4; ++i)
    {
        // i % 2 picks the column and i / 2 the row: BANK and EDIT sit at y 262, EXIT and ENTER at
        // y 306.
        const auto x = 652.0 + (i % 2) * 44.0, y = 262.0 + (i / 2) * 44.0;
        g.add (pushButton ({ x, y, 34, 15 }, 2.5, i == 3 ? gold : juce::Colour (0xff5c6168)));
        g.add (legend (x - 6, y + 27, 46, pages[i], legendStyle (6.5, legendGrey)));
    }
    return g;
}

// Builds the MIDI lamp, the power dot with its halo, and the volume knob with its scale, captions,
// offset shadow, ring, cap and pointer.
Element lampAndKnob()
{
    auto g = Element::group ("指示灯与音量");
    g.add (Element::rect ({ 757, 281, 22, 12 }, 2.5).filled (juce::Colour (0xff0b0c0d)));
    g.add (Element::rect ({ 759, 283, 18, 8 }, 1.8).withId ("jv_396").named ("MIDI指示灯").filled (juce::Colour (0xff2b3b27)));
    g.add (legend (744, 308, 48, "MIDI", legendStyle (7, legendGrey)));
    g.add (Element::circle (768, 340, 3.5).filled (juce::Colour (0xffff5a3c)));
    g.add (Element::circle (768, 340, 6).filled (juce::Colour (0x33ff5a3c)));
    g.add (legend (744, 360, 48, "POWER", legendStyle (6.5, legendGrey)));

    // Scale around the knob, from -135 to +135 degrees.
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks 27 degrees apart span -135 to +135; i = 0, 5 and 10 are longer and thicker.
        const auto a = juce::degreesToRadians (-135.0 + 27.0 * i);
        const auto inner = knobRadius + 4, outer = knobRadius + (i % 5 == 0 ? 10 : 7);
        // Angles run clockwise from straight up and y grows downward, hence sin for x and minus
        // cos for y. For i = 5 the tick runs from (852, 270) to (852, 264).
        g.add (Element::line (knobX + std::sin (a) * inner, knobY - std::cos (a) * inner, knobX + std::sin (a) * outer,
                              knobY - std::cos (a) * outer)
                   .stroked (juce::Colour (0xffc9ced4), i % 5 == 0 ? 1.6 : 1.0));
    }
    g.add (legend (knobX - 70, 396, 40, "MIN", legendStyle (6.5, legendGrey)));
    g.add (legend (knobX + 30, 396, 40, "MAX", legendStyle (6.5, legendGrey)));
    g.add (legend (knobX - 30, 396, 60, "VOLUME", legendStyle (7.5, juce::Colour (0xffdfe3e7))));

    g.add (Element::circle (knobX + 1.5, knobY + 3, knobRadius + 1).filled (juce::Colours::black.withAlpha (0.5f)));
    g.add (Element::circle (knobX, knobY, knobRadius).withId ("jv_29").named ("音量旋钮外圈").filled (juce::Colour (0xff1b1c1f))
               .stroked (juce::Colour (0xff54585f), 1.2));
    g.add (Element::circle (knobX, knobY, knobRadius - 10).withId ("jv_30").named ("音量旋钮顶面").filled (juce::Colour (0xff9da4ad))
               .stroked (juce::Colour (0xffdce1e6), 1.2));
    // The pointer stands at ten o'clock.
    const auto a = juce::degreesToRadians (-60.0);
    // (px, py) is the pointer direction (ux, uy) turned a quarter turn, and it sets the pointer's
    // width. At -60 degrees ux ≈ -0.87 and uy = -0.5, which points up and to the left.
    const auto ux = std::sin (a), uy = -std::cos (a), px = -uy, py = ux;
    // The bar spans 8 to 30 units out and is 4.4 wide, so it stays inside the cap's radius of 34.
    const auto r0 = 8.0, r1 = knobRadius - 14, half = 2.2;
    g.add (Element::path ("jv_31", { polygon ({ { knobX + ux * r0 + px * half, knobY + uy * r0 + py * half },
                                                 { knobX + ux * r1 + px * half, knobY + uy * r1 + py * half },
                                                 { knobX + ux * r1 - px * half, knobY + uy * r1 - py * half },
                                                 { knobX + ux * r0 - px * half, knobY + uy * r0 - py * half } }) })
               .named ("音量旋钮指针").filled (juce::Colour (0xff1a1b1e)));
    return g;
}
} // namespace

// Assembles the four groups in a fixed order. The art bounds span both rack ears, x 35 to 965, and
// run in y from 235 to just past the case's bottom edge.
Document classicRackDesign()
{
    Document d;
    d.name = "Classic Rack Piano";
    d.hasArtBounds = true;
    d.artBounds = { 35, 235, 930, 169.26 };
    d.elements = { chassis(), powerAndPhones(), brandAndDisplay(), lampAndKnob() };
    return d;
}
} // namespace vdr::designgen
