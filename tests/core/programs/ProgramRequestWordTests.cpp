/*
 * Tests ProgramRequestWord, which holds at most one pending program request with a generation
 * number: each post returns the next generation starting from 1, take hands out the newest request
 * and empties the word, supersede raises the generation and drops what is pending, and
 * postWithGeneration cannot displace a request with a newer generation.
 */
#include <gtest/gtest.h>

#include "core/ProgramRequestWord.h"

#include <thread>
#include <vector>

using vdr::ProgramRequestWord;

TEST (ProgramRequestWord, OnlyTheNewerOfTwoPostingsIsPending)
{
    ProgramRequestWord requests;
    EXPECT_EQ (requests.post (4), 1u);
    EXPECT_EQ (requests.post (7), 2u);

    const auto taken = requests.take();
    ASSERT_TRUE (taken.has_value());
    EXPECT_EQ (taken->libraryIndex, 7);
    EXPECT_EQ (taken->generation, 2u);
    EXPECT_TRUE (requests.isCurrent (2));
    EXPECT_FALSE (requests.take().has_value());
}

TEST (ProgramRequestWord, AnOlderGenerationNeverReplacesANewerPendingRequest)
{
    ProgramRequestWord requests;
    const auto restoreGeneration = requests.supersede();
    requests.post (9);
    // The generation from supersede is older than the one post (9) received, so this posting has
    // to lose.
    requests.postWithGeneration (3, restoreGeneration);

    const auto taken = requests.take();
    ASSERT_TRUE (taken.has_value());
    EXPECT_EQ (taken->libraryIndex, 9);
}

TEST (ProgramRequestWord, SupersedingClearsThePendingRequestAndMakesItStale)
{
    ProgramRequestWord requests;
    const auto posted = requests.post (5);
    const auto newer = requests.supersede();

    EXPECT_FALSE (requests.isPending());
    EXPECT_FALSE (requests.isCurrent (posted));
    EXPECT_TRUE (requests.isCurrent (newer));
}

TEST (ProgramRequestWord, PacksTheIndexLowAndTheGenerationHigh)
{
    // The generation sits in the upper 32 bits and the library index in the lower 32.
    EXPECT_EQ (ProgramRequestWord::pack (5, 3), (std::uint64_t (3) << 32) | 5u);
}

TEST (ProgramRequestWord, ConcurrentPostersLeaveTheNewestGenerationPending)
{
    ProgramRequestWord requests;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back ([&requests, t] {
            for (int i = 0; i < 2000; ++i)
                requests.post (t);
        });
    for (auto& thread : posters)
        thread.join();

    const auto taken = requests.take();
    ASSERT_TRUE (taken.has_value());
    // Four threads each post 2000 times, so 8000 shows that every post advanced the generation and
    // no increment was lost.
    EXPECT_EQ (taken->generation, 8000u);
    EXPECT_TRUE (requests.isCurrent (taken->generation));
}
