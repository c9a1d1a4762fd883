#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::wmc
{
inline constexpr std::uint64_t fixedHeaderSize = 64;
inline constexpr std::uint64_t maxCatalogBytes = 1048576;
inline constexpr std::size_t ioChunkBytes = 1048576;   ///< checksums and file reads step this far between cancel checks

/** The parsed fixed header of a sample-bank container. The version, header size, flags and
    header checksum are checked while parsing and not kept. */
struct ContainerHeader
{
    bool enciphered = false;
    std::uint32_t seedIdentifier = 0;
    std::uint64_t nonce = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t catalogSize = 0;
    std::uint64_t payloadSize = 0;
    std::uint32_t catalogCrc32 = 0;
    std::uint32_t storedPayloadCrc32 = 0;
    std::uint32_t plainPayloadCrc32 = 0;
};

/** Bounds on what a read may accept: the container size and the memory estimate of the decoded
    bank. Valid only with maxFileBytes of at least 64 and a non-zero maxDecodedBytes. */
struct ReadLimits
{
    std::uint64_t maxFileBytes = 0;
    std::uint64_t maxDecodedBytes = 0;

    bool isValid() const noexcept { return maxFileBytes >= fixedHeaderSize && maxDecodedBytes != 0; }
};

/** CRC-32 (IEEE 802.3) of a byte range; 0 for an empty range. */
std::uint32_t crc32 (const void* data, std::uint64_t size) noexcept;

/** Checks the 64-byte fixed header of a container of the given total size, in a fixed order so
    that a damaged fixed field is reported as itself rather than as a checksum mismatch. Fills
    the header only on success. Thread-safe: a pure function of its inputs. */
juce::Result parseHeader (const void* data, std::uint64_t size, const ReadLimits& limits, std::uint64_t seed,
                          ContainerHeader& header);

/** The 64 header bytes for the given header, with the header checksum computed last. The
    seed identifier is taken from the header as given. */
void writeHeaderBytes (const ContainerHeader& header, std::uint8_t (&out)[fixedHeaderSize]) noexcept;
} // namespace vdr::wmc
