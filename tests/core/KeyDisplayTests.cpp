/*
 * Table-driven tests of feedKeyDisplay, which turns a block of raw MIDI bytes into key masks and
 * queued up/down events on a KeyStateTracker. Each row first feeds a "before" block at time 0 and
 * drains its events, so that only the second block's changes are compared. The second block is fed
 * at blockStartMs. Time stamps are expected to be the block start plus the position converted to
 * milliseconds at the row's rate, with negative positions clamped to zero. The last-activity time
 * and an empty overflow count are checked for every row.
 */
#include <gtest/gtest.h>

#include "core/KeyDisplayFeed.h"
#include "core/KeyStateTracker.h"

#include <string>
#include <vector>

namespace
{
using vdr::KeyStateEvent;
using vdr::KeyStateTracker;

struct Message
{
    std::vector<juce::uint8> bytes;
    // In samples from the start of the block; negative values are allowed to test clamping.
    int position = 0;
};

struct MaskCheck
{
    int note;
    std::uint32_t mask;
};

struct Row
{
    std::string name;
    std::vector<Message> before;  ///< an earlier block, its events discarded
    std::vector<Message> block;
    std::vector<KeyStateEvent> expectedEvents;
    std::vector<MaskCheck> expectedMasks;
    // Used to turn positions into milliseconds: 480 samples at 48000 Hz is 10 ms.
    double sampleRate = 48000.0;
};

constexpr double blockStartMs = 5000.0;

Message on (int channel, int note, int velocity = 100, int position = 0)
{
    // Channel is 1-based and folded into the low nibble of the status byte, so channel 16 becomes
    // 0x9F.
    return { { juce::uint8 (0x90 | (channel - 1)), juce::uint8 (note), juce::uint8 (velocity) }, position };
}

Message off (int channel, int note, int position = 0)
{
    // Release velocity 0x40 is fixed; the rows only care about the note.
    return { { juce::uint8 (0x80 | (channel - 1)), juce::uint8 (note), 0x40 }, position };
}

Message controller (int channel, int number, int position = 0)
{
    // The controller value is always 0, so the rows test controller numbers alone.
    return { { juce::uint8 (0xB0 | (channel - 1)), juce::uint8 (number), 0 }, position };
}

// Builds from raw bytes rather than juce::MidiMessage, so the rows can carry truncated messages
// and out-of-range data bytes.
juce::MidiBuffer toBuffer (const std::vector<Message>& messages)
{
    juce::MidiBuffer buffer;
    for (const auto& message : messages)
        buffer.addEvent (message.bytes.data(), static_cast<int> (message.bytes.size()), message.position);
    return buffer;
}

std::vector<KeyStateEvent> drain (KeyStateTracker& tracker)
{
    std::vector<KeyStateEvent> events;
    KeyStateEvent event;
    while (tracker.popEvent (event))
        events.push_back (event);
    return events;
}

std::vector<Row> makeRows()
{
    constexpr auto ch1 = KeyStateTracker::midiChannelBit (0);
    constexpr auto ch2 = KeyStateTracker::midiChannelBit (1);

    std::vector<Row> rows = {
        { "note-on lights its channel at block start + position in ms", {}, { on (1, 60, 100, 480) },
          { { 5010.0, 60, true } }, { { 60, ch1 } } },
        { "time stamps follow the rate", {}, { on (16, 61, 1, 441) },
          { { 5010.0, 61, true } }, { { 61, 1u << 15 } }, 44100.0 },
        { "a negative position counts as the block start", {}, { on (1, 60, 100, -7) },
          { { 5000.0, 60, true } }, { { 60, ch1 } } },
        { "note-off clears", { on (1, 60) }, { off (1, 60, 96) },
          { { 5002.0, 60, false } }, { { 60, 0 } } },
        { "note-on with velocity 0 clears", { on (1, 60) }, { on (1, 60, 0, 48) },
          { { 5001.0, 60, false } }, { { 60, 0 } } },
        { "releasing one of two channels holding a note sends nothing", { on (1, 60), on (2, 60) }, { off (1, 60) },
          {}, { { 60, ch2 } } },
        { "releasing the last channel holding a note sends one up event", { on (1, 60), on (2, 60) },
          { off (1, 60), off (2, 60, 96) }, { { 5002.0, 60, false } }, { { 60, 0 } } },
        { "a second channel on a held note sends nothing", { on (1, 60) }, { on (2, 60) },
          {}, { { 60, ch1 | ch2 } } },
        { "all notes off clears only its own channel", { on (1, 60), on (1, 61), on (2, 62), on (2, 60) },
          { controller (1, 123, 48) }, { { 5001.0, 61, false } }, { { 60, ch2 }, { 61, 0 }, { 62, ch2 } } },
        { "reset all controllers keeps keys lit", { on (1, 60) }, { controller (1, 121) }, {}, { { 60, ch1 } } },
        { "local control keeps keys lit", { on (1, 60) }, { controller (1, 122) }, {}, { { 60, ch1 } } },
        { "sustain pedal keeps keys lit", { on (1, 60) }, { controller (1, 64) }, {}, { { 60, ch1 } } },
        { "all notes off on another channel keeps keys lit", { on (1, 60) }, { controller (2, 123) }, {}, { { 60, ch1 } } },
        { "system reset releases every channel", { on (1, 60), on (16, 61), on (2, 61) }, { { { 0xFF }, 240 } },
          { { 5005.0, 60, false }, { 5005.0, 61, false } }, { { 60, 0 }, { 61, 0 } } },
        { "a velocity byte of 0x80 is not a note", {}, { { { 0x90, 60, 0x80 }, 0 } }, {}, { { 60, 0 } } },
        { "a note byte of 0x80 is not a note", { on (1, 0) }, { { { 0x80, 0x80, 0x40 }, 0 } }, {}, { { 0, ch1 } } },
        { "a truncated note-on is not a note", {}, { { { 0x90, 60 }, 0 } }, {}, { { 60, 0 } } },
        { "a clock message only moves the time", { on (1, 60) }, { { { 0xF8 }, 960 } }, {}, { { 60, ch1 } } },
    };

    // The remaining channel-mode controllers are expected to clear their channel like 123, each
    // producing up events at the block start.
    for (const int number : { 120, 124, 125, 126, 127 })
        rows.push_back ({ "controller " + std::to_string (number) + " clears its channel", { on (3, 64), on (3, 65) },
                          { controller (3, number) }, { { 5000.0, 64, false }, { 5000.0, 65, false } }, { { 64, 0 }, { 65, 0 } } });

    return rows;
}
} // namespace

TEST (KeyDisplay, MidiMessagesLightAndClearTheDisplayedKeys)
{
    for (const auto& row : makeRows())
    {
        SCOPED_TRACE (row.name);
        KeyStateTracker tracker;
        // The earlier block is fed at time 0 and its events thrown away, leaving only its masks as
        // the starting state.
        vdr::feedKeyDisplay (tracker, toBuffer (row.before), 0.0, row.sampleRate);
        drain (tracker);

        vdr::feedKeyDisplay (tracker, toBuffer (row.block), blockStartMs, row.sampleRate);

        const auto events = drain (tracker);
        ASSERT_EQ (events.size(), row.expectedEvents.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (events[i].timeMs, row.expectedEvents[i].timeMs) << "event " << i;
            EXPECT_EQ (events[i].note, row.expectedEvents[i].note) << "event " << i;
            EXPECT_EQ (events[i].isDown, row.expectedEvents[i].isDown) << "event " << i;
        }

        for (const auto& check : row.expectedMasks)
            EXPECT_EQ (tracker.getKeyMask (check.note), check.mask) << "note " << check.note;

        // Every event, whatever its kind, moves the time of the latest key activity.
        const auto last = row.block.back();
        EXPECT_DOUBLE_EQ (tracker.getLastEventTimeMs(), blockStartMs + juce::jmax (last.position, 0) * 1000.0 / row.sampleRate);
        EXPECT_EQ (tracker.getOverflowCount(), 0);
    }
}

TEST (KeyDisplay, AnUnusableRateStillGivesFiniteTimeStamps)
{
    for (const double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        KeyStateTracker tracker;
        vdr::feedKeyDisplay (tracker, toBuffer ({ on (1, 60, 100, 3) }), 100.0, rate);
        KeyStateEvent event;
        ASSERT_TRUE (tracker.popEvent (event));
        // A start of 100 ms and position 3 must give 3100 ms, which treats each sample as one
        // second when the rate is zero, negative or NaN.
        EXPECT_DOUBLE_EQ (event.timeMs, 3100.0) << "rate " << rate;
    }
}
