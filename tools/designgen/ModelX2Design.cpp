// "Model X2": a coral toy keyboard with 54 keys, a carrying handle, two round drilled speakers
// and a cream control panel with coloured play buttons and a red LED counter.
#include "Designs.h"
#include "PianoKeys.h"
#include "Parts.h"

namespace vdr::designgen
{
namespace
{
namespace modelX2
{
// Coral colours the case, the speaker faces and the brand word; ink colours the panel labels.
const juce::Colour coral { 0xffe8564a };
const juce::Colour ink { 0xff5a4a44 };

Element caseBody()
{
    auto g = Element::group ("机身");
    PathIds ids ("x2_case");
    // A 940 x 352 case with 44-unit corners. The top highlight starts 67 in from each side, well
    // clear of them.
    const juce::Rectangle<double> body { 29, 186, 940, 352 };
    g.add (softShadow (ids, { 31, 192, 936, 348 }, body, 44, 3, 0.4));
    g.add (mouldedCase (body, 44, { coral, juce::Colour (0xffff8a7a), juce::Colour (0xffa8352e), juce::Colour (0xff8e2b26), 46, 80 }));
    g.add (Element::rect ({ 96, 189, 808, 5 }, 2.5).filled (juce::Colours::white.withAlpha (0.32f)));
    // The carrying handle is a slot moulded through the top of the case.
    g.add (Element::rect ({ 420, 195, 160, 15 }, 7.5).filled (juce::Colour (0xffa53630)));
    g.add (Element::rect ({ 424, 197, 152, 11 }, 5.5).filled (juce::Colour (0xff3a1210)));
    g.add (Element::rect ({ 40, 528, 920, 8 }, 4).filled (juce::Colours::black.withAlpha (0.18f)));
    return g;
}

Element speakers()
{
    auto g = Element::group ("扬声器");
    PathIds ids ("x2_grille");
    // Speaker centres at 127 and 873 mirror each other about x 500.
    for (const auto cx : { 127.0, 873.0 })
    {
        const auto cy = 274.0;
        // A white disc 1.5 lower shows as a rim below the 66-unit gradient ring. The coral face of
        // radius 60 lies inside the ring.
        g.add (Element::circle (cx, cy + 1.5, 66).filled (juce::Colours::white.withAlpha (0.25f)));
        g.add (Element::circle (cx, cy, 66).filled (linear (90, { { 0, juce::Colour (0xffb8413a) }, { 1, juce::Colour (0xfff27366) } })));
        g.add (Element::circle (cx, cy, 60).filled (coral));
        // Four rings 12.5 apart give 1 + 6 + 12 + 18 + 24 = 61 holes. The outer ring at radius 50
        // plus the 3.6 hole and its rim stays inside the 60-unit face.
        g.add (roundGrille (ids, cx, cy, 4, 12.5, 3.6, juce::Colour (0xff2b0c0a), juce::Colour (0xffffa396)));
    }
    return g;
}

Element panel()
{
    auto g = Element::group ("面板");
    // A darker copy of the panel, 2 units wider on each side and 4 lower, shows as its edge and
    // underside.
    g.add (Element::rect ({ 224, 220, 552, 118 }, 18).filled (juce::Colour (0xffa53a33)));
    g.add (Element::rect ({ 226, 216, 548, 118 }, 18)
               .filled (linear (90, { { 0, juce::Colour (0xfffffdf8) }, { 1, juce::Colour (0xffeee7d8) } }))
               .stroked (juce::Colour (0xffcfc4b1), 1));

    // Song counter.
    g.add (Element::rect ({ 244, 230, 92, 48 }, 6).filled (juce::Colour (0xff2b2624)));
    g.add (Element::rect ({ 250, 235, 80, 38 }, 3).filled (juce::Colour (0xff3a0d0b)));
    // The counter's digits are centred in the 80-wide screen.
    g.add (legend (250, 266, 80, "08", legendStyle (28, juce::Colour (0xffff4234), "center", "Arimo", 4)));
    g.add (legend (244, 296, 92, "SONG", legendStyle (8, ink)));

    const std::pair<juce::Colour, const char*> big[] = { { juce::Colour (0xffffc933), "PLAY" },
                                                        { juce::Colour (0xff3d8ee8), "TEMPO" },
                                                        { juce::Colour (0xff4cbf5a), "SOUND" } };
    for (int i = 0; i < 3; ++i)
    {
        // Three round play buttons 46 apart, with centres at x 382, 428 and 474.
        const auto cx = 382.0 + i * 46.0;
        g.add (pushButton ({ cx - 16, 236, 32, 32 }, 16, big[i].first));
        g.add (legend (cx - 24, 296, 48, big[i].second, legendStyle (8, ink)));
    }

    const std::pair<juce::Colour, const char*> voices[] = {
        { juce::Colour (0xffff9fb5), "PIANO" }, { juce::Colour (0xffffd08a), "GUITAR" }, { juce::Colour (0xffb6e3a0), "VIOLIN" },
        { juce::Colour (0xff9fd4ff), "FLUTE" }, { juce::Colour (0xffd5b8ff), "TRUMPET" }, { juce::Colour (0xffffe98a), "DRUMS" },
    };
    for (int i = 0; i < 6; ++i)
    {
        // Voice buttons fill a 3 x 2 grid: i % 3 picks the column and i / 3 the row. So index 4,
        // TRUMPET, sits at x 564, y 272.
        const auto x = 518.0 + (i % 3) * 46.0, y = 232.0 + (i / 3) * 40.0;
        g.add (pushButton ({ x, y, 36, 14 }, 7, voices[i].first));
        g.add (legend (x - 8, y + 25, 52, voices[i].second, legendStyle (6.5, ink)));
    }

    g.add (legend (664, 252, 100, "VELNORA", legendStyle (15, coral, "center", "Arimo", 1.6)));
    g.add (legend (664, 284, 100, "X2", legendStyle (26, juce::Colour (0xff3d8ee8), "center", "Arimo", 2)));
    g.add (legend (664, 300, 100, "54 FUN KEYS", legendStyle (7, ink)));
    // The feature line is 512 wide from x 244, centred on the panel's middle at x 500.
    g.add (legend (244, 324, 512, utf8 ("RECORD  \xc2\xb7  PLAYBACK  \xc2\xb7  8 RHYTHMS  \xc2\xb7  16 SOUNDS"), legendStyle (7, juce::Colour (0xff9c8f86), "center", "Arimo", 1.2)));
    return g;
}

Element keyBed()
{
    auto g = Element::group ("琴键槽");
    g.add (Element::rect ({ 44, 341, 912, 187 }, 8).filled (juce::Colour (0xff3a1411)).stroked (juce::Colour (0xffff9588), 1));
    return g;
}

Element keys()
{
    // Notes 48 to 101 give the 54 keys, laid out over x 50 to 950 and y 346 to 522.
    return pianoKeys ({ { 48, 101, { 50, 346, 900, 176 }, 1.6, 0.6, 0.56 }, "x2_k",
                        juce::Colour (0xfffcfaf4), juce::Colour (0xffe2dbcc), juce::Colour (0xff1e1c1d), juce::Colour (0xff423e3f),
                        4, 11, 3, 2.5, 14, 2, 5, 1, 0.28f, 0.4f, 9 });
}
} // namespace modelX2
} // namespace

Document modelX2Design()
{
    Document d;
    d.name = "Model X2";
    d.hasArtBounds = true;
    d.artBounds = { 27.2, 184.4, 943.2, 357.6 };
    d.elements = { modelX2::caseBody(), modelX2::speakers(), modelX2::panel(), modelX2::keyBed(), modelX2::keys() };
    return d;
}
} // namespace vdr::designgen
