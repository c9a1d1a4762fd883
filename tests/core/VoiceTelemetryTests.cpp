/*
 * Checks the voice-telemetry ring and the pacing that decides when a frame is published. publish
 * stamps a slot with the block time, resets its count and lets a callback fill it. It fails once
 * three frames wait unread. takeNewest copies the latest ready frame and discards the rest, which
 * frees the ring for the publisher. advanceTelemetryCountdown counts samples down per block and
 * reports when a frame is due. telemetryPeriodSamples gives the period of about one sixtieth of a
 * second, rounded half to even and never below one sample.
 */
#include <gtest/gtest.h>

#include "core/TelemetryPacing.h"
#include "engine/voice/VoiceTelemetry.h"

namespace
{
using vdr::VoiceTelemetry;
using vdr::VoiceTraceFrame;

// Marks each published frame with its count and with notes 100, 101 and so on, so the test can
// tell which frame takeNewest returned.
bool publishMarked (VoiceTelemetry& telemetry, double timeMs, int count)
{
    return telemetry.publish (timeMs, [count] (VoiceTraceFrame& frame) {
        frame.count = count;
        for (int i = 0; i < count; ++i)
            frame.traces[static_cast<size_t> (i)].note = 100 + i;
    });
}
} // namespace

TEST (VoiceTelemetry, DefaultRecordsDescribeNoVoice)
{
    const VoiceTraceFrame frame;
    EXPECT_EQ (frame.count, 0);
    EXPECT_EQ (frame.timeMs, 0.0);
    for (const auto& trace : frame.traces)
    {
        EXPECT_EQ (trace.note, -1);
        EXPECT_EQ (trace.startSequence, 0u);
        EXPECT_EQ (trace.ampEnvelope.state, 0u);
        EXPECT_FALSE (trace.lfoActive || trace.filterActive || trace.ampEnvelope.releasing);
    }
    EXPECT_FALSE (VoiceTelemetry().isCaptureEnabled());
}

TEST (VoiceTelemetry, ConsumerTakesOnlyTheNewestFrameAndFreesTheRing)
{
    VoiceTelemetry telemetry;
    VoiceTraceFrame shown;
    EXPECT_FALSE (telemetry.takeNewest (shown)) << "nothing published yet";

    EXPECT_TRUE (publishMarked (telemetry, 10.0, 1));
    EXPECT_TRUE (publishMarked (telemetry, 20.0, 2));
    EXPECT_TRUE (publishMarked (telemetry, 30.0, 3));
    // With three frames unread the ring refuses a fourth, although it has four slots.
    EXPECT_FALSE (publishMarked (telemetry, 40.0, 4)) << "four slots hold three frames";
    EXPECT_EQ (telemetry.getNumReady(), 3);

    // Only the 30 ms frame is returned; the 10 ms and 20 ms frames are dropped along with it,
    // leaving nothing ready.
    ASSERT_TRUE (telemetry.takeNewest (shown));
    EXPECT_EQ (shown.timeMs, 30.0);
    EXPECT_EQ (shown.count, 3);
    EXPECT_EQ (shown.traces[2].note, 102);
    EXPECT_EQ (telemetry.getNumReady(), 0);

    // Across the ring's wrap the newest frame is still the one taken.
    for (int round = 0; round < 5; ++round)
    {
        // Each round publishes two frames and takes one, so the write position passes the slot
        // count within these five rounds and the indices wrap.
        EXPECT_TRUE (publishMarked (telemetry, 100.0 + round, 0));
        EXPECT_TRUE (publishMarked (telemetry, 200.0 + round, round));
        ASSERT_TRUE (telemetry.takeNewest (shown));
        EXPECT_EQ (shown.timeMs, 200.0 + round);
        EXPECT_EQ (shown.count, round);
    }
}

TEST (VoiceTelemetry, PublishStartsEveryFrameEmptyAtTheBlockTime)
{
    VoiceTelemetry telemetry;
    VoiceTraceFrame shown;
    for (int round = 0; round < 4; ++round)
    {
        // Each round leaves a count of 64 behind in a slot, so a later reuse of that slot would
        // show a stale count unless publish resets it.
        ASSERT_TRUE (publishMarked (telemetry, 1.0, 64));
        ASSERT_TRUE (telemetry.takeNewest (shown));
    }

    // The callback writes nothing, so the count of 0 and the time of 5 ms can come only from
    // publish itself.
    ASSERT_TRUE (telemetry.publish (5.0, [] (VoiceTraceFrame&) {}));
    ASSERT_TRUE (telemetry.takeNewest (shown));
    EXPECT_EQ (shown.count, 0) << "a reused slot does not keep the old count";
    EXPECT_EQ (shown.timeMs, 5.0);
}

TEST (TelemetryPacing, FramesAreDueAboutSixtyTimesASecond)
{
    struct Row
    {
        double rate;
        int blockSize;
        int blocks;
        int expectedDue;
    };
    // A block is due when a due point falls inside it. For the first row, 25 blocks of 512 samples
    // cover 12800 samples, and due points at 0, 800 and so on up to 12000 make 17.
    const Row rows[] = {
        { 48000.0, 512, 25, 17 },      // due every 800 samples: the first block at once
        { 48000.0, 48000, 3, 3 },      // blocks longer than the period publish once each
        { 44100.0, 64, 735, 65 },      // period 735: 64 more due points in 47040 samples
        { 60.0, 1, 10, 10 },           // a period of one sample
        { 30.0, 1, 10, 10 },           // a period below one sample is clamped to one
    };

    for (const auto& row : rows)
    {
        int countdown = 0;
        int due = 0;
        for (int block = 0; block < row.blocks; ++block)
        {
            // The countdown starts at 0, so the very first capturing block is always due.
            if (vdr::advanceTelemetryCountdown (countdown, row.blockSize, true, row.rate))
                ++due;
            // After every capturing block the countdown is back between one sample and one full
            // period.
            EXPECT_GE (countdown, 1);
            EXPECT_LE (countdown, vdr::telemetryPeriodSamples (row.rate));
        }
        EXPECT_EQ (due, row.expectedDue) << "rate " << row.rate << ", block " << row.blockSize;
    }
}

TEST (TelemetryPacing, NoCaptureHoldsTheCountdownAtZeroSoTheNextCaptureStartsAtOnce)
{
    int countdown = 0;
    ASSERT_TRUE (vdr::advanceTelemetryCountdown (countdown, 512, true, 48000.0));
    ASSERT_FALSE (vdr::advanceTelemetryCountdown (countdown, 16, true, 48000.0));
    ASSERT_GT (countdown, 0);

    // Turning capture off clears the countdown to zero and publishes nothing, so the very next
    // capturing block is due, even a block of a single sample.
    EXPECT_FALSE (vdr::advanceTelemetryCountdown (countdown, 512, false, 48000.0));
    EXPECT_EQ (countdown, 0);
    EXPECT_TRUE (vdr::advanceTelemetryCountdown (countdown, 1, true, 48000.0));
}

TEST (TelemetryPacing, PeriodRoundsHalfToEvenAndSurvivesUnusableRates)
{
    EXPECT_EQ (vdr::telemetryPeriodSamples (48000.0), 800);
    EXPECT_EQ (vdr::telemetryPeriodSamples (150.0), 2);   // 2.5 rounds to even
    EXPECT_EQ (vdr::telemetryPeriodSamples (210.0), 4);   // 3.5 rounds to even
    // A rate of zero or NaN yields the minimum period of one sample, so pacing never divides by
    // zero.
    EXPECT_EQ (vdr::telemetryPeriodSamples (0.0), 1);
    EXPECT_EQ (vdr::telemetryPeriodSamples (std::numeric_limits<double>::quiet_NaN()), 1);
}
