// The browser driven as a user would, on the real component without a display: hit areas, mouse,
// keys, the wheel and what each reports to the host.
#include "ui/PresetCategories.h"
#include "ui/VdrLookAndFeel.h"
#include "panel/PresetBrowserComponent.h"
#include "support/PresetCategoryFixtures.h"

#include "PanelInput.h"

#include <gtest/gtest.h>

namespace vdr
{
namespace
{
/** A browser of the factory library's shape (6, 1, 3, 1 entries: 15 rows) at the design size,
    open, recording what it tells its host. */
struct BrowserFixture
{
    BrowserFixture()
    {
        browser.setPresets (test::categoriesOfSizes ({ 6, 1, 3, 1 }));
        browser.setBounds (0, 0, 1000, 660);
        browser.setVisible (true);
        browser.onSelectionChanged = [this] (int program) { calls.add ("select " + juce::String (program)); };
        browser.onConfirm = [this] (int program) { calls.add ("confirm " + juce::String (program)); };
        browser.onCancel = [this] { calls.add ("cancel"); };
    }

    void clickAt (juce::Point<float> designPoint)
    {
        browser.mouseUp (test::mouseAt (browser, designPoint.x, designPoint.y, {}));
    }

    void wheelAt (juce::Point<float> designPoint, float deltaY)
    {
        browser.mouseWheelMove (test::mouseAt (browser, designPoint.x, designPoint.y, {}), test::wheelBy (deltaY));
    }

    VdrLookAndFeel lookAndFeel;
    PresetBrowserComponent browser { lookAndFeel };
    juce::StringArray calls;
};

using Hit = PresetBrowserComponent::HitTarget;

std::ostream& operator<< (std::ostream& stream, const Hit& hit)
{
    return stream << "{" << hit.kind << ", " << hit.index << "}";
}
} // namespace

TEST (PresetBrowserNavigation, HitAreasFollowTheDesignInTheirOrderAndHeadersAreNeverHit)
{
    BrowserFixture f;

    struct Case { int scrollRow; float x, y; Hit expected; };
    const Case cases[] = {
        { 0, 714.0f, 498.0f, { Hit::confirmButton, -1 } },    // top-left corner belongs to the area
        { 0, 871.9f, 531.9f, { Hit::confirmButton, -1 } },
        { 0, 872.0f, 515.0f, {} },                            // right edge does not
        { 0, 600.0f, 515.0f, { Hit::cancelButton, -1 } },
        { 0, 707.0f, 515.0f, {} },                            // the gap between the buttons
        { 0, 150.0f, 100.0f, { Hit::category, 0 } },
        { 0, 150.0f, 97.0f, {} },
        { 0, 150.0f, 157.0f, {} },                            // between category 0 and 1
        { 0, 150.0f, 300.0f, { Hit::category, 3 } },
        { 0, 150.0f, 400.0f, {} },                            // below the last category
        { 0, 400.0f, 120.0f, {} },                            // slot 0 is the first header
        { 0, 400.0f, 160.0f, { Hit::presetRow, 1 } },
        { 0, 400.0f, 430.0f, { Hit::presetRow, 6 } },         // slot 6
        { 0, 400.0f, 480.0f, {} },                            // slot 7 is the second header
        { 7, 400.0f, 160.0f, { Hit::presetRow, 8 } },
        { 7, 400.0f, 500.0f, { Hit::presetRow, 14 } },        // slot 7: the last row
        { 12, 400.0f, 300.0f, {} },                           // slot 4 would be row 16: there is none
        { 0, 700.0f, 300.0f, {} },                            // the information column
    };

    for (const auto& c : cases)
    {
        f.browser.scrollRow = c.scrollRow;
        EXPECT_EQ (f.browser.hitTestDesign ({ c.x, c.y }), c.expected) << c.x << ", " << c.y << " at scroll " << c.scrollRow;
    }

    // A window twice the design size maps its positions back into design units.
    f.browser.setSize (2000, 1320);
    f.browser.scrollRow = 0;
    EXPECT_EQ (f.browser.hitTestDesign (f.browser.toDesign ({ 1440.0f, 1030.0f })), (Hit { Hit::confirmButton, -1 }));
    f.browser.setSize (0, 0);
    EXPECT_TRUE (std::isfinite (f.browser.toDesign ({ 5.0f, 5.0f }).x));
}

TEST (PresetBrowserNavigation, ArrowKeysWrapAroundCategoriesAndWithinTheSelectedCategory)
{
    BrowserFixture f;
    f.browser.currentProgram = 8;

    struct Step { int key; int category, preset, scrollRow; const char* report; };
    const Step steps[] = {
        { juce::KeyPress::leftKey, 3, 0, 13, "select 10" },   // from the first category to the last
        { juce::KeyPress::rightKey, 0, 0, 0, "select 0" },     // and back round to the first
        { juce::KeyPress::upKey, 0, 5, 0, "select 5" },        // up from the first entry: the last of the same category
        { juce::KeyPress::downKey, 0, 0, 0, "select 0" },      // down from the last: the first
        { juce::KeyPress::downKey, 0, 1, 0, "select 1" },
        { juce::KeyPress::rightKey, 1, 0, 7, "select 6" },
        { juce::KeyPress::rightKey, 2, 1, 9, "select 8" },     // the entry of the current program, header at the top
        { juce::KeyPress::downKey, 2, 2, 9, "select 9" },
        { juce::KeyPress::downKey, 2, 0, 9, "select 7" },
        { juce::KeyPress::rightKey, 3, 0, 13, "select 10" },
        { juce::KeyPress::downKey, 3, 0, 13, "select 10" },    // a category of one entry reselects it
    };

    for (const auto& step : steps)
    {
        f.calls.clear();
        EXPECT_TRUE (f.browser.keyPressed (juce::KeyPress (step.key)));
        EXPECT_EQ (f.browser.selectedCategory, step.category) << step.report;
        EXPECT_EQ (f.browser.selectedPreset, step.preset) << step.report;
        EXPECT_EQ (f.browser.scrollRow, step.scrollRow) << step.report;
        EXPECT_EQ (f.calls, juce::StringArray (step.report));
    }

    // With shift, control or alt held, or any other key, the browser neither moves nor handles it.
    f.calls.clear();
    for (auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        for (int key : { (int) juce::KeyPress::leftKey, (int) juce::KeyPress::downKey, (int) juce::KeyPress::escapeKey,
                         (int) juce::KeyPress::returnKey })
            EXPECT_FALSE (f.browser.keyPressed (juce::KeyPress (key, juce::ModifierKeys (modifier), 0)));
    EXPECT_FALSE (f.browser.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (f.browser.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (f.calls.isEmpty());
    EXPECT_TRUE (f.browser.isVisible());
}

TEST (PresetBrowserNavigation, ArrowKeysOnAnEmptyListOrAnEmptyCategoryReportNothing)
{
    BrowserFixture f;
    f.browser.setPresets ({});
    for (int key : { (int) juce::KeyPress::leftKey, (int) juce::KeyPress::rightKey, (int) juce::KeyPress::upKey,
                     (int) juce::KeyPress::downKey, (int) juce::KeyPress::returnKey })
        EXPECT_TRUE (f.browser.keyPressed (juce::KeyPress (key)));
    EXPECT_TRUE (f.calls.isEmpty());
    EXPECT_TRUE (f.browser.isVisible()) << "nothing to confirm";

    f.browser.setPresets (test::categoriesOfSizes ({ 0, 2 }));
    f.browser.selectedCategory = 1;
    EXPECT_TRUE (f.browser.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (f.browser.selectedCategory, 0);
    EXPECT_TRUE (f.browser.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (f.browser.getSelectedEntry(), nullptr);
    EXPECT_TRUE (f.calls.isEmpty());

    f.browser.selectCategory (2);
    f.browser.selectCategory (-1);
    f.browser.selectRow (1);    // a header
    f.browser.selectRow (4);    // past the end
    EXPECT_TRUE (f.calls.isEmpty());
    EXPECT_EQ (f.browser.selectedCategory, 0);
}

TEST (PresetBrowserNavigation, TheWheelScrollsOnlyOverThePresetColumnUntilTheLastRowIsAtTheTop)
{
    BrowserFixture f;
    const juce::Point<float> overList { 400.0f, 300.0f };

    f.wheelAt (overList, 0.195f);
    EXPECT_EQ (f.browser.scrollRow, 0) << "already at the top";

    for (int notch = 0; notch < 20; ++notch)
        f.wheelAt (overList, -0.195f);
    EXPECT_EQ (f.browser.scrollRow, 14) << "15 rows: the last may reach the top";

    f.wheelAt (overList, 0.0f);
    EXPECT_EQ (f.browser.scrollRow, 14);
    f.wheelAt (overList, 1.5f);
    EXPECT_EQ (f.browser.scrollRow, 13) << "one row per event, however large the delta";

    for (auto outside : { juce::Point<float> { 264.0f, 300.0f }, juce::Point<float> { 535.0f, 300.0f },
                          juce::Point<float> { 400.0f, 87.0f }, juce::Point<float> { 400.0f, 548.0f },
                          juce::Point<float> { 150.0f, 120.0f } })
    {
        f.wheelAt (outside, 0.195f);
        EXPECT_EQ (f.browser.scrollRow, 13) << outside.x << ", " << outside.y;
    }

    f.wheelAt ({ 265.0f, 88.0f }, 0.195f);
    EXPECT_EQ (f.browser.scrollRow, 12) << "the column's corner counts";
    EXPECT_TRUE (f.calls.isEmpty()) << "scrolling selects nothing";

    f.browser.setPresets ({});
    f.wheelAt (overList, -0.195f);
    EXPECT_EQ (f.browser.scrollRow, 0);
}

TEST (PresetBrowserNavigation, EachWayOutHidesOnceAndTellsTheHostOnce)
{
    const auto cancelCentre = PresetBrowserComponent::getCancelArea().getCentre();
    const auto confirmCentre = PresetBrowserComponent::getConfirmArea().getCentre();

    struct Case { const char* name; std::function<void (BrowserFixture&)> twice; const char* report; };
    const Case cases[] = {
        { "Escape", [] (BrowserFixture& f) { f.browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, "cancel" },
        { "Return", [] (BrowserFixture& f) { f.browser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, "confirm 1" },
        { "CANCEL", [=] (BrowserFixture& f) { f.clickAt (cancelCentre); }, "cancel" },
        { "CONFIRM", [=] (BrowserFixture& f) { f.clickAt (confirmCentre); }, "confirm 1" },
        { "outside", [] (BrowserFixture& f) { f.clickAt ({ 50.0f, 600.0f }); }, "cancel" },
    };

    for (const auto& c : cases)
    {
        BrowserFixture f;
        f.browser.selectedPreset = 1;
        f.calls.clear();

        c.twice (f);
        EXPECT_FALSE (f.browser.isVisible()) << c.name;
        c.twice (f);   // a repeat, or the second click of a double click, reaching the hidden browser
        EXPECT_EQ (f.calls, juce::StringArray (c.report)) << c.name;
    }
}

TEST (PresetBrowserNavigation, ClicksSelectRowsAndCategoriesAndTheDialogsEmptyAreasDoNothing)
{
    BrowserFixture f;
    f.browser.currentProgram = 9;

    f.clickAt ({ 700.0f, 300.0f });   // information column
    f.clickAt ({ 400.0f, 120.0f });   // a header
    f.clickAt ({ 150.0f, 450.0f });   // the category column below the last category
    EXPECT_TRUE (f.calls.isEmpty());
    EXPECT_TRUE (f.browser.isVisible());

    f.clickAt ({ 400.0f, 262.0f });   // slot 3: row 3
    EXPECT_EQ (f.browser.selectedPreset, 2);
    f.clickAt (PresetBrowserComponent::getCategoryArea (2).getCentre());
    EXPECT_EQ (f.browser.selectedCategory, 2);
    EXPECT_EQ (f.browser.selectedPreset, 2) << "the entry of the current program";
    EXPECT_EQ (f.browser.scrollRow, 9) << "its header at the top";
    EXPECT_EQ (f.calls, juce::StringArray ({ "select 2", "select 9" }));

    // Scrolled to the end, a row low in the list scrolls nothing when clicked.
    f.browser.scrollRow = 14;
    f.clickAt ({ 400.0f, 120.0f });
    EXPECT_EQ (f.browser.selectedCategory, 3);
    EXPECT_EQ (f.browser.scrollRow, 14);
}

TEST (PresetBrowserNavigation, HoverFollowsThePointerAndLeavesWithIt)
{
    BrowserFixture f;

    struct Case { float x, y; int kind, index; bool hand; };
    const Case cases[] = {
        { 400.0f, 160.0f, Hit::presetRow, 1, true },
        { 400.0f, 120.0f, Hit::none, -1, false },   // a header cannot be hovered
        { 150.0f, 170.0f, Hit::category, 1, true },
        { 600.0f, 515.0f, Hit::cancelButton, -1, true },
        { 50.0f, 50.0f, Hit::none, -1, false },
    };

    for (const auto& c : cases)
    {
        f.browser.mouseMove (test::mouseAt (f.browser, c.x, c.y, {}));
        EXPECT_EQ (f.browser.hoverKind, c.kind) << c.x << ", " << c.y;
        EXPECT_EQ (f.browser.hoverIndex, c.index) << c.x << ", " << c.y;
        EXPECT_EQ (f.browser.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.hand);
    }

    f.browser.mouseMove (test::mouseAt (f.browser, 700.0f, 515.0f, {}));
    f.browser.mouseExit (test::mouseAt (f.browser, 1200.0f, 515.0f, {}));
    EXPECT_EQ (f.browser.hoverKind, 0);
    EXPECT_EQ (f.browser.hoverIndex, -1);
    EXPECT_TRUE (f.calls.isEmpty());
}
} // namespace vdr
