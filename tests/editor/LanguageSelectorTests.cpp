/*
 * Tests the three-button language selector on its own, against a look-and-feel it reads from. It
 * covers the labels, component IDs, which button is toggled, what a click reports, how the width
 * is split, and the colours drawn.
 */
#include "editor/LanguageSelector.h"
#include "ui/VdrLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct Selector
{
    // Declared before the selector so it is built first and destroyed last, since the selector is
    // constructed from it.
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::LanguageSelector selector { lookAndFeel };
};
} // namespace

TEST (LanguageSelector, ThreeChoicesReportTheirLanguageAndShowTheCurrentOne)
{
    Selector s;
    const juce::String texts[] = { "EN", juce::CharPointer_UTF8 ("\xe4\xb8\xad"), juce::CharPointer_UTF8 ("\xe6\x97\xa5") };

    std::vector<vdr::UiLanguage> reported;
    s.selector.onLanguageChanged = [&] (vdr::UiLanguage language) { reported.push_back (language); };

    for (int i = 0; i < 3; ++i)
    {
        auto& choice = s.selector.getChoice (i);
        EXPECT_EQ (choice.getButtonText(), texts[i]);
        EXPECT_EQ (choice.getComponentID(), "vdr-language-" + juce::String (i));
        EXPECT_EQ (choice.getToggleState(), i == 0);
        // onClick is called directly, so the reported language is checked without any mouse
        // handling.
        choice.onClick();
    }
    EXPECT_EQ (reported, (std::vector<vdr::UiLanguage> { vdr::UiLanguage::English, vdr::UiLanguage::Chinese, vdr::UiLanguage::Japanese }));
    EXPECT_EQ (s.lookAndFeel.uiLanguage, vdr::UiLanguage::English) << "the selector only reports; the window applies";

    // refresh re-reads the look-and-feel's language to set which choice is toggled.
    s.lookAndFeel.uiLanguage = vdr::UiLanguage::Japanese;
    s.selector.refresh();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (s.selector.getChoice (i).getToggleState(), i == 2);
}

TEST (LanguageSelector, ChoicesShareTheWidthAndScaleTheirDrawingWithTheHeight)
{
    struct Row { int width, height; };
    for (const auto row : { Row { 116, 25 }, Row { 232, 50 }, Row { 58, 12 }, Row { 0, 0 } })
    {
        Selector s;
        s.selector.setSize (row.width, row.height);
        // Edges are width * i / 3 in integer division: at 116 the choices span 0–38, 38–77 and
        // 77–116, widths 38, 39 and 39. A zero size gives three empty choices.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (s.selector.getChoice (i).getBounds(),
                       juce::Rectangle<int> (row.width * i / 3, 0, row.width * (i + 1) / 3 - row.width * i / 3, row.height))
                << row.width << " choice " << i;
    }

    // At 50 pixels (s = 2) the inset is 2 pixels: the corner pixel is the window behind, just
    // inside it the choice's background. The current language is #343A40, the others #202327.
    Selector s;
    s.lookAndFeel.uiLanguage = vdr::UiLanguage::Chinese;
    s.selector.refresh();
    s.selector.setSize (232, 50);
    // The snapshot uses a cleared image, so pixels the rounded choices leave undrawn keep zero
    // alpha.
    const auto image = s.selector.createComponentSnapshot (s.selector.getLocalBounds(), true, 1.0f);

    // 77 is 232 / 3, the left edge of the middle choice, so this samples 10 pixels inside it.
    const auto chinese = image.getPixelAt (77 + 10, 8);
    const auto english = image.getPixelAt (10, 8);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_NEAR (chinese.getRed(), 0x34, 2);
    EXPECT_NEAR (chinese.getGreen(), 0x3a, 2);
    EXPECT_NEAR (chinese.getBlue(), 0x40, 2);
    EXPECT_NEAR (english.getRed(), 0x20, 2);
    EXPECT_NEAR (english.getGreen(), 0x23, 2);
    EXPECT_NEAR (english.getBlue(), 0x27, 2);
}
