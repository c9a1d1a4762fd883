/*
 * Derives the seed identifier and the per-sample keystream start states by chaining the SplitMix64
 * output function over the seed, the distinct tags, the nonce and the sample ordinal.
 * SampleKeystream::apply then XORs the words drawn from that state into data. It keeps its place
 * in counter, word and usedBytes, so a sample deciphered in chunks of any size gets the same bytes
 * as in one call.
 */
#include "data/wmc/Keystream.h"

#include "vdr/BuildConfig.h"

#include <cstring>


namespace vdr::wmc
{
namespace
{
// The three tags keep the seed identifier and the two keystream derivation steps independent.
constexpr auto keystreamTagA = build::bankCipherTagA;
constexpr auto keystreamTagB = build::bankCipherTagB;
constexpr auto seedIdentifierTag = build::bankCipherTagC;

static_assert (keystreamTagA != keystreamTagB && keystreamTagA != seedIdentifierTag && keystreamTagB != seedIdentifierTag,
               "the bank cipher tags must be distinct");
} // namespace

std::uint32_t seedIdentifier (std::uint64_t seed) noexcept
{
    // Truncating the 64-bit mix to 32 bits can give 0; that one case is mapped to 1, so the result
    // is never 0.
    const auto id = static_cast<std::uint32_t> (splitMix64Finalise (seed ^ seedIdentifierTag));
    return id != 0 ? id : 1u;
}

std::uint64_t deriveSampleKeystreamState (std::uint64_t seed, std::uint64_t nonce, std::uint64_t sampleOrdinal) noexcept
{
    const auto keyed = splitMix64Finalise (seed ^ keystreamTagA);
    const auto perFile = splitMix64Finalise (keyed ^ nonce);
    return splitMix64Finalise (perFile ^ sampleOrdinal ^ keystreamTagB);
}

void SampleKeystream::apply (std::uint8_t* data, std::size_t size) noexcept
{
    std::size_t i = 0;

    // Uses the rest of the word left by the previous call; a fresh keystream has usedBytes 8, so
    // it skips this and draws word 1 below.
    while (i < size && usedBytes < 8)
        data[i++] ^= static_cast<std::uint8_t> (word >> (8 * usedBytes++));

    // Whole words at a time; bytes of a word are taken least significant first.
    for (; size - i >= 8; i += 8)
    {
        // Word n is the finaliser of state + n * gamma; counter is incremented first, so the first
        // word drawn is n = 1.
        word = splitMix64Finalise (state + (++counter) * splitMix64Gamma);

       #if defined (__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // On little-endian targets the 8 bytes loaded as one integer put byte k in bits 8k, so
        // this XOR matches the byte loop of the other branch.
        std::uint64_t bytes;
        std::memcpy (&bytes, data + i, 8);
        bytes ^= word;
        std::memcpy (data + i, &bytes, 8);
       #else
        for (unsigned k = 0; k < 8; ++k)
            data[i + k] ^= static_cast<std::uint8_t> (word >> (8 * k));
       #endif
    }

    // A fresh call with size 13 XORs bytes 0-7 with word 1, then bytes 8-12 with word 2, leaving
    // usedBytes 5 so the next call starts at byte 5 of word 2.
    if (i < size)
    {
        word = splitMix64Finalise (state + (++counter) * splitMix64Gamma);
        usedBytes = 0;

        while (i < size)
            data[i++] ^= static_cast<std::uint8_t> (word >> (8 * usedBytes++));
    }
}
} // namespace vdr::wmc
