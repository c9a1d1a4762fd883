// The open browser as it is drawn: flat fills are checked (anti-aliased edges and glyphs depend on
// the renderer); set VDR_SNAPSHOT_DIR to also write a picture of it in each language for review.
#include "core/PluginProcessor.h"
#include "ui/PresetCategories.h"
#include "ui/VdrLookAndFeel.h"
#include "panel/PresetBrowserComponent.h"

#include <gtest/gtest.h>

namespace vdr
{
namespace
{
// Every expected pixel outside the dialog's opaque areas is derived by overlaying onto this
// colour, so the dim check moves with it.
const juce::Colour windowBackground { 0xff242831u };

/** The browser drawn over a window of the editor's background colour. */
juce::Image paintOverWindow (PresetBrowserComponent& browser)
{
    // The image starts transparent and is then filled opaque, so any pixel the browser leaves
    // untouched reads as the window colour; only the browser's own paint runs, not that of any
    // children.
    juce::Image image (juce::Image::ARGB, browser.getWidth(), browser.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (windowBackground);
    browser.paint (g);
    return image;
}

void expectColourNear (juce::Colour actual, juce::Colour expected, const char* where)
{
    // Only red, green and blue are compared, each within 2 of the expected value to absorb
    // rounding in the blends; alpha is ignored because the opaque background leaves every pixel
    // opaque.
    for (auto [a, e] : { std::pair { actual.getRed(), expected.getRed() }, std::pair { actual.getGreen(), expected.getGreen() },
                         std::pair { actual.getBlue(), expected.getBlue() } })
        EXPECT_NEAR ((int) a, (int) e, 2) << where << ": " << actual.toDisplayString (false) << " instead of "
                                          << expected.toDisplayString (false);
}

std::vector<PresetCategory> factoryCategories()
{
    // A real processor supplies the program names, so these tests follow whatever the factory
    // catalogue holds.
    VelnoraDravoKeysAudioProcessor processor;
    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.add (processor.getProgramName (i));
    return buildPresetCategoriesFrom (getPresetCatalogue(), names, nullptr);
}
} // namespace

TEST (PresetBrowserPaint, DimsTheWindowAndFillsTheDialogsAreasInTheirColours)
{
    VdrLookAndFeel lookAndFeel;
    PresetBrowserComponent browser (lookAndFeel);
    browser.setPresets (factoryCategories());
    browser.setBounds (0, 0, 1000, 660);
    browser.currentProgram = 0;
    // Hovering CONFIRM makes its brighter fill checkable at (720, 502).
    browser.hoverKind = PresetBrowserComponent::HitTarget::confirmButton;

    auto image = paintOverWindow (browser);
    // Outside the dialog, the window is darkened by a black layer of alpha 0x4c drawn over it.
    const auto dimmed = windowBackground.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    expectColourNear (image.getPixelAt (50, 50), dimmed, "outside the dialog");
    // The selected category's row is the panel colour with a faint white layer over it; the row at
    // y 170 shows the plain colour.
    expectColourNear (image.getPixelAt (255, 100), juce::Colour (0xff17191eu).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x14)),
                      "selected category");
    expectColourNear (image.getPixelAt (255, 170), juce::Colour (0xff17191eu), "other category");
    expectColourNear (image.getPixelAt (107, 130), juce::Colour (0xffee514cu), "accent bar");
    expectColourNear (image.getPixelAt (720, 502), juce::Colour (0xffee514cu).brighter (0.1f), "hovered CONFIRM");
    expectColourNear (image.getPixelAt (800, 300), juce::Colour (0xff1b1d22u), "information column");
    // The scroll track is the column colour darkened by black, and the thumb is a translucent grey
    // over that track; with more rows than fit, the thumb covers the top of the track but not y
    // 480.
    const auto track = juce::Colour (0xff1d1f24u).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    expectColourNear (image.getPixelAt (529, 110), track.overlaidWith (juce::Colour (0xffa7a8abu).withAlpha ((juce::uint8) 0xc2)),
                      "scroll thumb at the top of fifteen rows");
    expectColourNear (image.getPixelAt (529, 480), track, "scroll track below the thumb");

    // Eight rows or fewer: no scroll bar, the column's own colour.
    std::vector<PresetCategory> small (1);
    // One header plus seven entries makes eight rows, the most that fit without scrolling.
    small[0].entries.resize (7);
    browser.setPresets (small);
    image = paintOverWindow (browser);
    expectColourNear (image.getPixelAt (529, 110), juce::Colour (0xff1d1f24u), "no scroll bar");
    // These default-constructed entries have no texts, and the hovered button must still be drawn.
    expectColourNear (image.getPixelAt (720, 502), juce::Colour (0xffee514cu).brighter (0.1f), "CONFIRM without entry texts");
}

TEST (PresetBrowserPaint, EveryPresetsNameAndDescriptionFitTheirBoxesInEachLanguage)
{
    VdrLookAndFeel lookAndFeel;

    for (auto language : { UiLanguage::English, UiLanguage::Chinese, UiLanguage::Japanese })
    {
        lookAndFeel.uiLanguage = language;
        // The fonts are fetched after the language is set, because getUiFont receives the
        // look-and-feel whose language just changed.
        const auto descriptionFont = getUiFont (lookAndFeel, UiFontFace::Arimo, 13.0f, false, false);
        const auto nameFont = getUiFont (lookAndFeel, UiFontFace::Arimo, 20.0f, false, false);
        const auto rowFont = getUiFont (lookAndFeel, UiFontFace::Arimo, 14.0f, false, false);

        for (const auto& category : factoryCategories())
        {
            for (const auto& entry : category.entries)
            {
                const auto layout = PresetBrowserComponent::layoutDescription (getPresetDescription (entry, language),
                                                                               descriptionFont, juce::Colours::white);
                // Every description is expected to wrap; ASSERT ends the test at the first one
                // that fits on a single line.
                ASSERT_GT (layout.getNumLines(), 1) << entry.id;
                for (int line = 0; line < layout.getNumLines(); ++line)
                    EXPECT_LE (layout.getLine (line).getLineBoundsX().getEnd(), PresetBrowserComponent::descriptionWidth)
                        << entry.id << " line " << line << " in language " << (int) language;
                EXPECT_LE (layout.getHeight(), PresetBrowserComponent::descriptionHeight) << entry.id;
                // The name must fit in 314 pixels, the same width the snapshot test scans for the
                // selected name's ink.
                EXPECT_LE (nameFont.getStringWidthFloat (getPresetName (entry, language)), 314.0f) << entry.id;
                // In the list, beside the current program's dot and clear of the check mark.
                EXPECT_LE (rowFont.getStringWidthFloat (getPresetName (entry, language)), 523.0f - (277.0f + 17.0f) - 28.0f) << entry.id;
            }
        }
    }
}

TEST (PresetBrowserPaint, SnapshotsOfTheOpenBrowserInEachLanguage)
{
    VdrLookAndFeel lookAndFeel;
    PresetBrowserComponent browser (lookAndFeel);
    const auto categories = factoryCategories();
    browser.setPresets (categories);
    browser.setBounds (0, 0, 1000, 660);

    // hoverIndex is -1 where the hovered target is a button rather than a row or a category.
    struct Shot { UiLanguage language; const char* file; int category, preset, currentProgram, hoverKind, hoverIndex; };
    const Shot shots[] = {
        { UiLanguage::English, "preset-browser-en.png", 0, 5, 0, PresetBrowserComponent::HitTarget::presetRow, 3 },
        { UiLanguage::Chinese, "preset-browser-zh.png", 2, 2, 7, PresetBrowserComponent::HitTarget::cancelButton, -1 },
        { UiLanguage::Japanese, "preset-browser-ja.png", 3, 0, 4, PresetBrowserComponent::HitTarget::category, 1 },
    };

    const auto folder = juce::SystemStats::getEnvironmentVariable ("VDR_SNAPSHOT_DIR", {});

    for (const auto& shot : shots)
    {
        lookAndFeel.uiLanguage = shot.language;
        browser.selectedCategory = shot.category;
        browser.selectedPreset = shot.preset;
        browser.currentProgram = shot.currentProgram;
        browser.hoverKind = shot.hoverKind;
        browser.hoverIndex = shot.hoverIndex;
        // The scroll is reset before each shot, so ensureSelectionVisible starts from the top and
        // not from the previous shot's position.
        browser.scrollRow = 0;
        browser.ensureSelectionVisible();

        const auto image = paintOverWindow (browser);

        // The selected name is drawn in the information column: some of its pixels are inked.
        int inked = 0;
        // A box 314 by 27 pixels in the information column is searched for bright pixels; more
        // than 40 shows that a name was drawn, without depending on glyph shapes.
        for (int y = 139; y < 166; ++y)
            for (int x = 558; x < 872; ++x)
                inked += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        EXPECT_GT (inked, 40) << shot.file;

        // Pictures are written only when VDR_SNAPSHOT_DIR is set to a non-empty path.
        if (folder.isNotEmpty())
        {
            const auto file = juce::File (folder).getChildFile (shot.file);
            // The old file is deleted first because juce::FileOutputStream writes at the end of an
            // existing file rather than replacing it.
            file.deleteFile();
            juce::FileOutputStream stream (file);
            // A folder that cannot be written to ends the test here.
            ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
            EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
        }
    }
}
} // namespace vdr
