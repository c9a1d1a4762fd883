/*
 * Reads, writes and checksums the fixed 64-byte little-endian project header. readHeaderFields and
 * writeHeaderBytes use the same offsets. The header CRC at offset 60 is always taken with its own
 * four bytes zeroed, so a header written by writeHeaderBytes passes computeHeaderCrc32 when read
 * back. sourceRevisionOfHeader hashes the stored bytes exactly as they are.
 */
#include "data/project/ProjectHeader.h"

#include "data/Crc32.h"

#include <algorithm>
#include <cstring>

namespace vdr::project
{
namespace
{
constexpr std::uint8_t magic[4] = { 'V', 'D', 'R', 'P' };
constexpr std::size_t headerCrcOffset = 60;

template <typename Value>
Value readLittleEndian (const std::uint8_t* p) noexcept
{
    // Bytes are folded in from the highest address down, so the bytes 01 02 become 0x0201 for a
    // uint16_t.
    Value v = 0;
    for (std::size_t i = sizeof (Value); i-- > 0;)
        v = static_cast<Value> ((v << 8) | p[i]);
    return v;
}

template <typename Value>
void writeLittleEndian (std::uint8_t* p, Value v) noexcept
{
    // Byte i gets bits 8i..8i+7; widening to 64 bits first keeps the shift defined for every Value
    // size.
    for (std::size_t i = 0; i < sizeof (Value); ++i)
        p[i] = static_cast<std::uint8_t> (static_cast<std::uint64_t> (v) >> (8 * i));
}
} // namespace

std::uint32_t crc32 (const void* data, std::uint64_t size) noexcept
{
    // Null or empty input yields 0, so an empty IR payload matches a stored CRC of 0.
    if (data == nullptr || size == 0)
        return 0;

    return Crc32::of (data, static_cast<std::size_t> (size));
}

bool hasProjectMagic (const std::uint8_t* header) noexcept
{
    return std::memcmp (header, magic, sizeof (magic)) == 0;
}

ProjectHeader readHeaderFields (const std::uint8_t* h) noexcept
{
    ProjectHeader header;
    header.version = readLittleEndian<std::uint16_t> (h + 4);
    header.minorVersion = readLittleEndian<std::uint16_t> (h + 6);
    header.flags = readLittleEndian<std::uint32_t> (h + 8);
    header.headerLength = readLittleEndian<std::uint32_t> (h + 12);
    header.fileSize = readLittleEndian<std::uint64_t> (h + 16);
    header.catalogSize = readLittleEndian<std::uint64_t> (h + 24);
    header.comboSize = readLittleEndian<std::uint64_t> (h + 32);
    header.irPayloadSize = readLittleEndian<std::uint64_t> (h + 40);
    header.catalogCrc32 = readLittleEndian<std::uint32_t> (h + 48);
    header.comboCrc32 = readLittleEndian<std::uint32_t> (h + 52);
    header.irPayloadCrc32 = readLittleEndian<std::uint32_t> (h + 56);
    header.headerCrc32 = readLittleEndian<std::uint32_t> (h + headerCrcOffset);
    return header;
}

std::uint32_t computeHeaderCrc32 (const std::uint8_t* header) noexcept
{
    // Works on a copy, so the caller's header and its stored CRC are left as they are.
    std::uint8_t copy[headerBytes];
    std::copy (header, header + headerBytes, copy);
    std::fill (copy + headerCrcOffset, copy + headerBytes, std::uint8_t { 0 });
    return crc32 (copy, headerBytes);
}

void writeHeaderBytes (const ProjectHeader& header, std::uint8_t (&out)[headerBytes]) noexcept
{
    // Zero-filling first leaves bytes 60..63 zero when the CRC is taken at the end.
    std::fill (std::begin (out), std::end (out), std::uint8_t { 0 });
    std::copy (std::begin (magic), std::end (magic), out);
    writeLittleEndian (out + 4, header.version);
    writeLittleEndian (out + 6, header.minorVersion);
    writeLittleEndian (out + 8, header.flags);
    writeLittleEndian (out + 12, header.headerLength);
    writeLittleEndian (out + 16, header.fileSize);
    writeLittleEndian (out + 24, header.catalogSize);
    writeLittleEndian (out + 32, header.comboSize);
    writeLittleEndian (out + 40, header.irPayloadSize);
    writeLittleEndian (out + 48, header.catalogCrc32);
    writeLittleEndian (out + 52, header.comboCrc32);
    writeLittleEndian (out + 56, header.irPayloadCrc32);
    writeLittleEndian (out + headerCrcOffset, computeHeaderCrc32 (out));
}

std::uint64_t sourceRevisionOfHeader (const std::uint8_t* header) noexcept
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < headerBytes; ++i)
    {
        hash ^= header[i];
        hash *= 0x100000001b3ull;
    }
    return hash == 0 ? 1 : hash;
}
} // namespace vdr::project
