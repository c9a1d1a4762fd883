/*
 * Drives a KeyStateTracker, which holds per-note source masks, event timestamps and a bounded
 * queue of pending changes, into a KeyboardDisplay whose update (tracker, nowMs) consumes the
 * events that are due and turns them into per-key fade levels and an activity lamp level. Each
 * fade starts at the event's own timestamp and from the level the key had reached, so the levels
 * read after a tick depend on when events happened, not when the tick ran. syncFrom must be called
 * first: it seeds the levels from the tracker's masks and drops events that are already due. The
 * tests then check levels against a smoothstep written out here.
 */
#include "core/KeyStateTracker.h"
#include "ui/KeyboardDisplay.h"

#include <gtest/gtest.h>

namespace
{
using vdr::KeyboardDisplay;
using vdr::KeyStateTracker;

void pressMidi (KeyStateTracker& tracker, int note, double timeMs)
{
    // Channel bit 0 stands for a single MIDI channel, so pressMidi and releaseMidi together leave
    // a note held or free exactly as one MIDI note-on or note-off at timeMs would.
    tracker.setSourceState (note, KeyStateTracker::midiChannelBit (0), true, timeMs);
    tracker.setLastEventTimeMs (timeMs);
}

void releaseMidi (KeyStateTracker& tracker, int note, double timeMs)
{
    tracker.setSourceState (note, KeyStateTracker::midiChannelBit (0), false, timeMs);
    tracker.setLastEventTimeMs (timeMs);
}

// The smoothstep of the fades, written out independently of the implementation.
float smoothstep (double t) { return static_cast<float> (t * t * (3.0 - 2.0 * t)); }
} // namespace

// The quintic curve is 6x^5 - 15x^4 + 10x^3, clamped outside 0 to 1. For example, x = 0.25 gives
// 0.005859375 - 0.05859375 + 0.15625 = 0.103515625.
TEST (SmootherStep, ClampsAndFollowsTheQuinticCurve)
{
    struct Row { float x; float expected; };
    for (const auto row : { Row { -1.0f, 0.0f }, Row { 0.0f, 0.0f }, Row { 0.25f, 0.103515625f },
                            Row { 0.5f, 0.5f }, Row { 0.75f, 0.896484375f }, Row { 1.0f, 1.0f }, Row { 3.0f, 1.0f } })
        EXPECT_NEAR (vdr::smootherStep (row.x), row.expected, 1.0e-6f) << "x = " << row.x;
}

TEST (KeyFade, PressReachesFullIn5MsAndReleaseFallsToZeroIn20MsWithTheSmoothstepShape)
{
    // Each fade is built from a start time, a starting level and whether it rises. The press rises
    // from 0 over 5 ms, and the release falls from 1 over 20 ms.
    const vdr::KeyFade press { 100.0, 0.0f, true };
    const vdr::KeyFade release { 100.0, 1.0f, false };

    struct Row { double elapsed; float pressLevel; float releaseLevel; };
    // Times before the start hold the starting level, and times far past the end stay clamped at
    // the end level. At 2.5 ms the press is at smoothstep(0.5) = 0.5, and at 10 ms the release is
    // half way through its 20 ms, so it is at 0.5.
    for (const auto row : { Row { -3.0, 0.0f, 1.0f }, Row { 0.0, 0.0f, 1.0f }, Row { 2.5, 0.5f, 1.0f - smoothstep (0.125) },
                            Row { 5.0, 1.0f, 1.0f - smoothstep (0.25) }, Row { 10.0, 1.0f, 0.5f },
                            Row { 20.0, 1.0f, 0.0f }, Row { 500.0, 1.0f, 0.0f } })
    {
        EXPECT_NEAR (press.levelAt (100.0 + row.elapsed), row.pressLevel, 1.0e-6f) << row.elapsed << " ms";
        EXPECT_NEAR (release.levelAt (100.0 + row.elapsed), row.releaseLevel, 1.0e-6f) << row.elapsed << " ms";
    }
}

TEST (KeyboardDisplay, FadesStartAtTheEventTimeNotAtTheTick)
{
    KeyStateTracker tracker;
    KeyboardDisplay display;
    // Seeding before the first press means the press below arrives as a new event rather than as
    // part of the starting state.
    display.syncFrom (tracker, 990.0);

    pressMidi (tracker, 60, 1000.0);
    // 2.5 ms after the press stamped at 1000 ms, half of the 5 ms rise gives 0.5, even though this
    // is the first tick to see it.
    EXPECT_TRUE (display.update (tracker, 1002.5));
    EXPECT_NEAR (display.getLevel (60), 0.5f, 1.0e-6f);

    EXPECT_TRUE (display.update (tracker, 1016.0));
    EXPECT_FLOAT_EQ (display.getLevel (60), 1.0f);

    // Released 10 ms before the tick that sees it: half way down already.
    releaseMidi (tracker, 60, 1100.0);
    display.update (tracker, 1110.0);
    EXPECT_NEAR (display.getLevel (60), 0.5f, 1.0e-6f);

    display.update (tracker, 1120.0);
    EXPECT_FLOAT_EQ (display.getLevel (60), 0.0f);
    EXPECT_FLOAT_EQ (display.getLevel (61), 0.0f);
}

// Press and release land between two ticks, so the display must replay both events in order rather
// than only look at the final mask, which shows the key as released.
TEST (KeyboardDisplay, APressAndReleaseWithinOneTickStillLights)
{
    KeyStateTracker tracker;
    KeyboardDisplay display;
    display.syncFrom (tracker, 0.0);

    pressMidi (tracker, 64, 1000.0);
    releaseMidi (tracker, 64, 1002.0);
    EXPECT_TRUE (display.update (tracker, 1010.0));

    // The release fade starts from the level the press reached at 1002 ms.
    const float levelAtRelease = smoothstep (2.0 / 5.0);
    // At 1002 ms the press has run 2 ms of 5, so the level is smoothstep(0.4) = 0.352. The release
    // then scales that level by 1 - smoothstep(8/20) = 0.648, giving about 0.228.
    const float expected = levelAtRelease * (1.0f - smoothstep (8.0 / 20.0));
    EXPECT_GT (display.getLevel (64), 0.1f);
    EXPECT_NEAR (display.getLevel (64), expected, 1.0e-6f);
}

TEST (KeyboardDisplay, ATapSeenOnlyBySlowPollStillFlashesAsIfSeenOneFrameLate)
{
    KeyStateTracker tracker;
    KeyboardDisplay display;
    display.syncFrom (tracker, 0.0);

    // A 10 ms tap, first seen 45 ms after it began: shown as if pressed at 1029 ms, one frame
    // before the tick, and released 10 ms later, so the release fade is still under way instead of
    // long finished.
    pressMidi (tracker, 64, 1000.0);
    releaseMidi (tracker, 64, 1010.0);
    EXPECT_TRUE (display.update (tracker, 1045.0));

    // 1045 - 16 = 1029 is the shown press time, and the release follows 10 ms later at 1039. That
    // is long enough for the press to reach 1, so the fall has run 6 of its 20 ms when the tick
    // comes.
    const float expected = 1.0f - smoothstep (6.0 / 20.0);
    EXPECT_GT (display.getLevel (64), 0.0f);
    EXPECT_NEAR (display.getLevel (64), expected, 1.0e-6f);
}

TEST (KeyboardDisplay, AnEventAheadOfTheClockWaitsForItsTime)
{
    KeyStateTracker tracker;
    KeyboardDisplay display;
    display.syncFrom (tracker, 0.0);

    // The event is stamped later than the tick time, so it stays in the queue untouched. At 2005
    // ms the full 5 ms have passed since 2000, and the key reads 1.
    pressMidi (tracker, 72, 2000.0);
    display.update (tracker, 1990.0);
    EXPECT_FLOAT_EQ (display.getLevel (72), 0.0f);
    EXPECT_EQ (tracker.getNumPendingEvents(), 1);

    display.update (tracker, 2005.0);
    EXPECT_FLOAT_EQ (display.getLevel (72), 1.0f);
    EXPECT_EQ (tracker.getNumPendingEvents(), 0);
}

TEST (KeyboardDisplay, StartUpShowsHeldKeysFullyLitAndDropsOnlyEventsAlreadyDue)
{
    KeyStateTracker tracker;
    pressMidi (tracker, 40, 100.0);
    pressMidi (tracker, 41, 100.0);
    releaseMidi (tracker, 41, 110.0);
    pressMidi (tracker, 50, 900.0); // stamped after the editor opens: still to be shown

    KeyboardDisplay display;
    // The events at 100 and 110 ms are due by 500 ms and are dropped, with notes 40 and 41 taken
    // straight from their masks. The press at 900 ms is not yet due, so it stays queued.
    display.syncFrom (tracker, 500.0);

    EXPECT_FLOAT_EQ (display.getLevel (40), 1.0f);
    EXPECT_FLOAT_EQ (display.getLevel (41), 0.0f);
    EXPECT_FLOAT_EQ (display.getLevel (50), 1.0f); // its mask is already set
    EXPECT_EQ (tracker.getNumPendingEvents(), 1);

    display.update (tracker, 905.0);
    EXPECT_EQ (tracker.getNumPendingEvents(), 0);
    EXPECT_FLOAT_EQ (display.getLevel (50), 1.0f);
}

TEST (KeyboardDisplay, AnIdleTickReportsNoChange)
{
    KeyStateTracker tracker;
    KeyboardDisplay display;
    display.syncFrom (tracker, 0.0);

    // update returns true only when a key or lamp level moved, so a caller can skip redrawing on
    // ticks that return false.
    EXPECT_FALSE (display.update (tracker, 16.0));
    EXPECT_FALSE (display.update (tracker, 32.0));

    pressMidi (tracker, 60, 40.0);
    EXPECT_TRUE (display.update (tracker, 48.0));
    EXPECT_FALSE (display.update (tracker, 64.0)); // key fully down, lamp still fully on
    // The lamp is timed from the press at 40 ms. At 110 ms, 70 ms have passed, which is past its
    // 60 ms hold. At 160 ms, 120 ms have passed, which is beyond its 100 ms end.
    EXPECT_TRUE (display.update (tracker, 110.0));  // lamp fading
    EXPECT_TRUE (display.update (tracker, 160.0));  // lamp out
    EXPECT_FALSE (display.update (tracker, 176.0));
}

TEST (KeyboardDisplay, AfterAnOverflowTheKeysFollowTheMasksFromWhereTheyStand)
{
    KeyStateTracker tracker;
    KeyboardDisplay display;
    display.syncFrom (tracker, 0.0);

    pressMidi (tracker, 30, 10.0);
    display.update (tracker, 20.0);
    ASSERT_FLOAT_EQ (display.getLevel (30), 1.0f);

    // Enough key changes to overflow the queue; note 30 ends released, note 31 held.
    for (int i = 0; i < KeyStateTracker::eventQueueCapacity; ++i)
    {
        pressMidi (tracker, 100, 30.0);
        releaseMidi (tracker, 100, 30.0);
    }
    releaseMidi (tracker, 30, 30.0);
    pressMidi (tracker, 31, 30.0);
    ASSERT_GT (tracker.getOverflowCount(), 0);

    // After an overflow the queued events cannot be replayed. Instead the queue is emptied and
    // every key fades from its current level toward its mask, starting at this tick.
    display.update (tracker, 100.0);
    EXPECT_EQ (tracker.getNumPendingEvents(), 0);
    EXPECT_FLOAT_EQ (display.getLevel (30), 1.0f); // the resync fade starts now, from where it stood
    EXPECT_FLOAT_EQ (display.getLevel (31), 0.0f);

    display.update (tracker, 110.0);
    // Note 30 is 10 ms into a 20 ms fall from 1, so it reads 0.5. Note 31 is past its 5 ms rise,
    // so it reads 1.
    EXPECT_NEAR (display.getLevel (30), 0.5f, 1.0e-6f);
    EXPECT_FLOAT_EQ (display.getLevel (31), 1.0f);

    display.update (tracker, 120.0);
    for (const int note : { 30, 31, 100 })
        EXPECT_FLOAT_EQ (display.getLevel (note), tracker.isNoteHeld (note) ? 1.0f : 0.0f) << "note " << note;
}

TEST (KeyboardDisplay, TheLampIsOnFor60MsAndOutAt100Ms)
{
    struct Row { double sinceActivity; float expected; };
    // The lamp holds 1 for 60 ms, then falls along the smoothstep over the next 40 ms. At 70 ms, t
    // = 10/40 = 0.25. At 80 ms, t = 0.5, giving 0.5.
    for (const auto row : { Row { -1.0, 0.0f }, Row { 0.0, 1.0f }, Row { 60.0, 1.0f }, Row { 70.0, 1.0f - smoothstep (0.25) },
                            Row { 80.0, 0.5f }, Row { 99.9, 1.0f - smoothstep (39.9 / 40.0) }, Row { 100.0, 0.0f }, Row { 1.0e12, 0.0f } })
        EXPECT_NEAR (KeyboardDisplay::lampLevelFor (row.sinceActivity), row.expected, 1.0e-5f) << row.sinceActivity << " ms";

    KeyStateTracker tracker; // no activity yet
    KeyboardDisplay display;
    display.syncFrom (tracker, 5000.0);
    display.update (tracker, 5016.0);
    EXPECT_FLOAT_EQ (display.getLampLevel(), 0.0f);

    // A key pressed on screen counts as activity for the lamp just as MIDI does. At 5050 ms it is
    // 30 ms old, so the lamp is full, and at 5100 ms it is 80 ms old, so the lamp reads 0.5.
    tracker.setOnScreenKey (60, true, 5020.0);
    display.update (tracker, 5050.0);
    EXPECT_FLOAT_EQ (display.getLampLevel(), 1.0f);
    display.update (tracker, 5100.0);
    EXPECT_NEAR (display.getLampLevel(), 0.5f, 1.0e-6f);
}
