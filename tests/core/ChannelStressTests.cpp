/*
 * Stress tests for three single-producer, single-consumer channels: key-state events from
 * KeyStateTracker, on-screen notes through UiNoteQueue, and telemetry frames through
 * VoiceTelemetry. In each test a producer thread writes a long run of values whose contents can be
 * rebuilt from their index, and the main thread drains them until the producer is done and the
 * channel is empty. Each value received is checked for order and for content that matches its
 * index. The final counts are checked against what the channel is allowed to drop.
 */
#include <gtest/gtest.h>

#include "core/KeyStateTracker.h"
#include "core/OnScreenNotes.h"
#include "core/UiNoteQueue.h"
#include "engine/voice/VoiceTelemetry.h"

#include <atomic>
#include <thread>

// One producer and one consumer hammer each channel at once; run these under ThreadSanitizer too.

TEST (ChannelStress, KeyEventsArriveInOrderOrAreCountedAsDropped)
{
    // Every call below changes its note, so each one either queues one event or adds one to the
    // overflow count. For example, i = 130 releases note 2, which was pressed at i = 2.
    constexpr int numEvents = 200000;
    vdr::KeyStateTracker tracker;
    std::atomic<bool> producerDone { false };

    std::thread producer ([&] {
        for (int i = 0; i < numEvents; ++i)
            tracker.setSourceState (i % 128, vdr::KeyStateTracker::midiChannelBit (0), (i / 128) % 2 == 0, static_cast<double> (i));
        producerDone = true;
    });

    int received = 0;
    double lastTime = -1.0;
    bool inOrder = true, consistent = true;
    vdr::KeyStateEvent event;

    for (;;)
    {
        // The flag is read before draining. Anything pushed before the producer set it is
        // therefore still drained in this pass, and the loop cannot exit with events left in the
        // queue.
        const bool done = producerDone.load();
        while (tracker.popEvent (event))
        {
            const auto i = static_cast<int> (event.timeMs);
            // The time stamp carries the producer's index, so strictly rising times mean no event
            // was reordered or repeated.
            inOrder = inOrder && event.timeMs > lastTime;
            consistent = consistent && event.note == i % 128 && event.isDown == ((i / 128) % 2 == 0);
            lastTime = event.timeMs;
            ++received;
        }
        (void) tracker.getKeyMask (received % 128);
        if (done)
            break;
    }
    producer.join();

    EXPECT_TRUE (inOrder);
    EXPECT_TRUE (consistent);
    // Dropped events must be counted exactly: received plus overflow has to account for every
    // call.
    EXPECT_EQ (received + tracker.getOverflowCount(), numEvents);
}

TEST (ChannelStress, OnScreenNotesArriveInOrderOrAreReplacedByASilencing)
{
    constexpr int numEvents = 200000;
    vdr::UiNoteQueue queue;
    vdr::KeyStateTracker tracker;
    std::atomic<bool> producerDone { false };

    std::thread producer ([&] {
        // The first half waits for room, so none of it may be lost; the second half pushes
        // blindly and overflows whenever the consumer falls behind.
        for (int i = 0; i < numEvents; ++i)
        {
            // Keeps one slot free so the blocking half can never overflow, however slowly the
            // consumer runs.
            while (i < numEvents / 2 && queue.getNumPending() >= vdr::UiNoteQueue::capacity - 1)
                std::this_thread::yield();
            // Waits at the midpoint until the consumer has emptied the queue, so the last blocking
            // push is delivered before any blind push can overflow.
            while (i == numEvents / 2 && queue.getNumPending() > 0)
                std::this_thread::yield();
            queue.push (1000 + i, i % 127 + 1); // notes above 127 play but stay off the display
        }
        producerDone = true;
    });

    int played = 0, silenced = 0, lastNote = 0;
    bool inOrder = true, consistent = true;

    for (;;)
    {
        const bool done = producerDone.load();
        vdr::applyOnScreenNotes (queue, tracker, 0.0, [&] (int note, int velocity) {
            // A negative note is the silencing the queue delivers in place of lost notes; it is
            // counted, not checked for order.
            if (note < 0)
            {
                ++silenced;
                return;
            }
            inOrder = inOrder && note > lastNote;
            // Velocity is rebuilt from the note: note 1130 is i = 130, and 130 % 127 + 1 gives 4.
            consistent = consistent && velocity == (note - 1000) % 127 + 1;
            lastNote = note;
            ++played;
        });
        // Stops only when nothing is pending and every requested generation has been applied, so a
        // late silencing is not missed.
        if (done && queue.getNumPending() == 0 && queue.getRequestedGeneration() == queue.getAppliedGeneration())
            break;
    }
    producer.join();

    EXPECT_TRUE (inOrder);
    EXPECT_TRUE (consistent);
    EXPECT_LE (silenced, queue.getAppliedGeneration()) << "at most one silencing per generation change";
    // A silencing must arrive exactly when at least one generation change was applied.
    EXPECT_EQ (silenced > 0, queue.getAppliedGeneration() > 0);
    // The first half blocked for room, so at least that many notes must play.
    EXPECT_GE (played, numEvents / 2);
    EXPECT_LE (played, numEvents);
}

TEST (ChannelStress, TelemetryConsumerNeverSeesAHalfWrittenFrame)
{
    constexpr int numFrames = 50000;
    vdr::VoiceTelemetry telemetry;
    std::atomic<bool> producerDone { false };

    std::thread producer ([&] {
        int i = 0;
        while (i < numFrames)
        {
            // Spins until the consumer turns capture on further down, so no frame is published
            // before anyone reads.
            if (! telemetry.isCaptureEnabled())
                continue;
            const bool published = telemetry.publish (static_cast<double> (i), [i] (vdr::VoiceTraceFrame& frame) {
                frame.count = i % 65;
                for (int v = 0; v < frame.count; ++v)
                {
                    frame.traces[static_cast<size_t> (v)].note = i;
                    frame.traces[static_cast<size_t> (v)].startSequence = static_cast<std::uint64_t> (i) * 64u + static_cast<std::uint64_t> (v);
                }
            });
            // Failed publishes of earlier frames are skipped, but the final frame is retried until
            // it goes in.
            if (published || i < numFrames - 1) // the last frame waits for room, so the consumer must show it
                ++i;
        }
        producerDone = true;
    });

    vdr::VoiceTraceFrame shown;
    int taken = 0;
    double lastTime = -1.0;
    bool inOrder = true, whole = true;

    telemetry.setCaptureEnabled (true);
    for (;;)
    {
        const bool done = producerDone.load();
        if (telemetry.takeNewest (shown))
        {
            const auto i = static_cast<int> (shown.timeMs);
            inOrder = inOrder && shown.timeMs > lastTime;
            // count is i % 65, so i = 131 must show one trace with note 131 and startSequence 131
            // * 64 = 8384; a mismatch means a frame mixed two writes.
            whole = whole && shown.count == i % 65;
            for (int v = 0; v < shown.count; ++v)
                whole = whole && shown.traces[static_cast<size_t> (v)].note == i
                        && shown.traces[static_cast<size_t> (v)].startSequence == static_cast<std::uint64_t> (i) * 64u + static_cast<std::uint64_t> (v);
            lastTime = shown.timeMs;
            ++taken;
        }
        // Ends only after the producer finished and no frame is left ready, so the retried last
        // frame is the last one taken.
        if (done && telemetry.getNumReady() == 0)
            break;
    }
    producer.join();

    EXPECT_TRUE (inOrder);
    EXPECT_TRUE (whole);
    EXPECT_GT (taken, 0);
    EXPECT_EQ (lastTime, static_cast<double> (numFrames - 1)) << "the last frame published is the last one shown";
}
