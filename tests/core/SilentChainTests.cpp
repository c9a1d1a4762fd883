// Resting effect stages in silence: they may stand still only while their output would stay below
// -120 dBFS, and the first note afterwards starts on its own sample.

#include <gtest/gtest.h>

#include "core/SilentChainGate.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixtures.h"
#include "support/SyntheticBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using vdr::test::setParameters;

TEST (SilentChainGate, RestsOnlyAfterTheTailAndAQuietStretchAndWakesWithTheVoices)
{
    vdr::SilentChainGate gate;
    gate.prepare (1000.0); // a tenth of a second of quiet output is 100 samples
    constexpr double tail = 0.5;

    gate.record (64, false, 0.5f);
    EXPECT_FALSE (gate.maySkip (true, tail)) << "voices just stopped";

    for (int i = 0; i < 7; ++i)
        gate.record (64, true, 0.0f);
    EXPECT_FALSE (gate.maySkip (true, tail)) << "448 silent samples, short of the 500-sample tail";

    gate.record (64, true, 2.0e-6f);
    EXPECT_FALSE (gate.maySkip (true, tail)) << "past the tail, but the stages still gave -114 dBFS";

    gate.record (64, true, 5.0e-7f);
    EXPECT_FALSE (gate.maySkip (true, tail)) << "quiet for only 64 samples";
    gate.record (64, true, 0.0f);
    EXPECT_TRUE (gate.maySkip (true, tail));

    EXPECT_FALSE (gate.maySkip (false, tail)) << "a piece whose voices sound always runs the stages";
    EXPECT_FALSE (gate.maySkip (true, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE (gate.maySkip (true, std::nan ("")));

    gate.record (1, false, 0.0f);
    EXPECT_FALSE (gate.maySkip (true, tail)) << "one sounding sample starts the count again";
}

/** The processor with a bank, a chain of stages and 64-sample blocks, resting or not. */
struct ChainPlayer
{
    ChainPlayer (std::initializer_list<std::pair<const char*, float>> chain, bool rest)
    {
        const auto published = processor.getSampleBankRegistry().publishOwned (
            vdr::test::makeSyntheticBank ({ { 44100.0, 2, 1.0, 60, true, false }, { 22050.0, 1, 1.0, 72, true, false } }));
        EXPECT_TRUE (published.wasOk()) << published.getErrorMessage();
        setParameters (processor, { { "releaseMs", 30.0f } });
        setParameters (processor, chain);
        processor.getSpeakerStage()->setImpulseResponses ({ vdr::test::makeDecayingImpulseResponse ("room", 48000.0, 0.3, 5) });
        processor.setStagesRestInSilenceForTesting (rest);
        processor.prepareToPlay (48000.0, 512);
    }

    const juce::AudioBuffer<float>& render (juce::MidiBuffer midi = {})
    {
        processor.processBlock (block, midi);
        return block;
    }

    /** A block of another length: the player's block becomes that long. */
    const juce::AudioBuffer<float>& render (int numSamples, juce::MidiBuffer midi = {})
    {
        block.setSize (2, numSamples, false, false, true);
        return render (std::move (midi));
    }

    VelnoraDravoKeysAudioProcessor processor;
    juce::AudioBuffer<float> block { 2, 64 };
};

TEST (SilentChainGate, RestingStagesChangeNothingAudibleAndTheNextNoteStartsOnItsSample)
{
    struct Row
    {
        const char* name;
        std::initializer_list<std::pair<const char*, float>> chain;
    };
    const Row rows[] = {
        { "speaker response, reducer and saturation",
          { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 1.0f }, { "reducerEnabled", 1.0f }, { "saturationEnabled", 1.0f } } },
        { "reverb", { { "reverbEnabled", 1.0f }, { "reverbDryWet", 0.6f }, { "reverbRoomSize", 0.2f }, { "irEnabled", 0.0f } } },
        { "reducer with a steep post filter at a low rate",
          { { "reducerEnabled", 1.0f }, { "reducerSampleRateHz", 4000.0f }, { "reducerMode", 2.0f },
            { "reducerPostFilterEnabled", 1.0f }, { "reducerPostFilterSlope", 3.0f }, { "irEnabled", 0.0f } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ChainPlayer resting (row.chain, true), full (row.chain, false);
        constexpr int notePosition = 17;
        // Long enough for every tail of the row (the reverb's is 4.4 s) and the quiet stretch.
        const int silentBlocks = static_cast<int> (5.5 * 48000.0 / 64.0);
        int restedBlocks = 0;
        float largestDifference = 0.0f;

        const auto compare = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    largestDifference = std::max (largestDifference, std::abs (resting.block.getSample (ch, i) - full.block.getSample (ch, i)));
        };

        // A short note, then silence.
        for (auto* player : { &resting, &full })
        {
            juce::MidiBuffer midi;
            midi.addEvent (vdr::test::noteOn (1, 62, 110), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 62), 40);
            player->render (midi);
        }
        compare();

        for (int block = 0; block < silentBlocks; ++block)
        {
            {
                vdr::test::ScopedAllocationCounter counter;
                resting.render();
                ASSERT_EQ (counter.allocations(), 0) << "block " << block;
                if (vdr::test::ScopedAllocationCounter::lockingIsObserved())
                    ASSERT_EQ (counter.locks(), 0) << "block " << block;
            }
            full.render();
            compare();
            restedBlocks += resting.processor.didStagesRestInLastPieceForTesting() ? 1 : 0;
            ASSERT_FALSE (full.processor.didStagesRestInLastPieceForTesting());
        }

        EXPECT_GT (restedBlocks, silentBlocks / 10) << "the stages came to rest";
        EXPECT_TRUE (resting.processor.didStagesRestInLastPieceForTesting());

        // The next note, a few samples into a block; kept for a few blocks, since a low reducer
        // rate delays it by more than a block.
        juce::AudioBuffer<float> afterResting (2, 4 * 64), afterFull (2, 4 * 64);
        for (int block = 0; block < 4; ++block)
        {
            for (auto* player : { &resting, &full })
            {
                juce::MidiBuffer midi;
                if (block == 0)
                    midi.addEvent (vdr::test::noteOn (1, 67, 120), notePosition);
                vdr::test::ScopedAllocationCounter counter;
                player->render (midi);
                EXPECT_EQ (counter.allocations(), 0) << "waking block " << block;
            }
            compare();
            EXPECT_FALSE (resting.processor.didStagesRestInLastPieceForTesting());
            for (int ch = 0; ch < 2; ++ch)
            {
                afterResting.copyFrom (ch, block * 64, resting.block, ch, 0, 64);
                afterFull.copyFrom (ch, block * 64, full.block, ch, 0, 64);
            }
        }

        const auto firstAbove = [] (const juce::AudioBuffer<float>& b, float level)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (std::abs (b.getSample (0, i)) > level || std::abs (b.getSample (1, i)) > level)
                    return i;
            return -1;
        };
        // The note rises on the same sample as through stages that never rested (a sine sample
        // starts at zero and the stages delay it a little, so not necessarily on its position).
        const auto audible = firstAbove (afterFull, 1.0e-6f);
        EXPECT_GE (audible, notePosition);
        EXPECT_EQ (firstAbove (afterResting, 1.0e-6f), audible);

        for (int block = 0; block < 40; ++block)
        {
            resting.render();
            full.render();
            compare();
        }

        EXPECT_LT (largestDifference, 1.0e-6f) << "below -120 dBFS everywhere";
    }
}

TEST (SilentChainGate, FreshlyPreparedStagesRestFromTheFirstSilentBlockAndChangeNothing)
{
    // Prepared stages hold nothing, so they may rest at once; what the first note then plays is
    // exactly what stages that never rested play.
    const std::initializer_list<std::pair<const char*, float>> chains[] = {
        { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 1.0f }, { "reducerEnabled", 1.0f }, { "saturationEnabled", 1.0f } },
        { { "reverbEnabled", 1.0f }, { "reverbDryWet", 0.6f }, { "reverbRoomSize", 0.9f }, { "irEnabled", 0.0f } },
        { { "reducerEnabled", 1.0f }, { "reducerSampleRateHz", 4000.0f }, { "reducerMode", 2.0f }, { "reducerPostFilterEnabled", 1.0f },
          { "reducerPostFilterSlope", 3.0f }, { "irEnabled", 0.0f } },
    };

    for (std::size_t row = 0; row < std::size (chains); ++row)
    {
        SCOPED_TRACE ("chain " + std::to_string (row));
        ChainPlayer resting (chains[row], true), full (chains[row], false);

        for (int block = 0; block < 20; ++block)
        {
            resting.render();
            full.render();
            ASSERT_TRUE (resting.processor.didStagesRestInLastPieceForTesting()) << "block " << block;
        }

        for (int block = 0; block < 200; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (vdr::test::noteOn (1, 64, 100), 5);
            if (block == 10)
                midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
            resting.render (midi);
            full.render (midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ (resting.block.getSample (ch, i), full.block.getSample (ch, i)) << "block " << block << ", sample " << i;
        }
    }
}
TEST (SilentChainGate, AChainRestingSteadilyPlaysTheNextNoteExactlyAsOneCheckedEveryPiece)
{
    // One instance leaves a steadily resting chain out with a single comparison per piece, one
    // checks and passes over every stage in every piece, one never rests: after any rest the
    // next note comes out of all three bit for bit the same (the reverb only from a fresh
    // prepare, since a decaying reverb is let rest while it still holds a trace of sound).
    using Chain = std::initializer_list<std::pair<const char*, float>>;
    const Chain speakerChain { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "farIrIndex", 1.0f }, { "irWet", 0.8f },
                               { "irDistanceMix", 0.4f }, { "reducerEnabled", 1.0f }, { "saturationEnabled", 1.0f },
                               { "reverbEnabled", 0.0f } };
    const Chain everyStage { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 0.6f }, { "reducerEnabled", 1.0f },
                             { "reducerSampleRateHz", 8000.0f }, { "reducerPostFilterEnabled", 1.0f }, { "saturationEnabled", 1.0f },
                             { "reverbEnabled", 1.0f }, { "reverbDryWet", 0.5f }, { "reverbRoomSize", 0.1f } };
    const Chain changed { { "irWet", 0.3f }, { "irDistanceMix", 0.9f }, { "saturationMix", 0.9f }, { "saturationDriveDb", 12.0f } };
    const Chain speakerOff { { "irEnabled", 0.0f } };

    struct Row
    {
        const char* name;
        Chain chain;
        bool noteBefore;
        bool restDuringTails; // else the stages run on until the speaker's engines fell silent
        std::vector<int> blockSizes; // repeated through the rest
        int restSamples;
        Chain midRest; // set halfway through the rest: the ramps move, the chain settles again
    };
    const Row rows[] = {
        { "a minute after a note", speakerChain, true, false, { 64 }, 60 * 48000, {} },
        { "uneven host blocks, some past the announced maximum", speakerChain, true, false, { 64, 17, 1, 200, 512, 700 }, 20 * 48000, {} },
        { "a rest across the settings' ramps", speakerChain, true, false, { 64, 33 }, 10 * 48000, changed },
        { "the speaker switched off and reset mid-rest", speakerChain, true, false, { 64 }, 10 * 48000, speakerOff },
        { "a rest begun while the speaker's engines still held the note", speakerChain, true, true, { 64, 9 }, 10 * 48000, changed },
        { "every stage from a fresh prepare", everyStage, false, false, { 64, 100 }, 20 * 48000, changed },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        std::array<std::unique_ptr<ChainPlayer>, 3> players; // steady rest, checked every piece, never resting
        for (size_t k = 0; k < players.size(); ++k)
            players[k] = std::make_unique<ChainPlayer> (row.chain, k < 2);
        players[1]->processor.setSteadyChainRestForTesting (false);
        const size_t compared = row.noteBefore ? 2 : 3;

        const auto expectSame = [&] (const char* when, int piece)
        {
            const auto& reference = players[1]->block;
            for (size_t k = 0; k < compared; ++k)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < reference.getNumSamples(); ++i)
                        ASSERT_EQ (players[k]->block.getSample (ch, i), reference.getSample (ch, i))
                            << when << ", piece " << piece << ", player " << k << ", channel " << ch << ", sample " << i;
        };

        // A short note: on at `position` in the first piece, off at the start of piece `offPiece`.
        const auto shortNote = [] (int piece, int note, int position, int offPiece)
        {
            juce::MidiBuffer midi;
            if (piece == 0)
                midi.addEvent (vdr::test::noteOn (1, note, 115), position);
            if (piece == offPiece)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            return midi;
        };

        for (size_t k = 0; k < 2; ++k)
            players[k]->processor.setStagesRestInSilenceForTesting (row.restDuringTails);

        if (row.noteBefore)
            for (int piece = 0; piece < 3 * 48000 / 64; ++piece) // a short note and its tails
            {
                for (auto& player : players)
                    player->render (64, shortNote (piece, 62, 3, 2));
                ASSERT_NO_FATAL_FAILURE (expectSame ("note before", piece));
            }

        for (size_t k = 0; k < 2; ++k)
            players[k]->processor.setStagesRestInSilenceForTesting (true);

        int steadyPieces = 0, pieces = 0;
        bool changedMidRest = false;
        for (int done = 0; done < row.restSamples; ++pieces)
        {
            if (! changedMidRest && done >= row.restSamples / 2)
            {
                for (auto& player : players)
                    setParameters (player->processor, row.midRest);
                changedMidRest = true;
            }

            const auto n = std::min (row.blockSizes[(size_t) pieces % row.blockSizes.size()], row.restSamples - done);
            for (auto& player : players)
                player->render (n);
            ASSERT_NO_FATAL_FAILURE (expectSame ("rest", pieces));
            steadyPieces += players[0]->processor.didChainRestSteadilyInLastPieceForTesting() ? 1 : 0;
            ASSERT_FALSE (players[1]->processor.didChainRestSteadilyInLastPieceForTesting());
            done += n;
        }
        EXPECT_GT (steadyPieces, pieces / 2) << "the chain rested steadily for most of the rest";
        EXPECT_TRUE (players[0]->processor.didChainRestSteadilyInLastPieceForTesting());

        for (int piece = 0; piece < 200; ++piece)
        {
            for (auto& player : players)
            {
                auto midi = shortNote (piece, 67, 29, 20);
                vdr::test::ScopedAllocationCounter counter;
                player->render (row.blockSizes[(size_t) piece % row.blockSizes.size()], std::move (midi));
                ASSERT_EQ (counter.allocations(), 0) << "waking piece " << piece;
            }
            ASSERT_NO_FATAL_FAILURE (expectSame ("after the rest", piece));
            if (piece == 0)
                EXPECT_FALSE (players[0]->processor.didChainRestSteadilyInLastPieceForTesting()) << "the note woke the chain";
        }
    }
}
TEST (SilentChainGate, AnyChangeOfTheSettingsEndsASteadyRestOnItsFirstPiece)
{
    // Every stage rests steadily from a fresh prepare; then one setting changes. The chain runs
    // its stages again on the very next piece, settles once they stand still, and what follows
    // (a note included) is bit for bit what a chain checked in every piece and one that never
    // rests play.
    using Chain = std::initializer_list<std::pair<const char*, float>>;
    const Chain everyStage { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 0.6f }, { "reducerEnabled", 1.0f },
                             { "reducerSampleRateHz", 8000.0f }, { "reducerPostFilterEnabled", 1.0f }, { "saturationEnabled", 1.0f },
                             { "reverbEnabled", 1.0f }, { "reverbDryWet", 0.5f }, { "reverbRoomSize", 0.3f } };
    struct Row
    {
        const char* name;
        Chain change;
    };
    const Row rows[] = {
        { "the reducer's rate", { { "reducerSampleRateHz", 12000.0f } } },
        { "the reducer's depth", { { "reducerBitDepth", 4.0f } } },
        { "the reducer's post filter", { { "reducerPostFilterCutoffPercent", 250.0f } } },
        { "the reducer switched off", { { "reducerEnabled", 0.0f } } },
        { "the reverb's room", { { "reverbRoomSize", 0.8f } } },
        { "the reverb frozen", { { "reverbFreeze", 1.0f } } },
        { "the reverb switched off", { { "reverbEnabled", 0.0f } } },
        { "the speaker's far response and distance", { { "farIrIndex", 1.0f }, { "irDistanceMix", 0.7f } } },
        { "the speaker's wet", { { "irWet", 0.1f } } },
        { "the speaker switched off", { { "irEnabled", 0.0f } } },
        { "the saturation's drive", { { "saturationDriveDb", 18.0f } } },
        { "the saturation switched off", { { "saturationEnabled", 0.0f } } },
        { "a setting of the voices only", { { "filterCutoffHz", 2000.0f } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        std::array<std::unique_ptr<ChainPlayer>, 3> players; // steady rest, checked every piece, never resting
        for (size_t k = 0; k < players.size(); ++k)
            players[k] = std::make_unique<ChainPlayer> (everyStage, k < 2);
        players[1]->processor.setSteadyChainRestForTesting (false);

        const auto playAndCompare = [&] (int piece, juce::MidiBuffer midi = {})
        {
            for (auto& player : players)
                player->render (64, midi);
            for (size_t k = 0; k < 2; ++k)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 64; ++i)
                        ASSERT_EQ (players[k]->block.getSample (ch, i), players[2]->block.getSample (ch, i))
                            << "piece " << piece << ", player " << k << ", channel " << ch << ", sample " << i;
        };

        for (int piece = 0; piece < 1000; ++piece)
            ASSERT_NO_FATAL_FAILURE (playAndCompare (piece));
        ASSERT_TRUE (players[0]->processor.didChainRestSteadilyInLastPieceForTesting());

        for (auto& player : players)
            setParameters (player->processor, row.change);
        ASSERT_NO_FATAL_FAILURE (playAndCompare (1000));
        EXPECT_FALSE (players[0]->processor.didChainRestSteadilyInLastPieceForTesting()) << "the change was noticed at once";

        for (int piece = 1001; piece < 1500; ++piece)
            ASSERT_NO_FATAL_FAILURE (playAndCompare (piece));
        EXPECT_TRUE (players[0]->processor.didChainRestSteadilyInLastPieceForTesting()) << "and the chain settled again";

        for (int piece = 1500; piece < 1700; ++piece)
        {
            juce::MidiBuffer midi;
            if (piece == 1500)
                midi.addEvent (vdr::test::noteOn (1, 60, 100), 11);
            ASSERT_NO_FATAL_FAILURE (playAndCompare (piece, midi));
        }
    }
}
} // namespace

namespace
{
/** The events through a resting chain, from a freshly prepared processor, cut into blocks taken
    in rotation from `sizes`; counts the blocks in which the stages rested. */
juce::AudioBuffer<float> renderInBlocks (std::initializer_list<std::pair<const char*, float>> chain, const std::vector<int>& sizes,
                                         const std::vector<std::pair<int, juce::MidiMessage>>& events, int length, int& restedBlocks)
{
    ChainPlayer player (chain, true);
    juce::AudioBuffer<float> out (2, length);
    std::size_t next = 0;

    for (int start = 0, index = 0; start < length; ++index)
    {
        const int n = std::min (sizes[(std::size_t) index % sizes.size()], length - start);
        juce::MidiBuffer midi;
        for (; next < events.size() && events[next].first < start + n; ++next)
            midi.addEvent (events[next].second, events[next].first - start);

        const auto& block = player.render (n, midi);
        restedBlocks += player.processor.didStagesRestInLastPieceForTesting() ? 1 : 0;
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
        start += n;
    }
    return out;
}
} // namespace

TEST (SilentChainGate, APhraseThroughAChainThatRestsInItsPausesSoundsTheSameInAnyHostBlocks)
{
    // The chain comes to rest in a pause while the speaker's longest partitions, or a reducer's
    // post filter ringing far below hearing, still hold a little of the note before; wherever the
    // host's blocks let the rest begin, the note after the pause meets the same stages.
    struct Row
    {
        const char* name;
        std::initializer_list<std::pair<const char*, float>> chain;
    };
    const Row rows[] = {
        { "long speaker response, reducer and saturation",
          { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 1.0f }, { "reducerEnabled", 1.0f }, { "saturationEnabled", 1.0f } } },
        { "reducer with a steep post filter before the speaker",
          { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 0.5f }, { "reducerEnabled", 1.0f }, { "reducerSampleRateHz", 4000.0f },
            { "reducerMode", 2.0f }, { "reducerPostFilterEnabled", 1.0f }, { "reducerPostFilterSlope", 3.0f }, { "saturationEnabled", 1.0f } } },
        { "long speaker response alone", { { "irEnabled", 1.0f }, { "irIndex", 1.0f }, { "irWet", 0.5f }, { "reducerEnabled", 0.0f } } },
    };
    struct Pattern
    {
        const char* name;
        std::vector<int> sizes; ///< taken in rotation
    };
    const Pattern patterns[] = { { "64", { 64 } }, { "512", { 512 } }, { "1024", { 1024 } },
                                 { "uneven", { 1, 17, 64, 200, 512, 3, 96 } }, { "1", { 1 } } };

    // After the prepare's ramps, a note, 1.8 s of silence after its release, and two more notes.
    constexpr int first = 2048 + 7, release = first + 4800, later = release + 86400, length = later + 12000;
    const std::vector<std::pair<int, juce::MidiMessage>> events { { first, vdr::test::noteOn (1, 62, 110) },
                                                                  { release, juce::MidiMessage::noteOff (1, 62) },
                                                                  { later, vdr::test::noteOn (1, 67, 90) },
                                                                  { later + 1001, vdr::test::noteOn (1, 60, 70) },
                                                                  { later + 3000, juce::MidiMessage::noteOff (1, 67) },
                                                                  { later + 4000, juce::MidiMessage::noteOff (1, 60) } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        int rested = 0;
        const auto reference = renderInBlocks (row.chain, patterns[0].sizes, events, length, rested);
        EXPECT_GT (rested, 0) << "the chain rests in the pause";

        for (std::size_t p = 1; p < std::size (patterns); ++p)
        {
            const auto rendered = renderInBlocks (row.chain, patterns[p].sizes, events, length, rested);
            float largest = 0.0f;
            int firstDifference = -1;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    const float d = std::abs (rendered.getSample (ch, i) - reference.getSample (ch, i));
                    if (d > 0.0f && (firstDifference < 0 || i < firstDifference))
                        firstDifference = i;
                    largest = std::max (largest, d);
                }

            EXPECT_EQ (largest, 0.0f) << "in blocks of " << patterns[p].name << ": first difference at sample "
                                      << firstDifference << " (the note after the pause at " << later << ")";
        }
    }
}
