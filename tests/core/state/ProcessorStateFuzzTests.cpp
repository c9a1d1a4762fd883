/*
 * Fuzzes the processor's state restore with 3000 randomly mutated copies of one valid saved blob
 * and checks that every restore either leaves the processor's next save unchanged or can be
 * undone. mutate applies between one and three byte-level edits to a copy of the blob. The test
 * asks passesRestoreChecks beforehand whether each blob may be taken. Taken blobs are undone by
 * restoring the valid blob again. Refused ones must leave the saved bytes exactly as before, so
 * every iteration starts from the same baseline.
 */
#include "ProcessorStateFixtures.h"

#include "core/programs/ProgramFixtures.h"
#include "support/ProcessorFixtures.h"

#include <random>

namespace vdr::test
{

namespace
{
juce::MemoryBlock mutate (const juce::MemoryBlock& original, std::mt19937& random)
{
    juce::MemoryBlock blob (original);
    // One to three edits per blob, so single small faults and compound damage are both tried.
    const auto mutations = 1 + (int) (random() % 3);
    // Edits stop once the blob is down to four bytes, since repeated removals could otherwise
    // shrink it to nothing.
    for (int m = 0; m < mutations && blob.getSize() > 4; ++m)
    {
        auto* bytes = static_cast<std::uint8_t*> (blob.getData());
        // The offset is taken before the edit kind, so inserts and removals land at any position
        // up to the last byte.
        const auto offset = (std::size_t) (random() % blob.getSize());
        switch (random() % 5)
        {
            // Flips one random bit of the chosen byte.
            case 0: bytes[offset] ^= (std::uint8_t) (1u << (random() % 8)); break;
            case 1: bytes[offset] = (std::uint8_t) random(); break;
            case 2:
            {
                const auto value = (std::uint8_t) random();
                // Inserts one random byte, which shifts every later byte and misaligns lengths
                // that follow.
                blob.insert (&value, 1, offset);
                break;
            }
            // Removes one to four bytes starting at the offset.
            case 3: blob.removeSection (offset, 1 + (random() % 4)); break;
            default:
            {
                // Counts and sizes are where a reader is most easily misled.
                static const std::uint8_t patterns[][5] = { { 4, 0xff, 0xff, 0xff, 0x7f }, { 4, 0, 0, 0, 0x80 }, { 4, 0xff, 0xff, 0xff, 0xff } };
                // One of the three patterns is written over the bytes at the offset.
                const auto& pattern = patterns[random() % 3];
                // The pattern is cut short at the blob's end rather than growing the blob.
                for (std::size_t i = 0; i < 5 && offset + i < blob.getSize(); ++i)
                    bytes[offset + i] = pattern[i];
                break;
            }
        }
    }

    return blob;
}
} // namespace

TEST (ProcessorStateFuzz, MutatedStatesNeverCrashAndChangeNothingUnlessTheyAreValid)
{
    auto processor = makeSyntheticProcessor();
    setParameters (*processor, { { "irIndex", 2.0f }, { "masterGainDb", -5.0f }, { "attackMs", 22.0f } });
    const auto valid = saveState (*processor);

    // From here on, every state this test takes is followed by this one again.
    restoreState (*processor, valid);
    // The baseline is the save after a restore of the valid blob, not the valid blob itself,
    // because each later check compares against what a restore of it produces.
    const auto baseline = saveState (*processor);
    ASSERT_FALSE (baseline.isEmpty());

    // A fixed seed makes every run try the same 3000 blobs, so a failing iteration number can be
    // reproduced.
    std::mt19937 random (20261214);
    int taken = 0, refused = 0;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        const auto blob = mutate (valid, random);
        // The prediction is made before the restore, so it cannot be influenced by what the
        // restore does.
        const bool mayBeTaken = passesRestoreChecks (processor->parameters, blob);

        restoreState (*processor, blob);
        const auto after = saveState (*processor);

        // A taken blob may legitimately change anything, so only its reversibility is checked:
        // restoring the valid blob must bring back the baseline bytes.
        if (mayBeTaken)
        {
            ++taken;
            restoreState (*processor, valid);
            ASSERT_TRUE (saveState (*processor) == baseline) << "iteration " << iteration;
        }
        else
        {
            ++refused;
            // A refused blob must leave the save byte-identical to the state this iteration
            // started from.
            ASSERT_TRUE (after == baseline) << "iteration " << iteration;
        }
    }

    // The mutations reach past the blob scan as well as stopping at it.
    EXPECT_GT (refused, 1000);
    EXPECT_GT (taken, 0);
}
} // namespace vdr::test
