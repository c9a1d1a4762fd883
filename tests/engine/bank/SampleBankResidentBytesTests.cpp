/*
 * Checks SampleBank::residentBytes by measuring how much the figure grows when one part of a bank
 * changes. It also checks CheckedByteCount, an overflow-checked byte sum. The growth cases change
 * a fresh valid bank and compare the figure before and after, so only the cost of each term is
 * pinned, not the bank's absolute size. The overflow cases chain additions and products and expect
 * an empty optional once any step leaves the 64-bit range.
 */
#include "BankFixtures.h"

#include "engine/bank/CheckedByteCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vdr::test
{
namespace
{
constexpr auto maxBytes = std::numeric_limits<std::uint64_t>::max();

std::uint64_t bytesOf (const SampleBank& bank)
{
    const auto bytes = SampleBank::residentBytes (bank);
    // An empty result fails the test but returns 0, so the calling expectation still runs.
    EXPECT_TRUE (bytes.has_value());
    return bytes.value_or (0);
}

struct GrowthCase
{
    const char* name;
    std::function<void (SampleBank&)> change;
    std::uint64_t expectedGrowth;
};

// The fixed terms of the figure: each text costs its UTF-8 bytes + 17, each stored float 4 bytes.
const std::vector<GrowthCase> growthCases {
    { "three ASCII characters in the bank id", [] (SampleBank& b) { b.bankId << "abc"; }, 3 },
    { "one three-byte character in the display name", [] (SampleBank& b) { b.displayName << juce::String (juce::CharPointer_UTF8 ("\xe9\x9f\xb3")); }, 3 },
    { "two-byte character in a sample id", [] (SampleBank& b) { b.samples[0].id << juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")); }, 2 },
    { "one frame more of a stereo sample", [] (SampleBank& b) { b.samples[1].channels[0].push_back (0); b.samples[1].channels[1].push_back (0); }, 8 },
    { "a float in channel 1 of a mono sample still counts", [] (SampleBank& b) { b.samples[0].channels[1].push_back (0); }, 4 },
    { "reserved but unused capacity does not count", [] (SampleBank& b) { b.samples[0].channels[0].reserve (100000); }, 0 },
};

class SampleBankResidentBytes : public ::testing::TestWithParam<GrowthCase> {};

TEST_P (SampleBankResidentBytes, GrowsByTheFixedTermsOfTheChange)
{
    auto bank = makeValidBank();
    const auto before = bytesOf (*bank);
    GetParam().change (*bank);
    // Only the difference is compared, so the bank's base size cancels out. A stereo frame adds
    // two floats, 2 * 4 = 8 bytes. Reserved capacity adds nothing, because stored floats are
    // counted, not allocated ones.
    EXPECT_EQ (bytesOf (*bank) - before, GetParam().expectedGrowth);
}

INSTANTIATE_TEST_SUITE_P (Terms, SampleBankResidentBytes, ::testing::ValuesIn (growthCases));

TEST (SampleBankResidentBytesRecords, EverySampleRegionAndRateSegmentAddsItsRecordSize)
{
    auto bank = SampleBank::create();
    const auto empty = bytesOf (*bank);
    // An empty bank costs at least its own object plus 17 bytes for each of its two empty texts.
    EXPECT_GE (empty, sizeof (SampleBank) + 17 + 17);

    bank->samples.push_back (makeSample ("", 1, 0));
    const auto oneSample = bytesOf (*bank);
    // A sample with an empty id and no frames still costs at least the 17 bytes of its id text.
    EXPECT_GE (oneSample - empty, 17u);

    bank->samples.push_back (makeSample ("", 1, 0));
    EXPECT_EQ (bytesOf (*bank) - oneSample, oneSample - empty) << "each sample record costs the same";

    const auto beforeRegions = bytesOf (*bank);
    bank->regions.push_back ({});
    // Default-constructed regions all cost the same: the cost is measured on one and checked on
    // the second.
    const auto regionCost = bytesOf (*bank) - beforeRegions;
    bank->regions.push_back ({});
    EXPECT_GT (regionCost, 0u);
    EXPECT_EQ (bytesOf (*bank) - beforeRegions, 2 * regionCost);

    const auto beforeSegments = bytesOf (*bank);
    bank->samples[0].rateSegments.resize (3);
    // Three default segments must add three equal costs.
    EXPECT_EQ ((bytesOf (*bank) - beforeSegments) % 3, 0u);
    EXPECT_GT (bytesOf (*bank), beforeSegments);
}

struct OverflowCase
{
    const char* name;
    std::function<void (CheckedByteCount&)> steps;
    std::optional<std::uint64_t> expected;
};

// In the product cases, maxBytes / 4 * 4 is 2^64 - 4, which fits. Adding 1 to the factor gives
// 2^64, and adding 8 first pushes 8 + 2^64 - 4 past the limit.
const std::vector<OverflowCase> overflowCases {
    { "sum reaching exactly 2^64 - 1", [] (CheckedByteCount& c) { c.add (maxBytes - 5).add (5); }, maxBytes },
    { "sum one past 2^64 - 1", [] (CheckedByteCount& c) { c.add (maxBytes - 5).add (6); }, std::nullopt },
    { "an overflow is not undone by later small additions", [] (CheckedByteCount& c) { c.add (maxBytes).add (1).add (0); }, std::nullopt },
    { "product that fits", [] (CheckedByteCount& c) { c.addProduct (maxBytes / 4, 4); }, maxBytes / 4 * 4 },
    { "product that overflows on its own", [] (CheckedByteCount& c) { c.addProduct (maxBytes / 4 + 1, 4); }, std::nullopt },
    { "product that overflows the running sum", [] (CheckedByteCount& c) { c.add (8).addProduct (maxBytes / 4, 4); }, std::nullopt },
    { "an empty figure makes the sum empty", [] (CheckedByteCount& c) { c.add (1).add (std::optional<std::uint64_t> {}); }, std::nullopt },
    { "present figures add up", [] (CheckedByteCount& c) { c.add (std::optional<std::uint64_t> { 40 }).add (2); }, 42 },
};

class CheckedByteCountOverflow : public ::testing::TestWithParam<OverflowCase> {};

// Once a sum has overflowed or taken an empty figure, it stays empty.
TEST_P (CheckedByteCountOverflow, ReportsAnEmptyFigureInsteadOfWrappingAround)
{
    CheckedByteCount count;
    GetParam().steps (count);
    EXPECT_EQ (count.get(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Sums, CheckedByteCountOverflow, ::testing::ValuesIn (overflowCases));
} // namespace
} // namespace vdr::test
