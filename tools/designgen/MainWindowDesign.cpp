// The plug-in window, 1000 x 660: backdrop, top bar with the logo and the preset frame, the
// model label with its arrows, the speaker-distance slider with its captions, the parameter
// area and the About page's background and close cross. The editor draws these by name.
#include "Designs.h"
#include "Parts.h"

#include <cmath>

namespace vdr::designgen
{
namespace
{
// Shared palette. Text fills the label, readouts, arrow, cross and logo letters. Dim text is for
// captions and the preset menu triangle. Accent is the slider's accent and the logo's O. Frame
// outlines the pill, the arrow circle and the preset frame.
const juce::Colour text { 0xffeff1f3 };
const juce::Colour dimText { 0xff8d96a0 };
const juce::Colour accent { 0xffef5650 };
const juce::Colour frame { 0xff4a515b };

// The model label, slider captions and preset name go through here, so they share Noto Sans with
// no extra letter spacing. Only size, colour and alignment vary, and alignment is centred unless
// given.
TextStyle uiText (double size, juce::Colour colour, const juce::String& alignment = "center")
{
    return legendStyle (size, colour, alignment, "Noto Sans", 0);
}

// The big areas are shaded with flat bands: see shadedBands.
Element backdrop()
{
    // The backdrop spans the whole 1000 x 660 window in 44 bands of 15 units, its colour passing
    // through four stops from top to bottom.
    auto g = Element::group ("主背景").withGeometry ({ 0, 0, 1000, 660 });
    g.add (shadedBands ({ 0, 0, 1000, 660 }, { { 0, juce::Colour (0xff292e35) }, { 0.36, juce::Colour (0xff323842) },
                                                { 0.66, juce::Colour (0xff23272d) }, { 1, juce::Colour (0xff1e2227) } }, 44));
    return g;
}

Element parameterArea()
{
    // Covers the window below y 430. Its last 14 units lie under the bottom bar, which comes later
    // in the element list. Eight bands of 28.75 units carry its two-stop gradient.
    auto g = Element::group ("底部参数栏").withGeometry ({ 0, 430, 1000, 230 });
    g.add (shadedBands ({ 0, 430, 1000, 230 }, { { 0, juce::Colour (0xff23272d) }, { 1, juce::Colour (0xff191c20) } }, 8));
    g.add (Element::rect ({ 0, 430, 1000, 1 }).filled (juce::Colours::white.withAlpha (0.08f)));
    return g;
}

std::vector<Element> modelLabel()
{
    // Only the right-hand arrow is built here. Its circle is centred in the 40 x 44 group at (620,
    // 109), level with the pill's middle, and the chevron spans y 99 to 119 around the same
    // centre.
    auto arrow = Element::group ("琴型切换按钮（右）").withGeometry ({ 600, 87, 40, 44 });
    arrow.add (Element::circle (620, 109, 13).filled (juce::Colour (0xff2f343c)).stroked (frame, 1));
    arrow.add (Element::path ("ui_arrow", { polygon ({ { 616.5, 101.5 }, { 619, 99 }, { 629, 109 }, { 619, 119 }, { 616.5, 116.5 }, { 624, 109 } }) })
                   .filled (text));
    // The pill's corner radius of 22 is half its 44-unit height, so its ends are full semicircles;
    // it is centred on x 500.
    return {
        Element::rect ({ 400, 87, 200, 44 }, 22).named ("矩形")
            .filled (linear (90, { { 0, juce::Colour (0xff363c45) }, { 1, juce::Colour (0xff2a2f36) } }))
            .stroked (frame, 1),
        // The label's box stops short of the pill's rounded ends, so a long name shrinks before it
        // reaches the border.
        Element::text ({ 410, 99.5, 180, 22 }, "Model X", uiText (16, text)).named ("文字"),
        arrow,
    };
}

std::vector<Element> distanceSlider()
{
    // The slider's settings travel as a dynamic object of named properties, with colours passed as
    // hex strings through hex(). The range 0 to 1 with default 0.5 matches the 0.50 readout placed
    // under it.
    auto control = juce::var (new juce::DynamicObject());
    auto* c = control.getDynamicObject();
    c->setProperty ("minimum", 0);
    c->setProperty ("maximum", 1);
    c->setProperty ("defaultValue", 0.5);
    c->setProperty ("thumbSize", 16);
    c->setProperty ("trackThickness", 4);
    c->setProperty ("trackColor", "#3a4049");
    c->setProperty ("accentColor", hex (accent));
    c->setProperty ("indicatorColor", hex (text));
    // The slider runs from x 360 to 640, centred on 500 like the Distance caption and the readout.
    // Close ends and Far begins 8 units from its ends, aligned right and left so they sit against
    // the track.
    return {
        Element::slider ({ 360, 362, 280, 22 }, control).named ("滑杆").stroked (juce::Colour (0xff15171a), 1.5),
        Element::text ({ 400, 340, 200, 16 }, "Distance", uiText (12, juce::Colour (0xffaab2bb))).named ("距离文字"),
        Element::text ({ 296, 367, 56, 14 }, "Close", uiText (11, dimText, "right")).named ("近文字"),
        Element::text ({ 648, 367, 56, 14 }, "Far", uiText (11, dimText, "left")).named ("远文字"),
        Element::text ({ 450, 388, 100, 14 }, "0.50", uiText (11, text)).named ("距离文字 副本"),
    };
}

std::vector<Element> bars()
{
    // The 58-unit top bar uses ten bands of 5.8 units, a faint white line on its first row and a
    // dark line on its last row at y 57.
    auto top = Element::group ("顶栏").withGeometry ({ 0, 0, 1000, 58 });
    top.add (shadedBands ({ 0, 0, 1000, 58 }, { { 0, juce::Colour (0xff343a43) }, { 1, juce::Colour (0xff272b32) } }, 10));
    top.add (Element::rect ({ 0, 0, 1000, 1 }).filled (juce::Colours::white.withAlpha (0.07f)));
    top.add (Element::rect ({ 0, 57, 1000, 1 }).filled (juce::Colours::black.withAlpha (0.55f)));

    // The bottom bar fills the last 14 units of the 660-unit window, with a dark line along its
    // top row.
    auto bottom = Element::group ("底栏").withGeometry ({ 0, 646, 1000, 14 });
    bottom.add (Element::rect ({ 0, 646, 1000, 14 }).filled (linear (90, { { 0, juce::Colour (0xff272b32) }, { 1, juce::Colour (0xff1c1f24) } })));
    bottom.add (Element::rect ({ 0, 646, 1000, 1 }).filled (juce::Colours::black.withAlpha (0.5f)));

    // The logo letters, scaled from the logo design to 18 units high.
    auto logo = Element::group ("logo").withGeometry ({ 26, 20, 100, 18 });
    // The logo's placed letters are mapped from their bounds onto a box at (26, 20). The scale is
    // 18 / 196.292, about 0.0917, and the offsets send the bounds' top-left corner to that point.
    // The word is then about 81 units wide and ends near x 107, before TONEMARK at x 116.
    const auto source = logoLetterBounds();
    const auto scale = 18.0 / source.getHeight();
    PathIds ids ("ui_logo");
    const auto letters = logoLetters();
    for (std::size_t i = 0; i < letters.size(); ++i)
    {
        std::vector<Contour> shape;
        for (const auto& c : letters[i])
            shape.push_back (transformed (c, scale, 26 - source.getX() * scale, 20 - source.getY() * scale));
        // Index 1 is the O, drawn in the accent colour as in the logo design's red letter.
        logo.add (Element::path (ids.next(), shape).filled (i == 1 ? accent : text));
    }
    logo.add (legend (116, 35, 80, "TONEMARK", legendStyle (8, dimText, "left", "Arimo", 2.4)));

    // The preset frame is 230 wide from x 385, so it too is centred on 500. The small downward
    // triangle near its right end is the menu marker.
    auto presetFrame = Element::group ("预设边框").withGeometry ({ 385, 8, 230, 42 });
    presetFrame.add (Element::rect ({ 385, 8, 230, 42 }, 8).filled (juce::Colour (0xff1e2227)).stroked (frame, 1));
    presetFrame.add (Element::path ("ui_preset_open", { polygon ({ { 593, 26.5 }, { 601, 26.5 }, { 597, 31.5 } }) }).filled (dimText));

    return {
        top,
        bottom,
        Element::rect ({ 0, 0, 259, 58 }).named ("logo点击判定框").hidden().filled (juce::Colours::white.withAlpha (0.06f)),
        logo,
        presetFrame,
        // Centred in the frame and ending well before the menu triangle at x 593.
        Element::text ({ 419, 25, 162, 18 }, "Classic Model X", uiText (15, text)).named ("预设名称文字"),
        Element::text ({ 395, 11.5, 210, 12 }, "Presets", legendStyle (9, dimText, "center", "Noto Sans", 1.2)).named ("预设文字"),
    };
}

std::vector<Element> aboutPage()
{
    // The About background fills the space between the two bars, y 58 to 646. It starts hidden,
    // like the close cross and its hit box.
    auto background = Element::group ("关于界面背景").withGeometry ({ 0, 58, 1000, 588 }).hidden();
    background.add (shadedBands ({ 0, 58, 1000, 588 }, { { 0, juce::Colour (0xff262b32) }, { 1, juce::Colour (0xff1c2025) } }, 10));
    // An opaque card fills far faster than a translucent one of the same size.
    background.add (Element::rect ({ 40, 72, 920, 556 }, 14).filled (juce::Colour (0xff252a30)).stroked (juce::Colours::white.withAlpha (0.07f), 1));

    // A cross of two bars turned by 45 degrees about the close box's centre.
    const double cx = 967, cy = 29, arm = 9, half = 1.3;
    std::vector<juce::Point<double>> cross;
    // Outline of a plus sign with arms reaching 9 from the centre and 2.6 thick, going round from
    // the top arm.
    const double outline[][2] = { { -half, -arm }, { half, -arm }, { half, -half }, { arm, -half }, { arm, half }, { half, half },
                                  { half, arm }, { -half, arm }, { -half, half }, { -arm, half }, { -arm, -half }, { -half, -half } };
    // With r = cos 45° = sin 45°, each point (x, y) becomes ((x - y)r, (x + y)r), a 45° turn. For
    // example, the top arm's corner (1.3, -9) lands at about (7.28, -5.44) from the centre, well
    // inside the 24-unit box.
    const auto r = std::sqrt (0.5);
    for (const auto& p : outline)
        cross.push_back ({ cx + (p[0] - p[1]) * r, cy + (p[0] + p[1]) * r });

    auto close = Element::group ("返回叉号").withGeometry ({ cx - 12, cy - 12, 24, 24 }).hidden();
    close.add (Element::path ("ui_close", { polygon (cross) }).filled (text));

    // The close hit box spans x 934 to the window's right edge and the full bar height; the cross
    // centre (967, 29) is its centre.
    return {
        background,
        Element::rect ({ 934, 0, 66, 58 }).named ("叉号点击判定框").hidden().filled (juce::Colours::white.withAlpha (0.08f)),
        close,
    };
}
} // namespace

Document mainWindowDesign()
{
    Document d;
    d.name = "Velnora Dravo Zazi";
    // The backdrop and parameter area come first, then each part's elements are appended in turn,
    // so the about page's elements end the list.
    d.elements = { backdrop(), parameterArea() };
    for (const auto& part : { modelLabel(), distanceSlider(), bars(), aboutPage() })
        d.elements.insert (d.elements.end(), part.begin(), part.end());
    return d;
}
} // namespace vdr::designgen
