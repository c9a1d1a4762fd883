// Blocks as hosts really hand them over: longer than the maximum they announced (a buggy host),
// or announced large and processed small.

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorFixtures.h"
#include "support/SyntheticBank.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using vdr::test::setParameters;

/** Every stage running, with a real speaker response on the near side and another on the far. */
std::unique_ptr<VelnoraDravoKeysAudioProcessor> makeFullChain (double rate, int announcedMaximum)
{
    // Both chains of a test are built by this function, so they start from identical state and can
    // be compared sample for sample.
    auto processor = std::make_unique<VelnoraDravoKeysAudioProcessor>();
    const auto published = processor->getSampleBankRegistry().publishOwned (
        vdr::test::makeSyntheticBank ({ { 44100.0, 2, 1.0, 60, true, false }, { 22050.0, 1, 1.0, 72, true, false } }));
    EXPECT_TRUE (published.wasOk()) << published.getErrorMessage();
    setParameters (*processor, { { "polyphony", 32.0f }, { "reducerEnabled", 1.0f }, { "reducerMode", 2.0f },
                                 { "reducerSampleRateHz", 11025.0f }, { "reducerPostFilterEnabled", 1.0f },
                                 { "reverbEnabled", 1.0f }, { "reverbDryWet", 0.4f }, { "irEnabled", 1.0f },
                                 { "irIndex", 1.0f }, { "farIrIndex", 2.0f }, { "irDistanceMix", 0.5f }, { "irWet", 0.8f },
                                 { "saturationEnabled", 1.0f } });
    // Gives the speaker stage two responses so that both the near and the far side of the distance
    // mix are running.
    processor->getSpeakerStage()->setImpulseResponses ({ vdr::test::makeDecayingImpulseResponse ("near", rate, 0.03, 1),
                                                         vdr::test::makeDecayingImpulseResponse ("far", rate, 0.05, 2) });
    // The announced maximum is the block size later calls are compared against; the long call in
    // the tests is deliberately larger.
    processor->prepareToPlay (rate, announcedMaximum);
    return processor;
}

struct TimedEvent
{
    juce::MidiMessage message;
    // May be negative or past the end of the call, to test events a host places outside the block.
    int position; // from the start of the long call
};

/** The events of one long call, including positions before its start, on the seams of the pieces
    and past its end. */
std::vector<TimedEvent> eventsFor (int maximum)
{
    // Two full pieces plus a three-sample tail. With maximum 32, total is 67 and the pieces are
    // [0,32), [32,64) and [64,67); events sit at -4, 0, 31, 32, 33, 64, 66, 67 and 87.
    const int total = 2 * maximum + 3;
    return { { vdr::test::noteOn (1, 60, 100), -4 },
             { vdr::test::noteOn (1, 64, 90), 0 },
             { vdr::test::noteOn (2, 67, 80), maximum - 1 },
             { vdr::test::noteOn (3, 72, 70), maximum },
             { juce::MidiMessage::noteOff (1, 60), maximum + 1 },
             { vdr::test::noteOn (4, 76, 60), 2 * maximum },
             { vdr::test::noteOn (5, 79, 110), total - 1 },
             { juce::MidiMessage::noteOff (2, 67), total },
             { vdr::test::noteOn (6, 84, 100), total + 20 } };
}

// Picks the events of one piece and shifts them to piece-relative positions. The first piece also
// takes earlier events and the last piece takes later ones, so offsets may fall outside the piece.
// With start 64 and n 3, the event at 67 lands at offset 3 and the one at 87 at offset 23.
juce::MidiBuffer eventsBetween (const std::vector<TimedEvent>& events, int start, int end, bool first, bool last)
{
    juce::MidiBuffer midi;
    for (const auto& event : events)
        if ((event.position >= start || first) && (event.position < end || last))
            midi.addEvent (event.message, event.position - start);
    return midi;
}

TEST (HostBlocks, ACallLongerThanAnnouncedIsRenderedAsThePiecesAHostShouldHaveSent)
{
    struct Case
    {
        double rate;
        int maximum;
    };

    for (const auto& c : { Case { 44100.0, 1 }, Case { 48000.0, 32 }, Case { 48000.0, 64 }, Case { 44100.0, 100 },
                           Case { 96000.0, 512 }, Case { 192000.0, 1024 } })
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + ", maximum " + juce::String (c.maximum));
        auto whole = makeFullChain (c.rate, c.maximum);
        // A second, identical processor, because each chain carries state from call to call and
        // the two timelines must not share it.
        auto pieces = makeFullChain (c.rate, c.maximum);
        const int total = 2 * c.maximum + 3;
        const auto events = eventsFor (c.maximum);

        // Enough rounds for the notes to come through the reducer's delay and the ramps.
        const int rounds = std::max (3, 2000 / total);
        float loudest = 0.0f;

        for (int round = 0; round < rounds; ++round)
        {
            // One long call of twice the maximum and three samples ...
            juce::AudioBuffer<float> longBlock (2, total);
            // The long call gets every event at its own position, including the ones before and
            // after it.
            auto midi = eventsBetween (events, 0, total, true, true);
            std::int64_t allocations = 0;
            {
                // The counter covers only the processing call, so building buffers and MIDI is not
                // counted.
                vdr::test::ScopedAllocationCounter counter;
                whole->processBlock (longBlock, midi);
                allocations = counter.allocations();
            }
            EXPECT_EQ (allocations, 0) << "round " << round;

            // ... against the same time in calls of at most the maximum.
            juce::AudioBuffer<float> expected (2, total);
            for (int start = 0; start < total; start += c.maximum)
            {
                // Only the final piece is short; it is the three-sample tail.
                const int n = std::min (c.maximum, total - start);
                juce::AudioBuffer<float> block (2, n);
                // The flags give the first piece the early events and the last piece the late
                // ones, matching what the long call received.
                auto pieceMidi = eventsBetween (events, start, start + n, start == 0, start + n >= total);
                pieces->processBlock (block, pieceMidi);
                for (int ch = 0; ch < 2; ++ch)
                    expected.copyFrom (ch, start, block, ch, 0, n);
            }

            // Exact float equality: splitting the call inside the processor must reproduce the
            // pieces bit for bit.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < total; ++i)
                    ASSERT_EQ (longBlock.getSample (ch, i), expected.getSample (ch, i)) << "round " << round << ", channel " << ch << ", sample " << i;

            loudest = std::max (loudest, longBlock.getMagnitude (0, total));
        }

        // Guards against the comparison passing because both chains produced only silence.
        EXPECT_GT (loudest, 0.0f) << "the notes sound";
    }
}

TEST (HostBlocks, ALongCallLeavesTheHostBufferMarkedAsWritten)
{
    auto processor = makeFullChain (48000.0, 64);
    juce::MidiBuffer midi;
    midi.addEvent (vdr::test::noteOn (1, 60, 100), 0);
    // 131 samples is twice the announced 64 plus three, so the processor has to split the call
    // internally.
    juce::AudioBuffer<float> block (2, 131);

    for (int call = 0; call < 8; ++call)
    {
        block.clear();
        ASSERT_TRUE (block.hasBeenCleared());
        processor->processBlock (block, midi);
        // Even a call split into pieces must clear the cleared flag, so the host does not treat
        // the output as silence.
        EXPECT_FALSE (block.hasBeenCleared()) << "call " << call;
        // Cleared after the first call so the note is sent only once and later calls check the
        // flag on a sounding tail.
        midi.clear();
    }

    EXPECT_GT (block.getMagnitude (0, 131), 0.0f);
}
} // namespace
