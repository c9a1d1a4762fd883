/*
 * Renders designs into black-cleared RGB images and samples single pixels or ink extents to check
 * fills, gradients, key tinting by note level, lamp and knob tinting, sliders, opacity, rotation,
 * visibility, fitting into an area and text layout. render draws a whole design through draw into
 * the image bounds or a given area; the drawNamed lambdas instead draw one top-level element with
 * RenderOptions. Samples are given in design units, doubled to pixels, and compared per channel
 * within a tolerance of 2.
 */
#include <gtest/gtest.h>

#include "DesignFixtures.h"
#include "ui/VdrLookAndFeel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

using vdr::test::designJson;
using vdr::test::loadDesign;

namespace
{
/** A small design with one element of each kind the tests probe, 240 x 100 design units, no
    stored art bounds (the background rectangle gives them). Drawn at scale 2, design (x, y) is
    pixel (2x, 2y). Every sample point below lies inside a flat area, away from any edge. */
const std::string fixtureJson = designJson (R"([
    {"type":"rect","name":"背景","geometry":{"x":0,"y":0,"width":240,"height":100},"fill":{"type":"solid","color":"#202428"}},
    {"type":"rect","name":"渐变","geometry":{"x":150,"y":0,"width":20,"height":100},
     "fill":{"type":"linear","angle":90,"stops":[{"position":0.9,"color":"#0000ff"},{"position":0.1,"color":"#ff0000"}]}},
    {"type":"group","name":"琴键","children":[
        {"type":"rect","name":"键床","geometry":{"x":5,"y":5,"width":50,"height":90},"fill":{"type":"solid","color":"#505050"}},
        {"type":"rect","name":"白键 60","geometry":{"x":10,"y":10,"width":20,"height":80},"fill":{"type":"solid","color":"#e8d8c8"}},
        {"type":"rect","name":"白键前端平面","geometry":{"x":10,"y":80,"width":20,"height":10},"fill":{"type":"solid","color":"#c8b8a8"}},
        {"type":"rect","name":"白键 62","geometry":{"x":30,"y":10,"width":20,"height":80},
         "fill":{"type":"linear","stops":[{"position":0,"color":"#e8d8c8"},{"position":1,"color":"#e8d8c8"}]}},
        {"type":"rect","name":"黑键 61","geometry":{"x":24,"y":10,"width":12,"height":50},"fill":{"type":"solid","color":"#302010"}}]},
    {"type":"rect","name":"遮挡","geometry":{"x":0,"y":40,"width":15,"height":10},"fill":{"type":"solid","color":"#00ff00"}},
    {"type":"rect","id":"jv_396","geometry":{"x":60,"y":10,"width":10,"height":10},"fill":{"type":"solid","color":"#404040"}},
    {"type":"ellipse","id":"jv_29","geometry":{"x":60,"y":30,"width":20,"height":20},"fill":{"type":"solid","color":"#808080"}},
    {"type":"slider","name":"滑杆","geometry":{"x":80,"y":70,"width":60,"height":20},"fill":{"type":"solid","color":"#101010"},
     "control":{"minimum":0,"maximum":10,"defaultValue":5,"thumbSize":10,"trackThickness":4,
                "trackColor":"#ff0000ff","accentColor":"#ff00ff00","indicatorColor":"#ffff0000"}},
    {"type":"group","name":"滑杆组","children":[
        {"type":"slider","geometry":{"x":80,"y":40,"width":60,"height":20},
         "control":{"minimum":0,"maximum":10,"defaultValue":5,"thumbSize":10,"trackThickness":4,
                    "trackColor":"#ff0000ff","accentColor":"#ff00ff00","indicatorColor":"#ffff0000"}}]},
    {"type":"group","name":"半透明","opacity":0.5,"children":[
        {"type":"rect","opacity":0.5,"geometry":{"x":90,"y":10,"width":20,"height":20},"fill":{"type":"solid","color":"#ffffff"}}]},
    {"type":"rect","name":"旋转","geometry":{"x":195,"y":40,"width":40,"height":10,"rotation":90},"fill":{"type":"solid","color":"#ff00ff"}},
    {"type":"rect","name":"隐藏","visible":false,"geometry":{"x":180,"y":10,"width":10,"height":10},"fill":{"type":"solid","color":"#ffffff"}},
    {"type":"line","name":"线","geometry":{"x":180,"y":50,"width":10,"height":0},"fill":{"type":"solid","color":"#ffffff"}},
    {"type":"rect","name":"零宽描边","geometry":{"x":180,"y":70,"width":10,"height":10},"stroke":{"enabled":true,"width":0,"color":"#ffffff"}}])");

// Channels as floats on the 0-255 scale, so blended expectations may fall between integers.
struct Rgb
{
    float r, g, b;
};

// The fixture's background fill #202428 as channels.
constexpr Rgb background { 32, 36, 40 };

Rgb rgb (juce::uint32 argb)
{
    const juce::Colour c (argb);
    return { (float) c.getRed(), (float) c.getGreen(), (float) c.getBlue() };
}

/** The colour blended toward a target by a fraction, the way a tint or a lamp level moves it. */
Rgb towards (Rgb from, Rgb to, float amount)
{
    // For example towards (#e8d8c8, black, 0.34) keeps 0.66 of each channel, so red 232 becomes
    // 153.12.
    return { from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount, from.b + (to.b - from.b) * amount };
}

struct Sample
{
    const char* name;
    float x, y;   ///< design units
    Rgb expected;
};

// levels points at one value per note or is null, lamp is the lamp level and knob the knob tint;
// area and image are both in pixels.
juce::Image render (const vdr::VectorDesign& design, int width, int height, const float* levels, float lamp, float knob,
                    std::optional<juce::Rectangle<float>> area = std::nullopt)
{
    static const vdr::VdrLookAndFeel lookAndFeel;
    // Cleared to black, so anything not drawn reads as 0, 0, 0.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    // Without an explicit area the design is fitted into the whole image.
    design.draw (g, lookAndFeel, area.value_or (image.getBounds().toFloat()), levels, lamp, knob);
    return image;
}

void expectPixel (const juce::Image& image, int x, int y, Rgb expected, float tolerance = 2.0f)
{
    const auto c = image.getPixelAt (x, y);
    EXPECT_NEAR (c.getRed(), expected.r, tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR (c.getGreen(), expected.g, tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR (c.getBlue(), expected.b, tolerance) << "at " << x << ", " << y;
}

void expectSamples (const juce::Image& image, std::initializer_list<Sample> samples)
{
    for (const auto& s : samples)
    {
        SCOPED_TRACE (s.name);
        // Design units are doubled and rounded, which matches drawing the 240 x 100 art bounds
        // into a 480 x 200 image.
        expectPixel (image, juce::roundToInt (s.x * 2.0f), juce::roundToInt (s.y * 2.0f), s.expected);
    }
}
} // namespace

TEST (DesignRendering, DrawsEachElementKindWithKeysTintedLampLitAndKnobDarkened)
{
    const auto design = loadDesign (fixtureJson);
    // No metadata stores art bounds here; the 240 x 100 background rectangle supplies them.
    ASSERT_EQ (design->artBounds, juce::Rectangle<float> (0.0f, 0.0f, 240.0f, 100.0f));

    std::array<float, 128> levels {};
    // Key 62 has a gradient fill, so of these three notes only 60 and 61 change colour.
    levels[60] = levels[61] = levels[62] = 1.0f;
    // Lamp level 0.5 blends half way to lampColourArgb and knob tint -0.3 darkens 30 % toward
    // black; the slider's default 5 in 0..10 puts its thumb mid-way along its 60 units, at x 110.
    const auto image = render (*design, 480, 200, levels.data(), 0.5f, -0.3f);

    const auto whiteKey = rgb (0xffe8d8c8), black = rgb (0xff000000), white = rgb (0xffffffff);
    // The gradient at angle 90 runs top to bottom with its stops sorted by position: red holds to
    // y 10, blue from y 90, and y 50 lies midway. The green rectangle comes later in the array,
    // yet the key shows at x 12 because the keyboard group is drawn last. Two opacities of 0.5
    // give alpha 0.25, which is 64/255. The rotated rectangle turns about its centre (215, 45)
    // into x 210 to 220, y 25 to 65.
    expectSamples (image, {
        { "background", 230.0f, 95.0f, background },
        { "gradient, flat first colour at the top", 160.0f, 4.0f, rgb (0xffff0000) },
        { "gradient, flat last colour at the bottom", 160.0f, 96.0f, rgb (0xff0000ff) },
        { "gradient, half-way between the stops", 160.0f, 50.0f, { 127.5f, 0.0f, 127.5f } },
        { "white key at level 1: 34 % toward black", 15.0f, 70.0f, towards (whiteKey, black, 0.34f) },
        { "its front face darkens with it", 20.0f, 85.0f, towards (rgb (0xffc8b8a8), black, 0.34f) },
        { "black key at level 1: 52 % toward white", 30.0f, 30.0f, towards (rgb (0xff302010), white, 0.52f) },
        { "a gradient key is never tinted", 40.0f, 70.0f, whiteKey },
        { "key bed belongs to no key", 7.0f, 45.0f, rgb (0xff505050) },
        { "the keyboard lies above later elements", 12.0f, 45.0f, towards (whiteKey, black, 0.34f) },
        { "the later element beside the keyboard", 2.0f, 45.0f, rgb (0xff00ff00) },
        { "lamp at half level", 65.0f, 15.0f, towards (rgb (0xff404040), rgb (vdr::lampColourArgb), 0.5f) },
        { "knob tint -0.3", 70.0f, 40.0f, towards (rgb (0xff808080), black, 0.3f) },
        { "slider body", 82.0f, 72.0f, rgb (0xff101010) },
        { "slider thumb at its default value", 110.0f, 80.0f, rgb (0xffff0000) },
        { "slider accent before the thumb", 90.0f, 80.0f, rgb (0xff00ff00) },
        { "slider track after the thumb", 130.0f, 80.0f, rgb (0xff0000ff) },
        { "opacities multiply down a group: alpha 0.25", 100.0f, 20.0f, towards (background, white, 64.0f / 255.0f) },
        { "rotated about its own centre", 215.0f, 30.0f, rgb (0xffff00ff) },
        { "where it lay before turning", 200.0f, 45.0f, background },
        { "hidden element", 185.0f, 15.0f, background },
        { "a line draws no fill", 185.0f, 50.0f, background },
        { "a stroke of width 0", 180.0f, 75.0f, background },
    });
}

// A null level array, a zero level, or a level on another note leaves every colour as drawn: the
// front face follows key 60, not the lit key 61.
TEST (DesignRendering, WithoutLevelsKeysLampAndKnobKeepTheirColours)
{
    const auto design = loadDesign (fixtureJson);
    std::array<float, 128> levels {};
    levels[61] = 1.0f;

    struct Row { const char* name; const float* levels; Sample sample; };
    const Row rows[] = {
        { "no levels given", nullptr, { "white key", 15.0f, 70.0f, rgb (0xffe8d8c8) } },
        { "level 0", levels.data(), { "white key", 15.0f, 70.0f, rgb (0xffe8d8c8) } },
        { "level 0 on the key, 1 on the next", levels.data(), { "front face", 20.0f, 85.0f, rgb (0xffc8b8a8) } },
        { "lamp at level 0", nullptr, { "lamp", 65.0f, 15.0f, rgb (0xff404040) } },
        { "knob tint 0", nullptr, { "knob", 70.0f, 40.0f, rgb (0xff808080) } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        expectSamples (render (*design, 480, 200, row.levels, 0.0f, 0.0f), { row.sample });
    }
}

TEST (DesignRendering, FitsTheArtBoundsIntoTheAreaCentred)
{
    // Art bounds 920 x 340 into 460 x 340: scale 0.5, the art 170 high and centred vertically.
    const auto fitted = loadDesign (designJson (R"([
        {"type":"rect","geometry":{"x":40,"y":164,"width":920,"height":340},"fill":{"type":"solid","color":"#ffffff"}},
        {"type":"rect","geometry":{"x":0,"y":0,"width":40,"height":660},"fill":{"type":"solid","color":"#ff0000"}}])",
        R"("metadata":{"artBounds":{"x":40,"y":164,"width":920,"height":340}})"));

    // The 170-high art is centred in 340, so it spans pixel rows 85 to 255 and rows 80 and 260
    // stay black.
    const auto image = render (*fitted, 460, 340, nullptr, 0.0f, 0.0f);
    expectPixel (image, 230, 80, { 0, 0, 0 });
    expectPixel (image, 230, 90, { 255, 255, 255 });
    expectPixel (image, 230, 250, { 255, 255, 255 });
    expectPixel (image, 230, 260, { 0, 0, 0 });
    expectPixel (image, 2, 170, { 255, 255, 255 });  // the art's left edge; what lies left of it is clipped

    // Drawn into part of the image, the design stays inside that part.
    const auto inset = render (*fitted, 460, 340, nullptr, 0.0f, 0.0f, juce::Rectangle<float> (100.0f, 100.0f, 92.0f, 34.0f));
    expectPixel (inset, 146, 117, { 255, 255, 255 });
    expectPixel (inset, 98, 117, { 0, 0, 0 });
    expectPixel (inset, 146, 98, { 0, 0, 0 });

    // Without art bounds the design size is fitted; an area without width draws nothing.
    const auto whole = loadDesign (designJson (R"([{"type":"rect","visible":false,"geometry":{"x":0,"y":0,"width":10,"height":10}},
        {"type":"rect","geometry":{"x":100,"y":0,"width":900,"height":660},"fill":{"type":"solid","color":"#ffffff"}}])"));
    // The fitted size includes the hidden 10 x 10 rectangle at the origin: bounds 1000 x 660 fit
    // 500 x 330 at scale 0.5, so the white rectangle at design x 100 starts at pixel 50 and pixel
    // 45 stays black.
    const auto halfSize = render (*whole, 500, 330, nullptr, 0.0f, 0.0f);
    expectPixel (halfSize, 45, 160, { 0, 0, 0 });
    expectPixel (halfSize, 55, 160, { 255, 255, 255 });
    const auto none = render (*whole, 500, 330, nullptr, 0.0f, 0.0f, juce::Rectangle<float> (0.0f, 0.0f, 0.0f, 330.0f));
    expectPixel (none, 250, 160, { 0, 0, 0 });
}

// drawElementNamed finds only top-level names and applies its options to that element alone; the
// lambda adds a scale of 2 so samples use the same design-to-pixel rule.
TEST (DesignRendering, NamedElementsTakeOverridesThatTheirChildrenDoNot)
{
    const auto design = loadDesign (fixtureJson);
    const vdr::VdrLookAndFeel lookAndFeel;

    auto drawNamed = [&] (const char* name, vdr::RenderOptions options)
    {
        juce::Image image (juce::Image::RGB, 480, 200, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        design->drawElementNamed (g, juce::String::fromUTF8 (name), lookAndFeel, options);
        return image;
    };

    vdr::RenderOptions atEnd;
    // Value 10 is the maximum, so the thumb's centre moves to 135, the slider's right end 140 less
    // half its 10-unit thumb.
    atEnd.sliderValue = 10.0;
    expectSamples (drawNamed ("滑杆", atEnd), { { "thumb at the end", 135.0f, 80.0f, rgb (0xffff0000) },
                                               { "accent up to it", 110.0f, 80.0f, rgb (0xff00ff00) } });

    // Values are clamped to the range, so 25 draws like 10.
    atEnd.sliderValue = 25.0;
    expectSamples (drawNamed ("滑杆", atEnd), { { "beyond the maximum stays at the end", 135.0f, 80.0f, rgb (0xffff0000) } });

    atEnd.sliderValue = 10.0;
    // Options stop at the named group: its child slider stays at 5 with the thumb at 110, and the
    // track after it is still blue at 135.
    expectSamples (drawNamed ("滑杆组", atEnd), { { "a child keeps its own value", 110.0f, 50.0f, rgb (0xffff0000) },
                                                 { "not the override", 135.0f, 50.0f, rgb (0xff0000ff) } });

    vdr::RenderOptions forced;
    expectSamples (drawNamed ("隐藏", forced), { { "hidden", 185.0f, 15.0f, { 0, 0, 0 } } });
    // forceVisible draws an element whose visible flag is false.
    forced.forceVisible = true;
    expectSamples (drawNamed ("隐藏", forced), { { "forced visible", 185.0f, 15.0f, { 255, 255, 255 } } });
    // 白键 60 sits inside a group, so no top-level element has that name and nothing is drawn.
    expectSamples (drawNamed ("白键 60", forced), { { "not a top-level name", 15.0f, 70.0f, { 0, 0, 0 } } });
}

TEST (DesignRendering, DegenerateFillsDrawWithoutFault)
{
    // A gradient whose ends coincide (a path without geometry), a fill without type and stops,
    // a radial gradient without stops: the first gives its last colour, the others nothing.
    const auto design = loadDesign (designJson (R"([
        {"type":"path","id":"p","nodes":[{"x":0,"y":0},{"x":50,"y":0},{"x":50,"y":50},{"x":0,"y":50}],"closed":true,
         "fill":{"type":"linear","stops":[{"position":0,"color":"#ff0000"},{"position":1,"color":"#00ff00"}]}},
        {"type":"rect","geometry":{"x":50,"y":0,"width":50,"height":50},"fill":{}},
        {"type":"ellipse","geometry":{"x":0,"y":50,"width":50,"height":50},"fill":{"type":"radial"}},
        {"type":"knob","geometry":{"x":50,"y":50,"width":50,"height":50},"fill":{"type":"solid","color":"#ffffff"}}])",
        R"("metadata":{"artBounds":{"x":0,"y":0,"width":100,"height":100}})"));

    // Each element fills its own 50 x 50 quarter of the 100 x 100 image, so one pixel per quarter
    // checks it.
    const auto image = render (*design, 100, 100, nullptr, 0.0f, 0.0f);
    expectPixel (image, 25, 25, { 0, 255, 0 });
    expectPixel (image, 75, 25, { 0, 0, 0 });
    expectPixel (image, 25, 75, { 0, 0, 0 });
    expectPixel (image, 75, 75, { 0, 0, 0 });  // a knob without its control draws nothing
}

namespace
{
/** Rows and columns of an image that hold ink (any channel above 128). */
struct Ink
{
    int top = -1, bottom = -1, left = -1, right = -1;
};

// Scans the region row by row: top is the first inked row, bottom the last, left and right the
// outermost inked columns, and all stay -1 when nothing is inked.
Ink findInk (const juce::Image& image, juce::Rectangle<int> region)
{
    Ink ink;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
                ink.left = ink.left < 0 ? x : std::min (ink.left, x);
                ink.right = std::max (ink.right, x);
            }
    return ink;
}
} // namespace

// Text is laid out from the geometry's top, not centred in its 10-unit height, and alignment
// places the ink within the geometry's width.
TEST (DesignRendering, TextIsSizedByItsEmAndLinesSitOnBaselinesOneAndAHalfSizesApart)
{
    const auto design = loadDesign (designJson (R"([
        {"type":"text","name":"centre","geometry":{"x":20,"y":100,"width":200,"height":10},
         "text":{"content":"HH\nHH","fontSize":20,"alignment":"center","color":"#ffffff"}},
        {"type":"text","name":"right","geometry":{"x":20,"y":100,"width":200,"height":10},
         "text":{"content":"HH","fontSize":20,"alignment":"right"}},
        {"type":"text","name":"left","geometry":{"x":20,"y":100,"width":200,"height":10},
         "text":{"content":"HH","fontSize":20,"fontFamily":"Arimo"}},
        {"type":"text","name":"big","geometry":{"x":0,"y":0,"width":240,"height":10},
         "text":{"content":"H","fontSize":100,"fontFamily":"Arimo"}},
        {"type":"text","name":"big CJK","geometry":{"x":0,"y":0,"width":240,"height":10},
         "text":{"content":"中","fontSize":100}},
        {"type":"text","name":"no text object","geometry":{"x":20,"y":100,"width":200,"height":10}},
        {"type":"text","name":"transparent","geometry":{"x":20,"y":100,"width":200,"height":10},"fill":{"type":"solid","opacity":0},
         "text":{"content":"HH","fontSize":20}}])"));
    vdr::VdrLookAndFeel lookAndFeel;

    auto drawNamed = [&] (const char* name, vdr::RenderOptions options = {})
    {
        juce::Image image (juce::Image::RGB, 240, 200, true);
        juce::Graphics g (image);
        design->drawElementNamed (g, juce::String::fromUTF8 (name), lookAndFeel, options);
        return image;
    };

    const auto centred = drawNamed ("centre");
    // The regions split at row 123 so each line is measured alone: y 100 + size 20 puts the first
    // baseline at 120, ink ending at row 119, and the next at 120 + 24 = 144, ending at 143.
    const auto firstLine = findInk (centred, { 0, 0, 240, 123 });
    const auto secondLine = findInk (centred, { 0, 123, 240, 77 });
    EXPECT_NEAR (firstLine.bottom, 119, 1);   // baseline at y + size
    EXPECT_NEAR (secondLine.bottom, 143, 1);  // and 1.2 sizes below that
    EXPECT_LT (firstLine.top, 110);
    // Centre alignment puts each line's ink midway in the geometry's 20 to 220, at x 120.
    EXPECT_NEAR ((firstLine.left + firstLine.right) / 2.0, 120.0, 2.0);
    EXPECT_NEAR ((secondLine.left + secondLine.right) / 2.0, 120.0, 2.0);

    // Right alignment ends the ink near x 220 and the default starts it near x 20; an element
    // without a text object, or with a fill of opacity 0, inks nothing.
    EXPECT_NEAR (findInk (drawNamed ("right"), { 0, 0, 240, 200 }).right, 218, 3);
    EXPECT_NEAR (findInk (drawNamed ("left"), { 0, 0, 240, 200 }).left, 21, 3);
    EXPECT_EQ (findInk (drawNamed ("no text object"), { 0, 0, 240, 200 }).top, -1);
    EXPECT_EQ (findInk (drawNamed ("transparent"), { 0, 0, 240, 200 }).top, -1);

    // The size is the em: Arimo's capitals stand 0.688 em tall, and under the Chinese interface
    // an ideograph of the CJK face fills nearly its whole em box.
    const auto cap = findInk (drawNamed ("big"), { 0, 0, 240, 200 });
    // At size 100 the capital stands 68.8 pixels tall, and with the baseline at y 0 + 100 its ink
    // ends at row 99.
    EXPECT_NEAR (cap.bottom - cap.top + 1, 68.8, 2.0);
    EXPECT_NEAR (cap.bottom, 99, 1);

    // The look-and-feel's language selects the CJK face; it is set back to English so later calls
    // in this test use the default face.
    lookAndFeel.uiLanguage = vdr::UiLanguage::Chinese;
    const auto ideograph = findInk (drawNamed ("big CJK"), { 0, 0, 240, 200 });
    EXPECT_GE (ideograph.bottom - ideograph.top + 1, 85);
    EXPECT_LE (ideograph.bottom - ideograph.top + 1, 100);
    lookAndFeel.uiLanguage = vdr::UiLanguage::English;

    vdr::RenderOptions oneLine;
    // textOverride replaces the content, so only one line is drawn and the second region stays
    // empty.
    oneLine.textOverride = "H";
    const auto overridden = drawNamed ("centre", oneLine);
    EXPECT_NE (findInk (overridden, { 0, 0, 240, 123 }).top, -1);
    EXPECT_EQ (findInk (overridden, { 0, 123, 240, 77 }).top, -1);

    // An empty override draws no text at all instead of falling back to the content.
    oneLine.textOverride = juce::String();
    EXPECT_EQ (findInk (drawNamed ("centre", oneLine), { 0, 0, 240, 200 }).top, -1);
}
