/*
 * Tests PrecisionChoice and SpeakerPairChoice: the text each shows, and how menu clicks, wheel
 * steps and pair choices become parameter writes inside gestures. It also covers when their
 * AnimatedChoiceMenu is created, closed and deleted. SelectorFixture puts a selector on a page
 * inside a visible top-level component and points the menu's clock at nowMs, so chooseRow and
 * finishClosing can step the 150 ms animation by hand. The menu is found by component ID, so a
 * null result means it has been deleted.
 */
#include "panel/ChoiceSelectors.h"
#include "panel/ComponentTags.h"
#include "panel/PanelGeometry.h"
#include "ui/UiLanguage.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

namespace vdr::test
{
namespace
{
/** A selector inside a top-level component, its menus on a clock the test moves by hand. */
template <typename Selector>
struct SelectorFixture
{
    // The constructor arguments are forwarded, so one fixture serves both selector types. The 125
    // × 31 bounds go with the 31-pixel menu rows asserted below.
    template <typename... Args>
    explicit SelectorFixture (Args&&... args)
        : selector (std::make_unique<Selector> (std::forward<Args> (args)...))
    {
        top.setBounds (0, 0, 400, 400);
        top.setVisible (true);
        top.addAndMakeVisible (page);
        page.setBounds (0, 0, 400, 400);
        page.addAndMakeVisible (*selector);
        selector->setBounds (50, 300, 125, 31);
        // With the clock set here, the menu's animation follows nowMs rather than real time.
        selector->getMenu().clock = [this] { return nowMs; };
    }

    // Searches everything under top by ID, so the result is null once the menu has been removed
    // from the hierarchy.
    AnimatedChoiceMenu* menu() { return dynamic_cast<AnimatedChoiceMenu*> (findComponentById (top, "vdr-custom-choice-menu")); }

    void click() { selector->mouseUp (mouseAt (*selector, 10.0f, 10.0f)); }

    /** Lets the open menu finish its animation, then clicks the given row. */
    void chooseRow (int row)
    {
        // Advances 150 ms so the menu is fully open, then clicks 5 pixels into the wanted row,
        // below the 4-pixel top margin: y = 4 + row × rowHeight + 5.
        auto* m = menu();
        ASSERT_NE (m, nullptr);
        nowMs += 150.0;
        m->advanceAnimation();
        m->mouseUp (mouseAt (*m, 20.0f, (float) (4 + row * m->getRowHeight() + 5), {}));
    }

    // The menu may already be gone, hence the null check. The dismissal itself still waits for
    // pumpMessages.
    void finishClosing()
    {
        nowMs += 150.0;
        if (auto* m = menu())
            m->advanceAnimation();
    }

    double nowMs = 5000.0;
    juce::Component top, page;
    std::unique_ptr<Selector> selector;
};

using ChoiceFixture = SelectorFixture<PrecisionChoice>;
using PairFixture = SelectorFixture<SpeakerPairChoice>;

// Wraps four fixed index slots into a provider. A 0 in a slot leaves that pair with a missing
// response, as the pair tests show.
SpeakerPairProvider positions (std::array<int, 4> p)
{
    return [p] { return p; };
}
} // namespace

TEST (PrecisionChoice, ShowsTheCurrentItemOfItsTable)
{
    struct Row { const char* id; float value; const char* text; int items; };
    // Each value is an item index into the parameter's table; for example, velocityCurve at 3
    // shows its fourth item, Fixed.
    const Row rows[] {
        { "standardPitchInputMode", 2.0f, "Crystal kHz", 3 },
        { "envelopeDecayCurve", 0.0f, "Linear", 2 },
        { "filterEnvelopeReleaseCurve", 1.0f, "Exponential", 2 },
        { "lfoWaveform", 1.0f, "Triangle", 2 },
        { "filterType", 1.0f, "Low-pass", 4 },
        { "filterVelocityMode", 1.0f, "Logarithmic", 2 },
        { "velocityCurve", 3.0f, "Fixed", 4 },
        { "sampleInterpolationMode", 1.0f, "Linear / FIR", 4 },
        { "reducerMode", 2.0f, "Smooth", 3 },
        { "reducerPostFilterSlope", 0.0f, "6 dB/oct", 4 },
    };

    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    for (const auto& row : rows)
    {
        parameters.setReal (row.id, row.value);
        PrecisionChoice choice (parameters.parameter (row.id), lookAndFeel, row.id);
        EXPECT_EQ (choice.getDisplayText(), juce::String (row.text)) << row.id;
        EXPECT_EQ (choice.getItems().size(), row.items) << row.id;
    }

    PrecisionChoice other (parameters.parameter ("lfoEnabled"), lookAndFeel, "lfoEnabled");
    EXPECT_EQ (other.getItems(), parameters.parameter ("lfoEnabled").getAllValueStrings());
}

TEST (PrecisionChoice, ItemsAreShownInTheInterfaceLanguage)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    PrecisionChoice choice (parameters.parameter ("filterType"), lookAndFeel, "filterType");

    for (const auto language : { UiLanguage::Chinese, UiLanguage::Japanese })
    {
        lookAndFeel.uiLanguage = language;
        EXPECT_EQ (choice.getDisplayText(), translateUi ("Low-pass", language));
        EXPECT_NE (choice.getDisplayText(), "Low-pass");
    }
}

TEST (PrecisionChoice, AChoiceFromTheMenuIsOneGestureAndTheDismissalDeletesTheMenu)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    ChoiceFixture f (parameters.parameter ("filterType"), lookAndFeel, "filterType");
    GestureLog log (parameters);

    // filterType starts at index 1, so the menu marks row 1 as selected.
    f.click();
    auto* menu = f.menu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getSelectedRow(), 1);
    EXPECT_EQ (menu->getRowHeight(), 31);

    // Choosing row 3 writes index 3 inside exactly one closed gesture. The menu stays open through
    // its roll-back until the queued dismissal runs.
    f.chooseRow (3);
    EXPECT_EQ (std::lround (parameters.real ("filterType")), 3);
    EXPECT_EQ (log.begins(), 1);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());

    f.finishClosing();
    EXPECT_TRUE (f.selector->getMenu().isOpen());
    pumpMessages();
    EXPECT_FALSE (f.selector->getMenu().isOpen());
    EXPECT_EQ (f.menu(), nullptr);
}

TEST (PrecisionChoice, AClickWhileTheMenuIsOpenClosesItWithoutChoosing)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    ChoiceFixture f (parameters.parameter ("filterType"), lookAndFeel, "filterType");
    GestureLog log (parameters);

    // The second click starts closing the first menu. The third, made during the roll-back,
    // neither opens another menu nor writes anything.
    f.click();
    auto* first = f.menu();
    f.click();
    EXPECT_TRUE (first->isClosing());
    f.click();
    EXPECT_EQ (f.menu(), first);
    f.finishClosing();
    pumpMessages();
    EXPECT_EQ (f.menu(), nullptr);
    EXPECT_TRUE (log.events.empty());
}

TEST (PrecisionChoice, EveryWheelEventStepsOneItemAndWritesEvenAtTheEnd)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    PrecisionChoice choice (parameters.parameter ("filterType"), lookAndFeel, "filterType");
    GestureLog log (parameters);

    // Each wheel event moves exactly one item whatever its size, and a positive or zero delta
    // moves toward higher indices. Starting from 1: 0.01 gives 2, 5.0 gives 3, and 0.2 stays at
    // the last index 3 yet still writes. Then −0.01 gives 2 and 0.0 gives 3, so five events make
    // five gestures.
    const std::pair<float, int> steps[] { { 0.01f, 2 }, { 5.0f, 3 }, { 0.2f, 3 }, { -0.01f, 2 }, { 0.0f, 3 } };
    for (const auto& [deltaY, index] : steps)
    {
        choice.mouseWheelMove (mouseAt (choice, 1.0f, 1.0f, {}), wheelBy (deltaY));
        EXPECT_EQ (std::lround (parameters.real ("filterType")), index) << deltaY;
    }
    EXPECT_EQ (log.begins ("filterType"), 5);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
}

TEST (PrecisionChoice, HidingTheChoiceOrItsPageDeletesTheMenuAtOnce)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    // Hiding either the selector or the page holding it removes the menu at once, without waiting
    // for the animation or the queue.
    for (const auto hidePage : { false, true })
    {
        ChoiceFixture f (parameters.parameter ("filterType"), lookAndFeel, "filterType");
        f.click();
        ASSERT_NE (f.menu(), nullptr);

        if (hidePage)
            f.page.setVisible (false);
        else
            f.selector->setVisible (false);

        EXPECT_EQ (f.menu(), nullptr) << (hidePage ? "page" : "choice");
        EXPECT_FALSE (f.selector->getMenu().isOpen());
    }
}

TEST (PrecisionChoice, ALateDismissalCannotCloseANewerMenu)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    ChoiceFixture f (parameters.parameter ("filterType"), lookAndFeel, "filterType");

    // The first menu's dismissal is still queued when a second menu opens, and pumping it must
    // leave the newer menu open.
    f.click();
    f.chooseRow (0);
    f.finishClosing();                 // the first menu's dismissal is now queued
    f.selector->setVisible (false);    // and the menu itself already gone
    f.selector->setVisible (true);
    f.click();
    auto* newer = f.menu();
    ASSERT_NE (newer, nullptr);

    pumpMessages();
    EXPECT_EQ (f.menu(), newer);
    EXPECT_TRUE (f.selector->getMenu().isOpen());

    // A dismissal that finds its selector gone does nothing either.
    f.chooseRow (1);
    f.finishClosing();
    // The selector is destroyed before the queue runs, so that dismissal finds nothing to act on,
    // and the menu goes with the selector.
    f.selector.reset();
    pumpMessages();
    EXPECT_EQ (f.menu(), nullptr);
}

TEST (PrecisionChoice, WithoutItemsNothingOpensAndNothingIsWritten)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    // masterGainDb has no item table, so the selector shows "-", and neither a click nor the wheel
    // opens a menu or writes.
    ChoiceFixture f (parameters.parameter ("masterGainDb"), lookAndFeel, "masterGainDb");
    GestureLog log (parameters);

    EXPECT_EQ (f.selector->getDisplayText(), "-");
    f.click();
    f.selector->mouseWheelMove (mouseAt (*f.selector, 1.0f, 1.0f, {}), wheelBy (0.2f));
    EXPECT_EQ (f.menu(), nullptr);
    EXPECT_TRUE (log.events.empty());
}

TEST (SpeakerPairChoice, NamesThePairTheIndicesMatch)
{
    struct Row { int nearIndex; int farIndex; int pair; const char* text; };
    // With slots {1, 2, 3, 4}, pair 0 is near 1 and far 2, and pair 1 is near 3 and far 4. Both
    // indices at 0 read as −1, "No IR". Any other combination, including the reversed 2 and 1,
    // reads as −2, "Custom".
    const Row rows[] { { 0, 0, -1, "No IR" }, { 1, 2, 0, "Model X" }, { 3, 4, 1, "Model B" }, { 2, 1, -2, "Custom" }, { 1, 0, -2, "Custom" } };

    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    SpeakerPairChoice choice (parameters.parameter ("irIndex"), parameters.parameter ("farIrIndex"), lookAndFeel, positions ({ 1, 2, 3, 4 }));
    for (const auto& row : rows)
    {
        parameters.setReal ("irIndex", (float) row.nearIndex);
        parameters.setReal ("farIrIndex", (float) row.farIndex);
        EXPECT_EQ (choice.currentPair(), row.pair);
        EXPECT_EQ (choice.getDisplayText(), juce::String (row.text));
    }
}

TEST (SpeakerPairChoice, APairIsTwoGesturesNearFirstAndAMissingPairChangesNothing)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    SpeakerPairChoice choice (parameters.parameter ("irIndex"), parameters.parameter ("farIrIndex"), lookAndFeel, positions ({ 1, 2, 3, 0 }));
    GestureLog log (parameters);

    // With the fourth slot 0, pair B is incomplete, so applying it or the first wheel step writes
    // nothing. The opposite step reaches pair 0 and logs six events, the near index's first and
    // the far index's from the fourth on.
    choice.applyPair (1); // B has a missing response
    choice.mouseWheelMove (mouseAt (choice, 1.0f, 1.0f, {}), wheelBy (0.1f));
    EXPECT_TRUE (log.events.empty());

    choice.mouseWheelMove (mouseAt (choice, 1.0f, 1.0f, {}), wheelBy (-0.1f));
    EXPECT_EQ (choice.currentPair(), 0);
    ASSERT_EQ (log.events.size(), 6u);
    EXPECT_EQ (log.events[0].id, "irIndex");
    EXPECT_EQ (log.events[3].id, "farIrIndex");
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
}

TEST (SpeakerPairChoice, TheMenuOpensWithNoRowSelectedForACustomPairAndAppliesTheChosenOne)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    // irIndex 5 matches no pair, so the menu opens with −2 as its selected row. Choosing row 1
    // applies pair 1 in two gestures.
    parameters.setReal ("irIndex", 5.0f);
    PairFixture f (parameters.parameter ("irIndex"), parameters.parameter ("farIrIndex"), lookAndFeel, positions ({ 1, 2, 3, 4 }));
    GestureLog log (parameters);

    f.click();
    ASSERT_NE (f.menu(), nullptr);
    EXPECT_EQ (f.menu()->getSelectedRow(), -2);
    f.chooseRow (1);

    EXPECT_EQ (f.selector->currentPair(), 1);
    EXPECT_EQ (log.begins(), 2);
    f.finishClosing();
    pumpMessages();
    EXPECT_EQ (f.menu(), nullptr);
}
TEST (PrecisionChoice, ItsTextGrowsAndShrinksWithTheWindow)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    float drawnHeight = 0.0f;
    // The look-and-feel's text hook keeps the last font height drawn, and each snapshot forces a
    // paint at the current scale.
    lookAndFeel.onTextDrawn = [&] (const DrawnText& drawn) { drawnHeight = drawn.font.getHeight(); };

    PrecisionChoice choice (parameters.parameter ("standardPitchInputMode"), lookAndFeel, "standardPitchInputMode");
    const auto heightAt = [&] (float scale)
    {
        choice.setScale (scale);
        choice.setBounds (0, 0, roundedPixels (125.0f * scale), roundedPixels (31.0f * scale));
        choice.createComponentSnapshot (choice.getLocalBounds(), true, 1.0f);
        return drawnHeight;
    };

    const auto designSize = heightAt (1.0f);
    // At scale 1 the text is 0.4 × 27 + 1 = 11.8 high, and it scales linearly with setScale. Half
    // size gets a looser tolerance.
    EXPECT_NEAR (designSize, 0.4f * 27.0f + 1.0f, 0.01f);
    EXPECT_NEAR (heightAt (2.0f), 2.0f * designSize, 0.05f);
    EXPECT_NEAR (heightAt (0.5f), 0.5f * designSize, 0.2f);
}
} // namespace vdr::test
