/*
 * Drives on-screen note events from a UiNoteQueue into a KeyStateTracker through
 * applyOnScreenNotes, one simulated audio block at a time. Events reach the engine in push order,
 * and on-screen presses set or clear onScreenBit beside any MIDI bits already on a key. Note -1
 * with velocity 0 acts as all-off for on-screen holds. A push that does not fit is dropped and
 * raises the requested generation. The next drain then plays a single all-off in place of
 * everything pending, and it clears every key.
 */
#include <gtest/gtest.h>

#include "core/OnScreenNotes.h"

#include <utility>
#include <vector>

namespace
{
using vdr::KeyStateTracker;
using vdr::UiNoteQueue;

using PlayedNotes = std::vector<std::pair<int, int>>;

// Collects every (note, velocity) pair the callback receives, so a test can compare what one block
// delivered to the engine.
PlayedNotes applyBlock (UiNoteQueue& queue, KeyStateTracker& tracker, double nowMs)
{
    PlayedNotes played;
    vdr::applyOnScreenNotes (queue, tracker, nowMs, [&] (int note, int velocity) { played.emplace_back (note, velocity); });
    return played;
}
} // namespace

TEST (UiNoteQueue, OnScreenNotesPlayInOrderAndLightTheirKeys)
{
    UiNoteQueue queue;
    KeyStateTracker tracker;
    // MIDI channel 0 already holds key 62, so the on-screen press must add its bit beside it
    // rather than replace it.
    tracker.setSourceState (62, KeyStateTracker::midiChannelBit (0), true, 0.0);

    queue.push (60, 100);
    queue.push (62, 90);
    // Velocity 0 releases 60 again, so its mask ends at 0 after the block.
    queue.push (60, 0);
    // Note 200 is outside the tracked keys, yet it is still passed to the engine in its place in
    // the order.
    queue.push (200, 50);

    const auto played = applyBlock (queue, tracker, 123.0);

    EXPECT_EQ (played, (PlayedNotes { { 60, 100 }, { 62, 90 }, { 60, 0 }, { 200, 50 } }));
    EXPECT_EQ (tracker.getKeyMask (60), 0u);
    EXPECT_EQ (tracker.getKeyMask (62), KeyStateTracker::midiChannelBit (0) | KeyStateTracker::onScreenBit);
    EXPECT_EQ (tracker.getLastEventTimeMs(), 123.0);
    EXPECT_EQ (queue.getNumPending(), 0);

    // After the all-off, key 62 keeps only the MIDI bit it had before the on-screen press.
    queue.push (-1, 0);
    EXPECT_EQ (applyBlock (queue, tracker, 124.0), (PlayedNotes { { -1, 0 } }));
    EXPECT_EQ (tracker.getKeyMask (62), KeyStateTracker::midiChannelBit (0)) << "all-off releases only on-screen holds";
}

TEST (UiNoteQueue, AFullQueueSilencesEveryOnScreenNoteAndDropsTheOldGeneration)
{
    UiNoteQueue queue;
    KeyStateTracker tracker;

    queue.push (48, 100);
    applyBlock (queue, tracker, 1.0);
    ASSERT_EQ (tracker.getKeyMask (48), KeyStateTracker::onScreenBit);

    // These 255 pushes fill the queue exactly. The next push is the first one that does not fit.
    for (int i = 0; i < 255; ++i)
        queue.push (60 + i % 12, 100);
    EXPECT_EQ (queue.getNumPending(), 255);
    EXPECT_EQ (queue.getRequestedGeneration(), 0);

    queue.push (72, 100); // does not fit
    EXPECT_EQ (queue.getNumPending(), 255) << "the lost event is not stored";
    EXPECT_EQ (queue.getRequestedGeneration(), 1);
    EXPECT_EQ (queue.getAppliedGeneration(), 0);

    // Requested generation 1 differs from applied generation 0, so the drain discards all 255
    // events, sends one all-off, clears key 48 too, and sets applied to 1.
    const auto played = applyBlock (queue, tracker, 2.0);

    EXPECT_EQ (played, (PlayedNotes { { -1, 0 } })) << "only the silencing reaches the engine";
    EXPECT_EQ (queue.getAppliedGeneration(), 1);
    EXPECT_EQ (queue.getNumPending(), 0);
    for (int note = 0; note < KeyStateTracker::numNotes; ++note)
        EXPECT_EQ (tracker.getKeyMask (note), 0u) << note;

    queue.push (64, 80);
    EXPECT_EQ (applyBlock (queue, tracker, 3.0), (PlayedNotes { { 64, 80 } })) << "the new generation plays normally";
}

TEST (UiNoteQueue, ClearDiscardsPendingEventsButKeepsTheGenerations)
{
    UiNoteQueue queue;
    for (int i = 0; i < 256; ++i)
        queue.push (60, 100);
    ASSERT_EQ (queue.getRequestedGeneration(), 1);

    // The mismatch survives clear, so the next drain would still silence everything before it
    // plays new events.
    queue.clear();

    EXPECT_EQ (queue.getNumPending(), 0);
    EXPECT_EQ (queue.getRequestedGeneration(), 1);
    EXPECT_EQ (queue.getAppliedGeneration(), 0);

    for (int i = 0; i < 255; ++i)
        queue.push (61, 1);
    EXPECT_EQ (queue.getNumPending(), 255) << "the whole capacity is usable again";
}
