/*
 * Unit tests for KeyStateTracker's per-note masks and its event queue. A note's mask combines one
 * bit per MIDI channel with an on-screen bit and any other bits a caller sets. An up or down event
 * is queued only when the mask as a whole goes from zero to non-zero or back. The tests cover the
 * empty start state, how on-screen presses combine with MIDI holds, releaseAll, and a queue that
 * keeps 4095 events and counts the ones it drops.
 */
#include <gtest/gtest.h>

#include "core/KeyStateTracker.h"

#include <vector>

namespace
{
using vdr::KeyStateEvent;
using vdr::KeyStateTracker;

constexpr auto ch1 = KeyStateTracker::midiChannelBit (0);
constexpr auto onScreen = KeyStateTracker::onScreenBit;
// A bit outside channel 1 and the on-screen bit, used to check that bits no known source owns are
// left alone.
constexpr std::uint32_t foreignBit = 1u << 20;

// Drains the queue so that later counts see only the events of the call under test.
int countEvents (KeyStateTracker& tracker)
{
    int count = 0;
    KeyStateEvent event;
    while (tracker.popEvent (event))
        ++count;
    return count;
}
} // namespace

TEST (KeyStateTracker, StartsWithAllKeysUpAndNoActivity)
{
    KeyStateTracker tracker;
    for (int note = 0; note < KeyStateTracker::numNotes; ++note)
        EXPECT_EQ (tracker.getKeyMask (note), 0u);
    // The no-activity sentinel is a large negative time rather than zero.
    EXPECT_EQ (tracker.getLastEventTimeMs(), -1.0e12);
    EXPECT_EQ (tracker.getOverflowCount(), 0);
    EXPECT_EQ (tracker.getNumPendingEvents(), 0);
}

TEST (KeyStateTracker, OnScreenAndMidiHoldsCombinePerNote)
{
    struct Row
    {
        const char* name;
        std::uint32_t heldBefore;
        int onScreenNote;
        bool down;
        std::uint32_t expectedMask;
        int expectedEvents;
    };
    const Row rows[] = {
        { "on-screen press of a free key", 0, 60, true, onScreen, 1 },
        { "on-screen release of a key MIDI still holds", ch1 | onScreen, 60, false, ch1, 0 },
        { "on-screen release of its own key", onScreen, 60, false, 0, 1 },
        { "release of all on-screen keys keeps MIDI", ch1 | onScreen, -1, false, ch1, 0 },
        { "release of all on-screen keys ignores the down flag", onScreen, -1, true, 0, 1 },
        { "note 128 changes nothing", ch1, 128, true, ch1, 0 },
        { "bits nobody owns survive an on-screen release", foreignBit | onScreen, -1, false, foreignBit, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeyStateTracker tracker;
        if (row.heldBefore != 0)
            tracker.setSourceState (60, row.heldBefore, true, 1.0);
        // Discards the event from setting up the held state, so the row's count covers only the
        // on-screen call.
        countEvents (tracker);

        tracker.setOnScreenKey (row.onScreenNote, row.down, 42.0);

        EXPECT_EQ (tracker.getKeyMask (60), row.expectedMask);
        EXPECT_EQ (countEvents (tracker), row.expectedEvents);
        // Every call stamps the activity time, even one that queues nothing, such as note 128.
        EXPECT_EQ (tracker.getLastEventTimeMs(), 42.0);
    }
}

TEST (KeyStateTracker, ReleaseAllClearsEverySourceButKeepsForeignBitsAndTheActivityTime)
{
    KeyStateTracker tracker;
    tracker.setLastEventTimeMs (7.0);
    tracker.setSourceState (10, ch1 | onScreen | KeyStateTracker::midiChannelBit (15), true, 1.0);
    tracker.setSourceState (11, foreignBit | ch1, true, 1.0);
    tracker.setSourceState (12, onScreen, true, 1.0);
    countEvents (tracker);

    tracker.releaseAll (99.0);

    std::vector<KeyStateEvent> events;
    KeyStateEvent event;
    while (tracker.popEvent (event))
        events.push_back (event);

    // Only notes whose masks drop to zero queue events, in note order; note 11 keeps the foreign
    // bit and stays down.
    ASSERT_EQ (events.size(), 2u); // note 11 stays held by the foreign bit
    EXPECT_EQ (events[0].note, 10);
    EXPECT_EQ (events[1].note, 12);
    for (const auto& e : events)
    {
        EXPECT_FALSE (e.isDown);
        EXPECT_EQ (e.timeMs, 99.0);
    }
    EXPECT_EQ (tracker.getKeyMask (10), 0u);
    EXPECT_EQ (tracker.getKeyMask (11), foreignBit);
    // The activity time set first is still reported after the source changes and releaseAll.
    EXPECT_EQ (tracker.getLastEventTimeMs(), 7.0);
}

TEST (KeyStateTracker, QueueHolds4095EventsAndCountsEveryDroppedOne)
{
    KeyStateTracker tracker;
    // Toggling one key pushes one event per call.
    for (int i = 0; i < 4095; ++i)
        tracker.setSourceState (60, ch1, i % 2 == 0, static_cast<double> (i));

    // 4095 events fit, so the queue's usable size is one less than a power of two.
    EXPECT_EQ (tracker.getNumPendingEvents(), 4095);
    EXPECT_EQ (tracker.getOverflowCount(), 0);

    tracker.setSourceState (60, ch1, false, 4095.0);
    tracker.setSourceState (60, ch1, true, 4096.0);
    // Both extra toggles are dropped and counted rather than overwriting older events.
    EXPECT_EQ (tracker.getOverflowCount(), 2);
    // The key is off and then on again, so the mask ends at ch1 even though neither event was
    // queued.
    EXPECT_EQ (tracker.getKeyMask (60), ch1) << "the masks stay right when events are dropped";

    // The queued events are the first 4095, in order.
    KeyStateEvent event;
    // The oldest events are kept and the newest dropped, so times 0 to 4094 come out in order.
    for (int i = 0; i < 4095; ++i)
    {
        ASSERT_TRUE (tracker.popEvent (event));
        EXPECT_EQ (event.timeMs, static_cast<double> (i));
        EXPECT_EQ (event.isDown, i % 2 == 0);
    }
    EXPECT_FALSE (tracker.popEvent (event));

    tracker.setSourceState (61, ch1, true, 1.0);
    EXPECT_EQ (tracker.getNumPendingEvents(), 1) << "space freed by the consumer is usable again";
}
