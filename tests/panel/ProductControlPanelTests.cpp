/*
 * Tests ProductControlPanel's own state without a display: its component ID, the clamped page
 * index and its change reports, the clamped cross-fade progress, and capture being switched off
 * when the panel is destroyed.
 */
#include "PanelTestSupport.h"

#include "ui/VdrLookAndFeel.h"
#include "panel/ProductControlPanel.h"

namespace
{
struct Panel
{
    vdr::test::PanelParameters parameters;
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::VoiceTelemetry telemetry;
    vdr::ProductControlPanel panel { parameters.state(), lookAndFeel, telemetry, [] { return std::array<int, 4> { 1, 2, 3, 4 }; } };
};
} // namespace

TEST (ProductControlPanel, PagesAreClampedAndOnlyARealSwitchIsReported)
{
    Panel p;
    int reports = 0;
    p.panel.onPageChanged = [&] { ++reports; };

    EXPECT_EQ (p.panel.getComponentID(), juce::String ("vdr-product-control-panel"));
    EXPECT_EQ (p.panel.getCurrentPage(), 0);

    struct Row { int requested; int page; int reports; };
    // From page 0, -3 clamps to 0 and is no switch. 9 clamps to the last page, 4, and reports. 4
    // again reports nothing, and 2 and 0 each report. Progress reads 1 after each request.
    for (const auto row : { Row { -3, 0, 0 }, Row { 9, 4, 1 }, Row { 4, 4, 1 }, Row { 2, 2, 2 }, Row { 0, 0, 3 } })
    {
        p.panel.setPage (row.requested);
        EXPECT_EQ (p.panel.getCurrentPage(), row.page) << row.requested;
        EXPECT_EQ (reports, row.reports) << row.requested;
        EXPECT_FLOAT_EQ (p.panel.getTransitionProgress(), 1.0f);
    }
}

TEST (ProductControlPanel, TheCrossFadeProgressIsClampedAndEndsAtOne)
{
    Panel p;
    struct Row { float requested; float stored; };
    for (const auto row : { Row { -0.5f, 0.0f }, Row { 0.25f, 0.25f }, Row { 1.7f, 1.0f } })
    {
        p.panel.setTransitionProgress (row.requested);
        EXPECT_FLOAT_EQ (p.panel.getTransitionProgress(), row.stored);
    }
    // Setting the progress alone takes no picture.
    EXPECT_FALSE (p.panel.hasTransitionSnapshot());
}

TEST (ProductControlPanel, ClosingThePanelStopsTheLiveCurveFeed)
{
    vdr::test::PanelParameters parameters;
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::VoiceTelemetry telemetry;
    {
        // A null fourth argument is accepted; capture, switched on after construction, is off once
        // the panel is destroyed at the closing brace.
        vdr::ProductControlPanel panel (parameters.state(), lookAndFeel, telemetry, nullptr);
        telemetry.setCaptureEnabled (true);
    }
    EXPECT_FALSE (telemetry.isCaptureEnabled());
}
