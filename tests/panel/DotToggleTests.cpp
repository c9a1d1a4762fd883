/*
 * Tests DotToggle clicks against the gestures GestureLog records on the panel parameters: a plain
 * toggle, the velocity-curve toggle that restores the curve it switched off, and the speaker
 * switch whose onClick first writes the default pair.
 */
#include "panel/DotToggle.h"
#include "panel/SpeakerPairs.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

namespace vdr::test
{
TEST (DotToggle, APlainToggleSwitchesInOneGestureAndAsksOnClickOnlyWhenOff)
{
    PanelParameters parameters;
    auto& p = parameters.parameter ("reverbEnabled");
    DotToggle toggle (p, false);
    GestureLog log (parameters);
    int onClicks = 0;
    // onClick fires only when switching on, and before the toggle opens its gesture.
    toggle.onClick = [&] { ++onClicks; EXPECT_EQ (log.begins(), 0) << "onClick runs before the switch"; };

    EXPECT_FALSE (toggle.isOn());
    click (toggle);
    EXPECT_TRUE (toggle.isOn());
    EXPECT_EQ (onClicks, 1);

    toggle.onClick = [&] { ++onClicks; };
    // Switching off skips onClick, so the count stays at 1.
    click (toggle);
    EXPECT_FALSE (toggle.isOn());
    EXPECT_EQ (onClicks, 1);
    // One gesture per click.
    EXPECT_EQ (log.begins ("reverbEnabled"), 2);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
}

TEST (DotToggle, TheVelocityToggleRemembersTheCurveItSwitchedOff)
{
    PanelParameters parameters;
    auto& curve = parameters.parameter ("velocityCurve");
    const auto index = [&] { return std::lround (parameters.real ("velocityCurve")); };

    parameters.setReal ("velocityCurve", 1.0f); // Soft
    // With true, switching off writes Fixed (3) and switching on writes back the remembered curve.
    DotToggle toggle (curve, true);
    GestureLog log (parameters);

    EXPECT_TRUE (toggle.isOn());
    click (toggle);
    EXPECT_EQ (index(), 3); // Fixed
    EXPECT_FALSE (toggle.isOn());
    click (toggle);
    EXPECT_EQ (index(), 1);
    click (toggle);
    // A second off/on pair restores 1 again, and four clicks give four gestures.
    click (toggle);
    EXPECT_EQ (index(), 1);
    EXPECT_EQ (log.begins ("velocityCurve"), 4);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());

    // Switched to Fixed by the host before any click: on again means Linear.
    PanelParameters fresh;
    fresh.setReal ("velocityCurve", 3.0f);
    DotToggle freshToggle (fresh.parameter ("velocityCurve"), true);
    click (freshToggle);
    EXPECT_EQ (std::lround (fresh.real ("velocityCurve")), 0);
}

TEST (DotToggle, TheSpeakerSwitchFirstChoosesTheDefaultPair)
{
    PanelParameters parameters;
    parameters.setReal ("irEnabled", 0.0f);
    DotToggle toggle (parameters.parameter ("irEnabled"), false);
    // The chooser's first two values become irIndex and farIrIndex.
    toggle.onClick = [&] { syncSpeakerPairDefaults (parameters.state(), [] { return std::array<int, 4> { 1, 2, 3, 4 }; }); };
    GestureLog log (parameters);

    click (toggle);
    // The onClick writes open their own gestures before the toggle's, three events each, in the
    // order irIndex, farIrIndex, irEnabled.
    EXPECT_EQ (log.begins(), 3);
    ASSERT_EQ (log.events.size(), 9u);
    EXPECT_EQ (log.events[0].id, "irIndex");
    EXPECT_EQ (log.events[3].id, "farIrIndex");
    EXPECT_EQ (log.events[6].id, "irEnabled");
    EXPECT_EQ (std::lround (parameters.real ("irIndex")), 1);
    EXPECT_EQ (std::lround (parameters.real ("farIrIndex")), 2);

    log.clear();
    click (toggle);
    // Switching off skips onClick, so only irEnabled is written.
    EXPECT_EQ (log.begins(), 1);
    EXPECT_EQ (log.begins ("irEnabled"), 1);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
}
} // namespace vdr::test
