#pragma once

#include <cstdint>

namespace vdr::project
{
inline constexpr std::uint64_t headerBytes = 64;
inline constexpr std::uint16_t containerVersion = 1;
/** 0: the catalog has no sample groups and the reader derives them; 1: it lists them. */
inline constexpr std::uint16_t newestMinorVersion = 1;
inline constexpr std::uint32_t containerFlags = 1;

/** The fields of the fixed 64-byte header, little-endian on disk:
    magic "VDRP" at 0, version 4, minor 6, flags 8, header length 12, file size 16, catalog
    size 24, Combo size 32, IR payload size 40, and the CRC-32s of catalog 48, Combo 52,
    IR payload 56 and of the header itself 60 (taken over the header with 60..63 zeroed). */
struct ProjectHeader
{
    std::uint16_t version = containerVersion;
    std::uint16_t minorVersion = newestMinorVersion;
    std::uint32_t flags = containerFlags;
    std::uint32_t headerLength = static_cast<std::uint32_t> (headerBytes);
    std::uint64_t fileSize = 0;
    std::uint64_t catalogSize = 0;
    std::uint64_t comboSize = 0;
    std::uint64_t irPayloadSize = 0;
    std::uint32_t catalogCrc32 = 0;
    std::uint32_t comboCrc32 = 0;
    std::uint32_t irPayloadCrc32 = 0;
    std::uint32_t headerCrc32 = 0;
};

/** CRC-32 of IEEE 802.3 over a byte range; 0 for an empty range. The same function (and
    table) as the sample-bank container's, so a 384 MiB Combo is checked at table speed. */
std::uint32_t crc32 (const void* data, std::uint64_t size) noexcept;

/** True when the 64 bytes start with the magic "VDRP". */
bool hasProjectMagic (const std::uint8_t* header) noexcept;

/** The header fields as stored; checks nothing. */
ProjectHeader readHeaderFields (const std::uint8_t* header) noexcept;

/** The CRC-32 of the 64 header bytes with the header CRC field (60..63) taken as zero. */
std::uint32_t computeHeaderCrc32 (const std::uint8_t* header) noexcept;

/** Serialises the header: magic, every field as given except the header CRC, which is computed
    over the result while its own field is still zero. */
void writeHeaderBytes (const ProjectHeader& header, std::uint8_t (&out)[headerBytes]) noexcept;

/** The project source revision: FNV-1a 64 over the 64 header bytes exactly as stored (header
    CRC included), with 0 replaced by 1 so that 0 always means "no project". The header holds
    every section's size and checksum, so any change to the file changes the revision. */
std::uint64_t sourceRevisionOfHeader (const std::uint8_t* header) noexcept;
} // namespace vdr::project
