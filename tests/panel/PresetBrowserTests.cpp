/*
 * Checks how PresetBrowserComponent flattens categories into header and entry rows, clamps its
 * selection, and scrolls the selection into its eight visible rows. It also checks that the
 * browser hides itself before it reports confirm or cancel through its callbacks.
 */
#include "ui/VdrLookAndFeel.h"
#include "panel/PresetBrowserComponent.h"
#include "support/PresetCategoryFixtures.h"

#include "PanelInput.h"

#include <gtest/gtest.h>

TEST (PresetBrowser, RowsListEachCategorysHeaderThenItsEntries)
{
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::PresetBrowserComponent browser (lookAndFeel);
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (browser.currentProgram, -1);

    browser.selectedCategory = 7;
    browser.setPresets (vdr::test::categoriesOfSizes ({ 6, 1, 3, 1 }));
    // Sizes 6, 1, 3 and 1 give four headers and eleven entries, 15 rows. Category 1's header
    // follows row 0 and six entries, so it sits at row 7, and category 2's third entry lands at
    // row 12.
    ASSERT_EQ (browser.getRows().size(), 15u);
    EXPECT_TRUE (browser.getRows()[7].isHeader);
    EXPECT_EQ (browser.getRows()[7].category, 1);
    EXPECT_EQ (browser.findRow (2, 2), 12);
    EXPECT_EQ (browser.findRow (2, 3), -1);
    EXPECT_EQ (browser.selectedCategory, 3) << "clamped into the list";

    // Scrolling just far enough to show the selection among the eight rows.
    struct Row { int category, preset, scrollBefore, scrollAfter; };
    // Row 12 with scroll 0 needs scroll 5, so that rows 5 to 12 show. Row 1, above scroll 9,
    // scrolls up to 1. Row 8, already inside rows 3 to 10, leaves scroll at 3.
    for (const auto row : { Row { 2, 2, 0, 5 }, Row { 0, 0, 9, 1 }, Row { 1, 0, 3, 3 } })
    {
        browser.selectedCategory = row.category;
        browser.selectedPreset = row.preset;
        browser.scrollRow = row.scrollBefore;
        browser.ensureSelectionVisible();
        EXPECT_EQ (browser.scrollRow, row.scrollAfter) << row.category << "/" << row.preset;
    }
}

TEST (PresetBrowser, ConfirmAndCancelHideTheBrowserBeforeTellingTheHost)
{
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::PresetBrowserComponent browser (lookAndFeel);
    browser.setBounds (0, 0, 1000, 660);

    std::vector<juce::String> calls;
    // Each callback records whether the browser was still visible when called; the expected list
    // has no "shown", so hiding comes first.
    browser.onConfirm = [&] (int program) { calls.push_back (juce::String ("confirm ") + juce::String (program) + (browser.isVisible() ? " shown" : "")); };
    browser.onCancel = [&] { calls.push_back (juce::String ("cancel") + (browser.isVisible() ? " shown" : "")); };

    browser.setVisible (true);
    browser.confirm(); // no categories: nothing is selected, the browser stays
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getSelectedEntry(), nullptr);

    browser.setPresets (vdr::test::categoriesOfSizes ({ 2, 2 }));
    browser.selectedCategory = 1;
    browser.selectedPreset = 1;
    browser.confirm();
    EXPECT_FALSE (browser.isVisible());

    browser.setVisible (true);
    browser.mouseUp (vdr::test::mouseAt (browser, 600.0f, 300.0f, {})); // inside the dialog
    EXPECT_TRUE (browser.isVisible());
    browser.mouseUp (vdr::test::mouseAt (browser, 50.0f, 600.0f, {}));  // on the dimmed window outside it
    EXPECT_FALSE (browser.isVisible());

    browser.setVisible (true);
    EXPECT_TRUE (browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser.isVisible());

    // The first confirm, made with nothing selected, records no call.
    EXPECT_EQ (calls, (std::vector<juce::String> { "confirm 3", "cancel", "cancel" }));
}
