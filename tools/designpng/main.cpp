// vdr_designpng: renders the embedded window designs to PNG files for review.
//
//   vdr_designpng <folder> [scale]
//
// Writes, at the given scale (default 1.5):
//   window-<model>.png         the window frame as the editor paints it, with that model's artwork
//   window-about.png           the frame with the About page open
//   <design>.png               each design fitted on its own, untouched
//   <model>-played.png         each model with a chord held, a key fading out and, for the rack, the lamp lit and the knob hovered
//
// The control panel and the preset browser are components of their own and do not appear.

#include "ui/VdrLookAndFeel.h"
#include "ui/VectorDesign.h"
#include "support/ToolFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <iostream>

namespace
{
using vdr::tools::writePng;

// One keyboard design to render, with the play state that its played pictures show.
struct Model
{
    const char* label;      // as the window's model label shows it
    const char* file;
    const char* shortName;  // for the PNG file names
    // Passed with the file to the VectorDesign constructor; the two X models use -12, the others
    // 0.
    int noteOffset;
    juce::Rectangle<float> artwork;  // where the window draws it on the BASIC page
    std::vector<std::pair<int, float>> pressed;  // played notes and their press levels
    // Handed to VectorDesign::draw for the played pictures. In the window pictures both are set to
    // 0 when the About page is shown, and only the rack entry sets them.
    float lamp, knobTint;
};

const std::vector<Model>& models()
{
    // Built on the first call and shared afterwards. Each last pressed note at 0.5 is the key
    // fading out. The rack lists no notes, so its played picture differs only by the lamp and the
    // knob.
    static const std::vector<Model> list {
        { "Model X", "ModelX1.vdrui", "model-x", -12, { 255, 150, 490, 180 }, { { 48, 1 }, { 52, 1 }, { 55, 1 }, { 61, 1 }, { 70, 0.5f } }, 0, 0 },
        { "Model X2", "ModelX2.vdrui", "model-x2", -12, { 255, 150, 490, 180 }, { { 41, 1 }, { 45, 1 }, { 48, 1 }, { 54, 1 }, { 63, 0.5f } }, 0, 0 },
        { "Model B", "ModelB.vdrui", "model-b", 0, { 260, 142, 480, 192 }, { { 60, 1 }, { 61, 1 }, { 64, 1 }, { 67, 1 }, { 70, 0.5f } }, 0, 0 },
        { "Classic Rack Piano", "ClassicRackPiano.vdrui", "classic-rack-piano", 0, { 193, 184, 614, 113 }, {}, 1, 0.17f },
    };
    return list;
}

vdr::RenderOptions withText (const juce::String& text)
{
    vdr::RenderOptions o;
    o.textOverride = text;
    return o;
}

vdr::RenderOptions forcedVisible()
{
    vdr::RenderOptions o;
    o.forceVisible = true;
    return o;
}

// Indexed by MIDI note, 0 for every note not listed, so each note in `pressed` must lie in 0..127.
// For Model B, levels[60], [61], [64] and [67] are 1, levels[70] is 0.5 and the rest are 0.
std::array<float, 128> levelsFor (const Model& model)
{
    std::array<float, 128> levels {};
    for (const auto& [note, level] : model.pressed)
        levels[(std::size_t) note] = level;
    return levels;
}

// The window frame in the order the editor paints it: backdrop, artwork, model label, arrows,
// distance slider, then the bars on top.
juce::Image renderWindow (const vdr::VectorDesign& window, const vdr::VectorDesign& logo, const Model& model,
                          const vdr::VectorDesign& modelDesign, const vdr::VdrLookAndFeel& lnf, float scale, bool about)
{
    // The frame is 1000 by 660 design units. At scale 1.5 the image is 1500 by 990 pixels; the
    // transform added after the fill lets every later call use design units.
    juce::Image image (juce::Image::RGB, juce::roundToInt (1000 * scale), juce::roundToInt (660 * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff242831));
    g.addTransform (juce::AffineTransform::scale (scale));

    // The backdrop and the bottom bar go first, so the artwork drawn next covers them.
    window.drawElementNamed (g, juce::String::fromUTF8 ("主背景"), lnf, {});
    window.drawElementNamed (g, juce::String::fromUTF8 ("底部参数栏"), lnf, {});

    const auto levels = levelsFor (model);
    // On the About page the artwork is still drawn, but with no held keys, no lamp and no knob
    // tint.
    modelDesign.draw (g, lnf, model.artwork, about ? nullptr : levels.data(), about ? 0.0f : model.lamp, about ? 0.0f : model.knobTint);

    if (! about)
    {
        const auto arrow = juce::String::fromUTF8 ("琴型切换按钮（右）");
        window.drawElementNamed (g, juce::String::fromUTF8 ("矩形"), lnf, {});
        window.drawElementNamed (g, juce::String::fromUTF8 ("文字"), lnf, withText (model.label));
        window.drawElementNamed (g, arrow, lnf, {});
        {
            juce::Graphics::ScopedSaveState mirrored (g);
            // This matrix maps x to 1000 - x, which mirrors the right arrow across the 1000-wide
            // frame into the left one. The saved state drops the mirror again when the block ends.
            g.addTransform (juce::AffineTransform (-1, 0, 1000, 0, 1, 0));
            window.drawElementNamed (g, arrow, lnf, {});
        }
        vdr::RenderOptions slider;
        // The same value is printed as "0.35" by the readout drawn below.
        slider.sliderValue = 0.35;
        window.drawElementNamed (g, juce::String::fromUTF8 ("滑杆"), lnf, slider);
        window.drawElementNamed (g, juce::String::fromUTF8 ("距离文字"), lnf, withText ("Distance"));
        window.drawElementNamed (g, juce::String::fromUTF8 ("近文字"), lnf, withText ("Close"));
        window.drawElementNamed (g, juce::String::fromUTF8 ("远文字"), lnf, withText ("Far"));
        window.drawElementNamed (g, juce::String::fromUTF8 ("距离文字 副本"), lnf, withText ("0.35"));
    }
    else
    {
        // Drawn with forceVisible, like the close cross that is drawn at the end.
        window.drawElementNamed (g, juce::String::fromUTF8 ("关于界面背景"), lnf, forcedVisible());
        // Sets the colour and an Arimo face of the given height, then draws the text left-aligned
        // and vertically centred in the box, ending in an ellipsis if the text does not fit.
        const auto line = [&] (const juce::String& text, juce::Rectangle<float> box, float height, juce::uint32 colour) {
            g.setColour (juce::Colour (colour));
            g.setFont (vdr::getUiFont (lnf, vdr::UiFontFace::Arimo, height, false, false));
            g.drawText (text, box, juce::Justification::centredLeft, true);
        };
        line ("About", { 64, 84, 820, 44 }, 30, 0xffeff1f3);
        logo.draw (g, lnf, { 84, 176, 232, 60 }, nullptr, 0, 0);
        line ("KOLVAR Tonemark", { 64, 279, 300, 32 }, 22, 0xffeff1f3);
        line ("Velnora Dravo Zazi", { 64, 316, 300, 26 }, 18, 0xffc2c9d0);
        line ("Version  1.0.1", { 64, 400, 300, 25 }, 15, 0xffeff1f3);
        g.setColour (juce::Colour (0xff3b4149));
        // A one-unit-wide vertical rule from y 153 down to 602, at x 364.
        g.fillRect (juce::Rectangle<float> (364, 153, 1, 449));
    }

    // The bars, the logo and the preset box come last, so they sit over both the artwork and the
    // About page.
    window.drawElementNamed (g, juce::String::fromUTF8 ("顶栏"), lnf, {});
    window.drawElementNamed (g, juce::String::fromUTF8 ("底栏"), lnf, {});
    window.drawElementNamed (g, "logo", lnf, {});
    window.drawElementNamed (g, juce::String::fromUTF8 ("预设边框"), lnf, {});
    window.drawElementNamed (g, juce::String::fromUTF8 ("预设名称文字"), lnf, withText (model.label));
    window.drawElementNamed (g, juce::String::fromUTF8 ("预设文字"), lnf, withText ("Presets"));
    if (about)
    {
        // The cross and its hit box appear only on the About page.
        window.drawElementNamed (g, juce::String::fromUTF8 ("叉号点击判定框"), lnf, forcedVisible());
        window.drawElementNamed (g, juce::String::fromUTF8 ("返回叉号"), lnf, forcedVisible());
    }
    return image;
}

// One design fitted on its own into an image as wide as its art bounds times the scale.
juce::Image renderDesign (const vdr::VectorDesign& design, const vdr::VdrLookAndFeel& lnf, float scale, const float* levels,
                          float lamp, float knobTint)
{
    // If the design has no art bounds, its full design size is used instead.
    auto art = design.artBounds;
    if (art.isEmpty())
        art = { 0, 0, design.designWidth, design.designHeight };
    // Art up to 1000 units wide gets scale × 1.4 pixels per unit, and wider art is shrunk to the
    // same overall width. At scale 1.5, art 1000 wide gives 2.1 px/unit and art 2000 wide gives
    // 1.05; either way the width is 2100 + 40 = 2140 pixels.
    const auto pixelsPerUnit = scale * 1400.0f / juce::jmax (art.getWidth(), 1000.0f);
    const auto w = juce::roundToInt (art.getWidth() * pixelsPerUnit) + 40, h = juce::roundToInt (art.getHeight() * pixelsPerUnit) + 40;
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff242831));
    // No transform is applied here, so the box is in pixels: the image less a 20-pixel margin on
    // each side.
    design.draw (g, lnf, { 20.0f, 20.0f, (float) w - 40.0f, (float) h - 40.0f }, levels, lamp, knobTint);
    return image;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: vdr_designpng <folder> [scale]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    // The scale is clamped to 0.25..4. Text that is not a number reads as 0 and so becomes 0.25.
    const auto scale = argc == 3 ? juce::jlimit (0.25f, 4.0f, juce::String (argv[2]).getFloatValue()) : 1.5f;
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    vdr::VdrLookAndFeel lnf;
    const vdr::VectorDesign window ("VelnoraDravoKeysUI.vdrui", 0);
    const vdr::VectorDesign logo ("KolvarLogo.vdrui", 0);
    // A design whose document has no dynamic object did not load. Both designs are checked before
    // anything is written.
    if (window.document.getDynamicObject() == nullptr || logo.document.getDynamicObject() == nullptr)
    {
        std::cerr << "the window or logo design did not load\n";
        return 1;
    }

    // Because each result is joined with &&, once a write fails every later writePng call is
    // skipped and the tool exits 1.
    bool ok = writePng (renderDesign (window, lnf, scale, nullptr, 0, 0), folder.getChildFile ("VelnoraDravoKeysUI.png"))
              && writePng (renderDesign (logo, lnf, scale, nullptr, 0, 0), folder.getChildFile ("KolvarLogo.png"));

    for (const auto& model : models())
    {
        const vdr::VectorDesign design (model.file, model.noteOffset);
        if (design.document.getDynamicObject() == nullptr)
        {
            std::cerr << model.file << " did not load\n";
            return 1;
        }
        const auto levels = levelsFor (model);
        // The file name without its extension: "ModelX1.vdrui" gives ModelX1.png.
        const auto base = juce::String (model.file).upToLastOccurrenceOf (".", false, false);
        ok = ok && writePng (renderDesign (design, lnf, scale, nullptr, 0, 0), folder.getChildFile (base + ".png"))
             && writePng (renderDesign (design, lnf, scale, levels.data(), model.lamp, model.knobTint),
                          folder.getChildFile (juce::String (model.shortName) + "-played.png"))
             && writePng (renderWindow (window, logo, model, design, lnf, scale, false),
                          folder.getChildFile ("window-" + juce::String (model.shortName) + ".png"));
        // The About page is written once, from the Model X entry, whose artwork shows unplayed
        // beneath it.
        if (juce::String (model.shortName) == "model-x")
            ok = ok && writePng (renderWindow (window, logo, model, design, lnf, scale, true), folder.getChildFile ("window-about.png"));
    }
    return ok ? 0 : 1;
}
