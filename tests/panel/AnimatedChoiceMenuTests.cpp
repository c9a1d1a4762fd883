/*
 * Drives AnimatedChoiceMenu, a list that unrolls upward above its owner, on a clock the test sets
 * by hand. MenuFixture puts the owner in a visible top-level component, records chosen rows and
 * counts dismissals through the menu's callbacks, and hands the menu nowMs as its clock. advanceTo
 * then sets that clock and calls advanceAnimation. Dismissals are posted, so tests call
 * pumpMessages before counting them.
 */
#include "panel/AnimatedChoiceMenu.h"

#include "PanelInput.h"

#include <gtest/gtest.h>

namespace vdr::test
{
namespace
{
/** A menu for an owner inside a top-level component, on a clock the test moves by hand. */
struct MenuFixture
{
    explicit MenuFixture (juce::StringArray items = { "Linear", "Soft", "Hard", "Fixed" }, int selected = 2,
                          juce::Rectangle<int> ownerBounds = { 50, 300, 100, 20 })
    {
        top.setBounds (0, 0, 400, 400);
        top.setVisible (true);
        owner.setBounds (ownerBounds);
        top.addAndMakeVisible (owner);
        menu = std::make_unique<AnimatedChoiceMenu> (
            lookAndFeel, std::move (items), selected,
            [this] (int row) { chosen.add (row); },
            [this] { ++dismissals; },
            [this] { return nowMs; });
    }

    void open() { menu->showFor (owner); }

    // Times are offsets from the 1000 ms the clock holds when open() runs, so advanceTo (0) is the
    // opening instant.
    void advanceTo (double msSinceStart)
    {
        nowMs = 1000.0 + msSinceStart;
        menu->advanceAnimation();
    }

    void openFully()
    {
        open();
        advanceTo (150.0);
    }

    void clickAt (int y) { menu->mouseUp (mouseAt (*menu, 20.0f, (float) y, {})); }

    bool press (int keyCode, juce::ModifierKeys modifiers = {})
    {
        return menu->keyPressed (juce::KeyPress (keyCode, modifiers, 0));
    }

    double nowMs = 1000.0;
    VdrLookAndFeel lookAndFeel;
    juce::Component top, owner;
    std::unique_ptr<AnimatedChoiceMenu> menu;
    juce::Array<int> chosen;
    int dismissals = 0;
};
} // namespace

TEST (AnimatedChoiceMenu, OpensUpwardAboveItsOwnerInTheTopLevelComponent)
{
    struct Row { int items; juce::Rectangle<int> owner; int rowHeight; int height; int width; };
    // Heights are the rows plus 8. Four 27-pixel rows give 4 × 27 + 8 = 116, and an empty menu
    // keeps one row, 27 + 8 = 35. A 31-high owner gives 31-pixel rows, 4 × 31 + 8 = 132. The width
    // is 118 for the 100-wide owner and 140 for the 140-wide one.
    const Row rows[] {
        { 4, { 50, 300, 100, 20 }, 27, 116, 118 },
        { 4, { 50, 300, 140, 31 }, 31, 132, 140 },
        { 0, { 50, 300, 100, 20 }, 27, 35, 118 }, // an empty menu keeps the height of one row
    };

    for (const auto& row : rows)
    {
        juce::StringArray items;
        for (int i = 0; i < row.items; ++i)
            items.add ("Item " + juce::String (i));
        MenuFixture f (items, 0, row.owner);
        f.openFully();

        EXPECT_EQ (f.menu->getParentComponent(), &f.top);
        EXPECT_EQ (f.menu->getComponentID(), "vdr-custom-choice-menu");
        EXPECT_EQ (f.menu->getRowHeight(), row.rowHeight);
        // The menu ends 4 pixels above its owner, so for the first row its top is 300 − 4 − 116 =
        // 180.
        EXPECT_EQ (f.menu->getBounds(), juce::Rectangle<int> (row.owner.getX(), row.owner.getY() - 4 - row.height, row.width, row.height));
        EXPECT_NEAR (f.menu->getAlpha(), 1.0f, 1.0f / 255.0f);
        EXPECT_FALSE (f.menu->isAnimating());
    }
}

TEST (AnimatedChoiceMenu, UnrollsWithAnEaseOutOver150Milliseconds)
{
    struct Step { double ms; float progress; };
    // The progress values fit a cubic ease-out, 1 − (1 − t)³ with t = ms / 150. At 75 ms, t is 0.5
    // and progress is 1 − 0.125 = 0.875; at 40 ms it is 1 − 0.7333³ ≈ 0.6057.
    const Step steps[] { { 0.0, 0.0f }, { 40.0, 0.6057f }, { 75.0, 0.875f }, { 100.0, 0.963f }, { 150.0, 1.0f }, { 400.0, 1.0f } };

    MenuFixture f;
    f.open();
    EXPECT_TRUE (f.menu->isVisible());
    EXPECT_TRUE (f.menu->isAnimating());

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.ms);
        f.advanceTo (step.ms);
        EXPECT_NEAR (f.menu->getProgress(), step.progress, 0.001f);
        // The height is 116 scaled by progress, rounded and kept at least 1. The bottom stays at
        // 296, so the menu grows upward, and alpha rises from 0.45 to 1 with progress.
        const auto h = std::max ((int) std::lround (116.0f * f.menu->getProgress()), 1);
        EXPECT_EQ (f.menu->getHeight(), h);
        EXPECT_EQ (f.menu->getBottom(), 296);
        EXPECT_NEAR (f.menu->getAlpha(), 0.45f + 0.55f * f.menu->getProgress(), 1.0f / 255.0f);
    }
}

TEST (AnimatedChoiceMenu, AClickChoosesOnlyOnceTheMenuIsNearlyOpen)
{
    MenuFixture f;
    f.open();

    // At 40 ms the list is only about 70 pixels high (116 × 0.6057), and a click then neither
    // chooses nor starts closing.
    f.advanceTo (40.0);
    f.clickAt (40);
    EXPECT_TRUE (f.chosen.isEmpty());
    EXPECT_FALSE (f.menu->isClosing());

    f.advanceTo (100.0); // height 112: the list's top 4 pixels are still cut off, row 1 spans y 27..53
    f.clickAt (40);
    EXPECT_EQ (f.chosen, juce::Array<int> ({ 1 }));
    EXPECT_EQ (f.menu->getSelectedRow(), 1);
    EXPECT_TRUE (f.menu->isClosing());

    // Closing rolls back from where it is; the dismissal comes only after it, through the queue.
    f.advanceTo (200.0);
    EXPECT_TRUE (f.menu->isVisible());
    // Closing began at 100 ms, so by 250 ms the 150 ms roll-back has ended and the menu is hidden.
    // The dismissal callback still waits for the message queue.
    f.advanceTo (250.0);
    EXPECT_FALSE (f.menu->isVisible());
    EXPECT_EQ (f.dismissals, 0);
    pumpMessages();
    EXPECT_EQ (f.dismissals, 1);
    EXPECT_EQ (f.chosen.size(), 1);
}

TEST (AnimatedChoiceMenu, RowsSitUnderTheFourPixelTopMargin)
{
    MenuFixture f;
    f.openFully();

    // Row r covers y from 4 + 27r to 30 + 27r. So y 3 lies in the margin, 30 and 31 straddle rows
    // 0 and 1, 84 and 85 straddle rows 2 and 3, and 112 is below the last row.
    const std::pair<int, int> rows[] { { 0, -1 }, { 3, -1 }, { 4, 0 }, { 30, 0 }, { 31, 1 }, { 84, 2 }, { 85, 3 }, { 111, 3 }, { 112, -1 }, { 200, -1 } };
    for (const auto& [y, row] : rows)
        EXPECT_EQ (f.menu->rowAt (y), row) << "y " << y;

    f.menu->mouseMove (mouseAt (*f.menu, 20.0f, 60.0f, {}));
    EXPECT_EQ (f.menu->getHoveredRow(), 2);
    f.menu->mouseExit (mouseAt (*f.menu, 20.0f, 60.0f, {}));
    EXPECT_EQ (f.menu->getHoveredRow(), -1);
}

TEST (AnimatedChoiceMenu, KeysMoveTheHoverChooseAndClose)
{
    // A shifted arrow, Return or Escape is refused, as is an unbound letter. The hover starts from
    // the selected row and stops at the first and last rows.
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    {
        MenuFixture f ({ "A", "B", "C", "D" }, 2);
        f.openFully();
        EXPECT_TRUE (f.press (juce::KeyPress::downKey));
        EXPECT_EQ (f.menu->getHoveredRow(), 3);
        EXPECT_TRUE (f.press (juce::KeyPress::downKey));
        EXPECT_EQ (f.menu->getHoveredRow(), 3);
        EXPECT_FALSE (f.press (juce::KeyPress::downKey, shift));
        EXPECT_FALSE (f.press (juce::KeyPress::upKey, shift));
        EXPECT_EQ (f.menu->getHoveredRow(), 3);
        EXPECT_FALSE (f.press ('x'));
        EXPECT_TRUE (f.press (juce::KeyPress::upKey));
        EXPECT_FALSE (f.press (juce::KeyPress::returnKey, shift));
        EXPECT_TRUE (f.chosen.isEmpty());
        EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
        EXPECT_EQ (f.chosen, juce::Array<int> ({ 2 }));
        EXPECT_TRUE (f.menu->isClosing());
    }
    {
        MenuFixture f ({ "A", "B", "C", "D" }, 0);
        f.openFully();
        EXPECT_TRUE (f.press (juce::KeyPress::upKey));
        EXPECT_EQ (f.menu->getHoveredRow(), 0);
    }
    {
        MenuFixture f;
        f.openFully();
        EXPECT_FALSE (f.press (juce::KeyPress::returnKey)); // nothing hovered
        EXPECT_FALSE (f.press (juce::KeyPress::escapeKey, shift));
        // Escape starts closing. A second Escape during the roll-back is still consumed, and
        // nothing is chosen.
        EXPECT_TRUE (f.press (juce::KeyPress::escapeKey));
        EXPECT_TRUE (f.menu->isClosing());
        EXPECT_TRUE (f.press (juce::KeyPress::escapeKey));
        EXPECT_TRUE (f.chosen.isEmpty());
    }
}

TEST (AnimatedChoiceMenu, AnEmptyMenuHoversAndChoosesNothing)
{
    // With no items, the arrows are still consumed but leave the hover at −1. Every y maps to no
    // row, and a click neither chooses nor closes.
    MenuFixture f ({}, 0);
    f.openFully();

    EXPECT_TRUE (f.press (juce::KeyPress::downKey));
    EXPECT_TRUE (f.press (juce::KeyPress::upKey));
    EXPECT_EQ (f.menu->getHoveredRow(), -1);
    EXPECT_FALSE (f.press (juce::KeyPress::returnKey));
    for (int y = 0; y < f.menu->getHeight(); ++y)
        EXPECT_EQ (f.menu->rowAt (y), -1);
    f.clickAt (10);
    EXPECT_TRUE (f.chosen.isEmpty());
    EXPECT_FALSE (f.menu->isClosing());
}

TEST (AnimatedChoiceMenu, LosingFocusOrClosingEarlyRollsBackFromTheCurrentHeight)
{
    MenuFixture f;
    f.open();
    f.advanceTo (40.0);
    // Early closing keeps the progress reached so far and rolls it back over 150 ms on the same
    // ease. Halfway through, the progress is reached × (1 − 0.875) = reached × 0.125.
    const auto reached = f.menu->getProgress();

    f.menu->focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE (f.menu->isClosing());
    EXPECT_NEAR (f.menu->getProgress(), reached, 1.0e-6f);

    f.advanceTo (40.0 + 75.0);
    EXPECT_NEAR (f.menu->getProgress(), reached * 0.125f, 0.001f);
    f.advanceTo (40.0 + 150.0);
    EXPECT_FALSE (f.menu->isVisible());
    pumpMessages();
    EXPECT_EQ (f.dismissals, 1);
    EXPECT_TRUE (f.chosen.isEmpty());
}

TEST (AnimatedChoiceMenu, TheSelectedRowCarriesTheAccentBar)
{
    MenuFixture f;
    f.openFully();

    // The accent is probed at x 7, y 2 × 27 + 16 = 70, inside row 2's band of 58 to 84. The same
    // point in row 1, y 43, must not carry it.
    juce::Image image (juce::Image::ARGB, f.menu->getWidth(), f.menu->getHeight(), true);
    juce::Graphics g (image);
    f.menu->paint (g);

    const auto accent = juce::Colour (0xffe34a46).getARGB();
    EXPECT_EQ (image.getPixelAt (7, 2 * 27 + 16).getARGB(), accent);  // row 2 is selected
    EXPECT_NE (image.getPixelAt (7, 1 * 27 + 16).getARGB(), accent);
}
} // namespace vdr::test
