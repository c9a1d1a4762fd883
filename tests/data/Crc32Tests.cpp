/*
 * Checks vdr::Crc32 against a bit-at-a-time reference: of() in one call and update() fed in pieces
 * must both match it on random inputs of several sizes, and of() must give the known check value
 * and zero for no bytes.
 */
#include <gtest/gtest.h>

#include "data/Crc32.h"

#include <random>
#include <vector>

namespace
{
/** The CRC-32 written straight from its definition, one bit at a time. */
std::uint32_t bitwiseCrc32 (const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (auto b : bytes)
    {
        crc ^= b;
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // constant is folded in only on a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace

TEST (Crc32, MatchesTheStandardCheckValueAndIsZeroForNothing)
{
    const char check[] = "123456789";
    EXPECT_EQ (vdr::Crc32::of (check, 9), 0xcbf43926u);
    EXPECT_EQ (vdr::Crc32::of (nullptr, 0), 0u);
}

TEST (Crc32, TableAgreesWithTheBitwiseDefinitionHoweverTheInputIsSplit)
{
    std::mt19937 rng (7);
    for (const std::size_t size : { 1u, 3u, 255u, 4096u, 10007u })
    {
        std::vector<std::uint8_t> bytes (size);
        for (auto& b : bytes)
            b = (std::uint8_t) rng();

        vdr::Crc32 split;
        const auto cut = size / 3;
        split.update (bytes.data(), cut);
        for (std::size_t i = cut; i < size; ++i)
            split.update (bytes[i]);

        EXPECT_EQ (vdr::Crc32::of (bytes.data(), size), bitwiseCrc32 (bytes)) << size;
        EXPECT_EQ (split.value(), bitwiseCrc32 (bytes)) << size;
    }
}
