/*
 * Runs an audio-like reader, a program-change thread and a loader thread against one
 * SampleBankRegistry at the same time, then checks that every bank was destroyed exactly once. The
 * writers consume pre-built banks from their own BankSupply, staging, publishing, releasing and
 * collecting at random. Meanwhile the reader acquires the current bank on each loop and holds it
 * in a small ring of voices. After the writers join and the reader stops, a final collection must
 * leave only the current bank alive, and destroying the registry must free that one too.
 */
#include "TrackedBank.h"

#include "engine/bank/SampleBankRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>

namespace vdr::test
{
namespace
{
// The number of banks each writer thread pushes through the registry.
constexpr int banksPerProducer = 1200;
// The number of acquired banks the reader holds at once; each reference is kept for this many
// loops before it is released.
constexpr size_t voicesOnTheAudioThread = 8;

/** Banks of one producer thread, created before the threads start so that only the registry
    creates and destroys shared state while they run. */
struct BankSupply
{
    BankSupply (const juce::String& prefix, std::uint32_t seed)
    {
        std::mt19937 random (seed);
        for (int i = 0; i < banksPerProducer; ++i)
        {
            auto tracked = makeTrackedBank (prefix + juce::String (i));
            // The seed varies only each bank's tailSeconds, in steps of 0.1 from 0 to 4.9 seconds,
            // so getMaxTailSeconds has changing values to follow.
            tracked.bank->tailSeconds = static_cast<double> (random() % 50) * 0.1;
            banks.push_back (std::move (tracked));
        }
    }

    std::vector<TrackedBank> banks;
};

/** Plays from the current bank the way the engine does: acquire once per block, keep a few
    voices on older banks, read their data, give references back with releaseRef. */
void runAudioThread (SampleBankRegistry& registry, const std::atomic<bool>& stop, std::atomic<std::int64_t>& blocks)
{
    // The entries start as null, so the first releaseRef calls in the loop pass nullptr.
    std::array<SampleBank*, voicesOnTheAudioThread> voices {};
    size_t nextVoice = 0;
    float sink = 0.0f;

    while (! stop.load())
    {
        auto* bank = registry.acquireCurrent();
        // A null current bank skips the iteration without touching the ring.
        if (bank == nullptr)
            continue;

        // Reads region and sample data of the held bank, so a bank freed too early would be
        // touched here. The sum feeds the final assertion, which keeps the reads in use.
        if (const auto* region = SampleBank::findRegion (*bank, 60, 100))
            sink += bank->samples[static_cast<size_t> (region->sampleIndex)].channels[0][3];
        sink += static_cast<float> (bank->bankId.length());

        // Releases the reference taken voicesOnTheAudioThread loops ago before the slot takes the
        // new one, so at most that many older banks stay pinned.
        SampleBank::releaseRef (voices[nextVoice]);
        voices[nextVoice] = bank;
        nextVoice = (nextVoice + 1) % voices.size();
        blocks.fetch_add (1);
    }

    // Gives back every pinned reference so the final collection can free all banks except the
    // current one.
    for (auto* voice : voices)
        SampleBank::releaseRef (voice);

    EXPECT_TRUE (std::isfinite (sink));
}

/** Program changes: stage, then make current or give up; falls back to publishOwned now and then. */
void runMessageThread (SampleBankRegistry& registry, BankSupply& supply)
{
    std::mt19937 random (7);
    for (auto& tracked : supply.banks)
    {
        // One bank in four goes straight through publishOwned. Of the staged rest, one in three is
        // released and two in three are made current.
        const auto choice = random() % 4;
        if (choice == 0)
        {
            EXPECT_TRUE (registry.publishOwned (std::move (tracked.bank)).wasOk());
        }
        else
        {
            SampleBank* staged = nullptr;
            if (registry.stage (std::move (tracked.bank), &staged, SampleBankBudget {}).wasOk())
            {
                if (choice == 1)
                    registry.release (staged);
                else
                    registry.makeCurrent (staged);
            }
        }

        if (random() % 3 == 0)
            registry.collectGarbage();
        // The silent bank is published before this thread starts, so the current id stays
        // non-empty even when a stage is refused.
        EXPECT_FALSE (registry.currentBankId().isEmpty());
    }
}

/** The bank loader: publishes under a tight budget (so some banks are refused) and collects. */
void runLoaderThread (SampleBankRegistry& registry, BankSupply& supply, std::uint64_t budgetBytes)
{
    std::mt19937 random (11);
    for (auto& tracked : supply.banks)
    {
        bool refused = false;
        // The budget holds 24 banks' worth of bytes, so some publications are refused while older
        // banks are still pinned by voices. The refused flag must agree with the result.
        const auto result = registry.publish (std::move (tracked.bank), SampleBankBudget { budgetBytes, true },
                                              &refused, random() % 2 == 0);
        EXPECT_EQ (result.wasOk(), ! refused);

        if (random() % 2 == 0)
            registry.collectGarbage();
        EXPECT_TRUE (registry.totalResidentBytes().has_value());
        EXPECT_GE (registry.getMaxTailSeconds(), 0.0);
    }
}

TEST (SampleBankRegistryStress, ConcurrentReadersAndWritersFreeEveryBankExactlyOnce)
{
    BankSupply messageBanks ("message.", 1);
    BankSupply loaderBanks ("loader.", 2);
    // The budget unit: the resident size of the first loader bank.
    const auto bankBytes = SampleBank::residentBytes (*loaderBanks.banks.front().bank).value();

    {
        SampleBankRegistry registry;
        ASSERT_TRUE (registry.publishOwned (SampleBank::makeSilent()).wasOk());

        std::atomic<bool> stop { false };
        std::atomic<std::int64_t> blocks { 0 };
        std::thread audio (runAudioThread, std::ref (registry), std::cref (stop), std::ref (blocks));
        std::thread message (runMessageThread, std::ref (registry), std::ref (messageBanks));
        std::thread loader (runLoaderThread, std::ref (registry), std::ref (loaderBanks), 24 * bankBytes);

        // The writers are joined before stop is set, so the reader keeps acquiring for the whole
        // time the writers run.
        message.join();
        loader.join();
        stop.store (true);
        audio.join();
        EXPECT_GT (blocks.load(), 0);

        // With all of the reader's references returned, this collection can free every bank that
        // is not current.
        registry.collectGarbage();

        // Only the current bank survives the final collection; the registry owns nothing else.
        const auto currentId = registry.currentBankId();
        int alive = 0;
        for (auto* supply : { &messageBanks, &loaderBanks })
        {
            for (const auto& tracked : supply->banks)
            {
                // The two supplies use different id prefixes, so at most one tracked bank matches
                // the current id. If the silent bank is current, none matches.
                const auto isCurrent = tracked.marker == "marker of " + currentId;
                EXPECT_EQ (tracked.destroyed(), ! isCurrent) << tracked.marker;
                alive += tracked.destroyed() ? 0 : 1;
            }
        }

        EXPECT_LE (alive, 1);
        auto* current = registry.acquireCurrent();
        ASSERT_NE (current, nullptr);
        EXPECT_EQ (current->refCount.load(), 2u) << "the current slot and this test";
        EXPECT_EQ (registry.getMaxTailSeconds(), current->tailSeconds);
        EXPECT_EQ (registry.totalResidentBytes(), SampleBank::residentBytes (*current));
        SampleBank::releaseRef (current);
    }

    // Leaving the scope destroyed the registry, which must also have freed the bank that was
    // current.
    for (auto* supply : { &messageBanks, &loaderBanks })
        for (const auto& tracked : supply->banks)
            EXPECT_TRUE (tracked.destroyed()) << tracked.marker;
}
} // namespace
} // namespace vdr::test
