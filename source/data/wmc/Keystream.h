#pragma once

#include <cstddef>
#include <cstdint>

namespace vdr::wmc
{
/** The output function of the SplitMix64 generator. */
constexpr std::uint64_t splitMix64Finalise (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

/** The SplitMix64 increment (the golden-ratio gamma). */
inline constexpr std::uint64_t splitMix64Gamma = 0x9e3779b97f4a7c15ull;

/** The 32-bit identifier stored in an enciphered container's header, so that a container made
    with another seed is refused before any sample is deciphered. Never 0. */
std::uint32_t seedIdentifier (std::uint64_t seed) noexcept;

/** Starting state of the keystream of the sample with the given ordinal (1 for the first sample
    in catalog order) in a container with the given nonce. */
std::uint64_t deriveSampleKeystreamState (std::uint64_t seed, std::uint64_t nonce, std::uint64_t sampleOrdinal) noexcept;

/** The keystream of one sample: byte j of the sample's data is XORed with byte (j mod 8) of
    SplitMix64 output word (j div 8) + 1, least significant byte first. Deciphering and
    enciphering are the same operation. A small value type; no allocation. */
class SampleKeystream
{
public:
    explicit SampleKeystream (std::uint64_t startState) noexcept : state (startState) {}

    /** XORs the next size bytes of the stream into data, continuing where the last call ended. */
    void apply (std::uint8_t* data, std::size_t size) noexcept;

private:
    std::uint64_t state;
    std::uint64_t counter = 0;   ///< words drawn so far
    std::uint64_t word = 0;      ///< the current word
    unsigned usedBytes = 8;      ///< bytes of the current word already consumed
};
} // namespace vdr::wmc
