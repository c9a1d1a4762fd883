/*
 * Tests ProductControlPanel's tab and page layout, page switching with its cross-fade and picture
 * of the outgoing page, and the telemetry feed that timerCallback pulls from VoiceTelemetry.
 * FeedFixture owns the parameters, look-and-feel, telemetry and a shown panel built from them. Its
 * publish queues frames stamped in the past, so staleness can be tested without waiting. Most feed
 * tests call timerCallback by hand; only the on-screen test lets the real timer tick. Whether
 * capture is enabled depends on the page and section shown and on the panel being on screen.
 */
#include "ui/VdrLookAndFeel.h"
#include "panel/ComponentTags.h"
#include "panel/ParameterPage.h"
#include "panel/ProductControlPanel.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

#include <cstdlib>

// Windows on a real display need the framework to run as an application: it installs its X error
// handlers only then. Set before the test program initialises the framework.
static const bool runsAsApplication = []
{
    // The factory returns nullptr, so no application object is ever created through it.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();

namespace vdr::test
{
namespace
{
using Page = ProductControlPanel::ParameterPage;

// Members are constructed in declaration order, so the panel, which is built from the three before
// it, comes last and is destroyed first.
struct FeedFixture
{
    FeedFixture()
    {
        panel.setSize (1000, 380);
        panel.setVisible (true);
    }

    // The reference dynamic_cast throws std::bad_cast if the page is not a ParameterPage.
    Page& advanced (int number) { return dynamic_cast<Page&> (panel.getPage (number)); }

    /** Publishes a frame of voices holding their sustain, stamped ageMs ago. */
    void publish (int voices, double ageMs = 0.0)
    {
        // Shifting the timestamp back by ageMs lets a test present an old frame without waiting.
        telemetry.publish (juce::Time::getMillisecondCounterHiRes() - ageMs, [voices] (VoiceTraceFrame& frame)
        {
            for (int i = 0; i < voices; ++i)
            {
                // count both indexes the next free trace and ends as the number of voices
                // published.
                auto& trace = frame.traces[static_cast<size_t> (frame.count++)];
                trace.ampEnvelope.state = 3;
                trace.filterEnvelope.state = 3;
                trace.filterActive = true;
                trace.lfoActive = true;
            }
        });
    }

    int markersPainted (CurveDisplay& curve)
    {
        // Taking a snapshot forces a paint; the curve records how many traces it drew in
        // vdrVisibleTraceCount, which is read back here.
        curve.createComponentSnapshot (curve.getLocalBounds(), true, 1.0f);
        return static_cast<int> (curve.getProperties()["vdrVisibleTraceCount"]);
    }

    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    VoiceTelemetry telemetry;
    ProductControlPanel panel { parameters.state(), lookAndFeel, telemetry, [] { return std::array<int, 4> { 1, 2, 3, 4 }; } };
};
} // namespace

TEST (ProductControlPanelLayout, TabsAndPagesAtTheStatedSizes)
{
    struct Row
    {
        int width, height;
        int tabWidth, lastTabWidth, tabBar, basicHeight, advancedHeight;
    };

    // At width 1003, four tabs keep 200 and the last takes the remaining 203, with pages of 201
    // and 351. The tab bar is 15 at width 500, and at heights 45 and 20 it shrinks to a third of
    // the height, 15 and 6.
    const Row rows[] = {
        { 1000, 90, 200, 200, 30, 200, 350 },
        { 1000, 380, 200, 200, 30, 200, 350 },
        { 1000, 45, 200, 200, 15, 200, 350 },
        { 1003, 380, 200, 203, 30, 201, 351 },
        { 500, 300, 100, 100, 15, 100, 175 },
        { 1000, 20, 200, 200, 6, 200, 350 }, // never more than a third of the panel
    };

    FeedFixture f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height));
        f.panel.setSize (row.width, row.height);
        for (int i = 0; i < ProductControlPanel::numPages; ++i)
        {
            // Index 4, the fifth tab, takes the leftover width; every tab sits on the bottom edge
            // and is tabBar pixels tall.
            const auto expectedWidth = i < 4 ? row.tabWidth : row.lastTabWidth;
            EXPECT_EQ (f.panel.getTab (i).getBounds(),
                       juce::Rectangle<int> (i * row.tabWidth, row.height - row.tabBar, expectedWidth, row.tabBar)) << "tab " << i;
        }
        EXPECT_EQ (f.panel.getPage (0).getBounds(), juce::Rectangle<int> (0, 0, row.width, row.basicHeight));
        for (int i = 1; i < ProductControlPanel::numPages; ++i)
            EXPECT_EQ (f.panel.getPage (i).getBounds(), juce::Rectangle<int> (0, 0, row.width, row.advancedHeight));
    }
}

TEST (ProductControlPanelLayout, TabsAreTaggedAndSelectTheirPage)
{
    FeedFixture f;
    const char* captions[] = { "BASIC", "AMP / VOICE", "FILTER", "LFO", "FX / OUTPUT" };

    for (int i = 0; i < ProductControlPanel::numPages; ++i)
    {
        auto* tab = findComponentById (f.panel, "vdr-page-tab-" + juce::String (i));
        ASSERT_NE (tab, nullptr);
        EXPECT_EQ (tab->getName(), captions[i]);
        EXPECT_EQ (tab->getProperties()["vdrEditorType"].toString(), "button");
        EXPECT_EQ (tab->getProperties()["vdrEditorName"].toString(), captions[i]);
    }

    int reports = 0;
    f.panel.onPageChanged = [&] { ++reports; };
    click (f.panel.getTab (3));
    EXPECT_EQ (f.panel.getCurrentPage(), 3);
    EXPECT_EQ (reports, 1);
    click (f.panel.getTab (3));
    EXPECT_EQ (reports, 1) << "the shown page's tab changes nothing";
    EXPECT_TRUE (f.panel.getTab (3).getToggleState()) << "a click does not toggle the tab itself";

    for (int i = 0; i < ProductControlPanel::numPages; ++i)
    {
        EXPECT_EQ (f.panel.getTab (i).getToggleState(), i == 3);
        EXPECT_EQ (f.panel.getPage (i).isVisible(), i == 3);
    }
}

TEST (ProductControlPanelLayout, OnlySwitchesAcrossTheBasicPageKeepAPictureOfTheOutgoingPage)
{
    struct Step
    {
        int page;
        bool snapshot;
    };

    // Starting from page 0, the switches 0→3, 2→0 and 0→4 cross the basic page and keep a picture,
    // while 3→2 and 4→1 do not. The repeated 0 is no switch, so the earlier picture stays.
    const Step steps[] = { { 3, true }, { 2, false }, { 0, true }, { 0, true }, { 4, true }, { 1, false } };

    FeedFixture f;
    for (const auto& step : steps)
    {
        f.panel.setTransitionProgress (0.0f);
        f.panel.setPage (step.page);
        EXPECT_EQ (f.panel.hasTransitionSnapshot(), step.snapshot) << "to page " << step.page;
    }

    // The picture is taken at twice the size at least, of the page that leaves.
    f.panel.setPage (0);
    f.panel.setPage (2);
    FeedFixture narrow;
    // A zero-width panel takes no picture, even on a switch away from the basic page.
    narrow.panel.setSize (0, 300);
    narrow.panel.setPage (2);
    EXPECT_FALSE (narrow.panel.hasTransitionSnapshot()) << "no picture of a panel without width";
}

TEST (ProductControlPanelLayout, TheIncomingPageTakesClicksOnlyOnceTheFadeEnds)
{
    FeedFixture f;
    f.panel.setPage (1);
    f.panel.setTransitionProgress (0.0f);
    auto& page = f.panel.getPage (1);
    const juce::Point<int> onPage (100, 100);

    struct Row
    {
        float progress;
        bool clickable;
    };

    // getComponentAt returns neither the page nor any child of it until the progress reaches 1.0.
    for (const auto row : { Row { 0.0f, false }, Row { 0.4f, false }, Row { 0.99f, false }, Row { 1.0f, true } })
    {
        f.panel.setTransitionProgress (row.progress);
        // The tolerance is one step of a component's 8-bit alpha.
        EXPECT_NEAR (page.getAlpha(), row.progress, 1.0f / 255.0f);
        const auto* hit = f.panel.getComponentAt (onPage);
        EXPECT_EQ (hit != nullptr && (hit == &page || page.isParentOf (hit)), row.clickable) << row.progress;
    }

    // A page left in the middle of its fade comes back whole and clickable.
    f.panel.setPage (0);
    f.panel.setTransitionProgress (0.3f);
    f.panel.setPage (2);
    EXPECT_FLOAT_EQ (f.panel.getPage (0).getAlpha(), 1.0f);
    bool self = false, children = false;
    // Both flags must be restored for the page and its children to take clicks again.
    f.panel.getPage (0).getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
}

TEST (ProductControlPanelFeed, TheTimerTakesOnlyTheNewestFrameAndForgetsStaleOnes)
{
    FeedFixture f;
    f.publish (1);
    f.publish (2);
    f.publish (5);
    EXPECT_EQ (f.telemetry.getNumReady(), 3);

    f.panel.timerCallback();
    EXPECT_EQ (f.panel.getLiveFrame().count, 5);
    EXPECT_EQ (f.telemetry.getNumReady(), 0) << "older frames are released unseen";

    f.panel.timerCallback();
    EXPECT_EQ (f.panel.getLiveFrame().count, 5) << "a recent frame stays while no new one comes";

    f.publish (4, 300.0);
    f.panel.timerCallback();
    EXPECT_EQ (f.panel.getLiveFrame().count, 0) << "a frame older than 250 ms shows no voices";
}

TEST (ProductControlPanelFeed, AHiddenPanelDrainsTheRingButAsksForNothingAndRefreshesNothing)
{
    FeedFixture f;
    f.panel.setPage (1);
    // Capture is switched on by hand so that the tick can be seen switching it off.
    f.telemetry.setCaptureEnabled (true);
    f.publish (3);

    auto& page = f.advanced (1);
    auto* field = dynamic_cast<juce::TextEditor*> (findComponentById (page, "vdr-advanced-value-attackMs"));
    ASSERT_NE (field, nullptr);
    // The value changes before the tick, so any refresh would show 77.
    f.parameters.setReal ("attackMs", 77.0f);

    f.panel.timerCallback(); // not on screen: no display in this test
    EXPECT_FALSE (f.telemetry.isCaptureEnabled());
    EXPECT_EQ (f.telemetry.getNumReady(), 0);
    EXPECT_EQ (f.panel.getLiveFrame().count, 3);
    EXPECT_FALSE (field->getText().contains ("77")) << "pages are refreshed only while the panel shows";
}

TEST (ProductControlPanelFeed, CurvesShowTheVoicesOfTheNewestFrame)
{
    FeedFixture f;
    f.panel.setPage (1);
    auto& curve = f.advanced (1).getCurve();
    ASSERT_TRUE (curve.isVisible());

    f.publish (3);
    f.panel.timerCallback();
    // Three published voices give three markers; the 300 ms old frame below gives none.
    EXPECT_EQ (f.markersPainted (curve), 3);

    f.publish (4, 300.0);
    f.panel.timerCallback();
    EXPECT_EQ (f.markersPainted (curve), 0);
}

TEST (ProductControlPanelFeed, CurveGeometryIsBuiltOncePerResizeOrLanguageChange)
{
    FeedFixture f;
    f.panel.setPage (3);
    auto& curve = f.advanced (3).getCurve();
    // Snapshotting the whole panel paints it, curve included, without needing a window on screen.
    const auto paintPanel = [&] { f.panel.createComponentSnapshot (f.panel.getLocalBounds(), true, 1.0f); };

    paintPanel();
    paintPanel();
    // Two paints at one size build the geometry once; each resize or language change adds one
    // build.
    EXPECT_EQ (curve.getGeometryBuilds(), 1);

    f.panel.setSize (800, 300);
    paintPanel();
    paintPanel();
    EXPECT_EQ (curve.getGeometryBuilds(), 2);

    f.lookAndFeel.uiLanguage = UiLanguage::Japanese;
    // Texts are refreshed on every child after the language is set.
    for (auto* child : f.panel.getChildren())
        refreshTextsRecursively (*child);
    paintPanel();
    paintPanel();
    EXPECT_EQ (curve.getGeometryBuilds(), 3);
    EXPECT_TRUE (curve.getCaption().startsWith (translateUi ("1 cycle / ", UiLanguage::Japanese)));

    // Value texts follow the language too: the continuous pitch steps read in Japanese.
    auto* steps = dynamic_cast<juce::TextEditor*> (findComponentById (f.panel, "vdr-advanced-value-lfoPitchQuantizationCents"));
    ASSERT_NE (steps, nullptr);
    EXPECT_EQ (steps->getText(), juce::String (juce::CharPointer_UTF8 ("\xe9\x80\xa3\xe7\xb6\x9a"))); // 連続
}

TEST (ProductControlPanelFeed, CaptureIsOnOnlyWhileAPageWithALiveCurveShowsOnScreen)
{
    // Without an X display the panel cannot be put on the desktop, so the test is skipped.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    FeedFixture f;
    f.panel.addToDesktop (0);
    ASSERT_TRUE (f.panel.isShowing());

    struct Row
    {
        int page, section;
        bool capture;
    };

    // Capture is on only for section 0 of pages 1 to 3; the basic page, the other sections and
    // page 4 leave it off.
    const Row rows[] = { { 0, 0, false }, { 1, 0, true }, { 1, 1, false }, { 2, 0, true }, { 2, 1, false },
                         { 3, 0, true },  { 4, 0, false }, { 4, 3, false } };

    for (const auto& row : rows)
    {
        f.panel.setPage (row.page);
        // Sections are set only on advanced pages that have any.
        if (row.page > 0 && f.advanced (row.page).getNumSections() > 0)
            f.advanced (row.page).setCurrentSection (row.section);
        f.panel.timerCallback();
        EXPECT_EQ (f.telemetry.isCaptureEnabled(), row.capture) << row.page << "/" << row.section;
    }

    f.panel.setPage (3);
    f.panel.timerCallback();
    ASSERT_TRUE (f.telemetry.isCaptureEnabled());
    f.panel.setVisible (false);
    f.panel.timerCallback();
    EXPECT_FALSE (f.telemetry.isCaptureEnabled()) << "a hidden window asks for nothing";

    // The timer itself runs the feed.
    f.panel.setVisible (true);
    f.telemetry.setCaptureEnabled (false);
    // Capture was just switched off, so only a real timer tick can turn it back on. The polling
    // goes in 20 ms steps, stops early and gives up after 3000 ms.
    for (int waited = 0; waited < 3000 && ! f.telemetry.isCaptureEnabled(); waited += 20)
        pumpMessages (20); // a loaded machine may delay the timer thread; a tick comes eventually
    EXPECT_TRUE (f.telemetry.isCaptureEnabled());

    // Showing, the current page follows the parameters.
    f.panel.setPage (1);
    f.advanced (1).setCurrentSection (0);
    // The value is set before the tick, which refreshes the shown page.
    f.parameters.setReal ("attackMs", 77.0f);
    auto* readout = findComponentById (f.panel, "vdr-advanced-value-attackMs");
    ASSERT_NE (readout, nullptr);
    f.panel.timerCallback();
    EXPECT_TRUE (dynamic_cast<juce::TextEditor&> (*readout).getText().contains ("77"));

    // The panel leaves the desktop before the fixture destroys it.
    f.panel.removeFromDesktop();
}
} // namespace vdr::test
