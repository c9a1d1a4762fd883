/*
 * Reads and writes the 64-byte fixed header that comes before a container's catalog and payload,
 * with every field little-endian at a fixed offset. parseHeader checks the magic, version, header
 * size, flags and header checksum in that order, then extracts the sizes and checksums. It then
 * checks the keying fields against the seed, and checks that header, catalog and payload sizes add
 * up to exactly the given size. writeHeaderBytes uses the same offsets and computes the checksum
 * with its own field still zero, which is what parseHeader reproduces by zeroing a copy. crc32
 * checksums a range whose length may exceed size_t.
 */
#include "data/wmc/ContainerHeader.h"

#include "data/Crc32.h"
#include "data/wmc/Keystream.h"

#include <cstring>

namespace vdr::wmc
{
namespace
{
constexpr std::uint32_t plainMagic = 0x00434d57u;        // "WMC\0"
constexpr std::uint32_t encipheredMagic = 0x434d5745u;   // "EWMC"
// The header checksum fills bytes 48 to 51, between payloadSize (bytes 40 to 47) and catalogCrc32
// at 52.
constexpr std::size_t headerCrcOffset = 48;

// Builds the value from the highest-addressed byte down, so p[0] lands in the lowest bits; bytes
// 0x01 0x02 read as a uint16 give 0x0201. It reads sizeof (T) bytes with no bounds check, so
// callers must stay within the 64 header bytes.
template <typename T>
T readLittleEndian (const std::uint8_t* p) noexcept
{
    std::uint64_t v = 0;
    for (std::size_t i = sizeof (T); i-- > 0;)
        v = (v << 8) | p[i];
    return static_cast<T> (v);
}

// Stores the lowest byte first, the exact mirror of readLittleEndian.
template <typename T>
void writeLittleEndian (std::uint8_t* p, T value) noexcept
{
    auto v = static_cast<std::uint64_t> (value);
    for (std::size_t i = 0; i < sizeof (T); ++i, v >>= 8)
        p[i] = static_cast<std::uint8_t> (v);
}
} // namespace

std::uint32_t crc32 (const void* data, std::uint64_t size) noexcept
{
    Crc32 crc;
    auto* p = static_cast<const std::uint8_t*> (data);

    // Steps in size_t-sized pieces so that a 64-bit size never truncates on any platform.
    while (size > 0)
    {
        // A 3.5 MiB range is processed as steps of 1, 1, 1 and 0.5 MiB; the cast cannot truncate
        // because the step is bounded by ioChunkBytes.
        const auto step = static_cast<std::size_t> (std::min<std::uint64_t> (size, ioChunkBytes));
        crc.update (p, step);
        p += step;
        size -= step;
    }

    return crc.value();
}

juce::Result parseHeader (const void* data, std::uint64_t size, const ReadLimits& limits, std::uint64_t seed,
                          ContainerHeader& header)
{
    auto fail = [] (const char* message) { return juce::Result::fail (message); };

    // This runs before any field is read, so the fixed-offset reads below stay inside the 64
    // bytes.
    if (data == nullptr || size < fixedHeaderSize)
        return fail ("Container is shorter than the 64-byte WMC/EWMC header");

    if (size > limits.maxFileBytes)
        return fail ("Container exceeds the configured maximum file size");

    const auto* h = static_cast<const std::uint8_t*> (data);
    const auto magic = readLittleEndian<std::uint32_t> (h);

    if (magic != plainMagic && magic != encipheredMagic)
        return fail ("Container magic is neither WMC nor EWMC");

    // The 16-bit fields at offsets 4 and 6 must be exactly 1 and 0, the values writeHeaderBytes
    // stores.
    if (readLittleEndian<std::uint16_t> (h + 4) != 1 || readLittleEndian<std::uint16_t> (h + 6) != 0)
        return fail ("Unsupported WMC/EWMC format version");

    if (readLittleEndian<std::uint16_t> (h + 8) != fixedHeaderSize)
        return fail ("Invalid WMC/EWMC fixed-header size");

    const auto enciphered = magic == encipheredMagic;
    const auto flags = readLittleEndian<std::uint16_t> (h + 10);

    // Only flags 0 and 1 are accepted; 1 must come with the enciphered magic and 0 with the plain
    // one.
    if (flags >= 2 || (flags == 1) != enciphered)
        return fail ("Container magic and payload flags disagree");

    // The stored checksum was computed with its own four bytes zero, so zeroing them in a copy
    // reproduces that input while leaving the caller's const buffer untouched.
    std::uint8_t copy[fixedHeaderSize];
    std::memcpy (copy, h, sizeof (copy));
    std::memset (copy + headerCrcOffset, 0, 4);

    if (Crc32::of (copy, sizeof (copy)) != readLittleEndian<std::uint32_t> (h + headerCrcOffset))
        return fail ("WMC/EWMC header CRC32 mismatch");

    ContainerHeader parsed;
    parsed.enciphered = enciphered;
    parsed.seedIdentifier = readLittleEndian<std::uint32_t> (h + 12);
    parsed.nonce = readLittleEndian<std::uint64_t> (h + 16);
    parsed.fileSize = readLittleEndian<std::uint64_t> (h + 24);
    parsed.catalogSize = readLittleEndian<std::uint64_t> (h + 32);
    parsed.payloadSize = readLittleEndian<std::uint64_t> (h + 40);
    parsed.catalogCrc32 = readLittleEndian<std::uint32_t> (h + 52);
    parsed.storedPayloadCrc32 = readLittleEndian<std::uint32_t> (h + 56);
    parsed.plainPayloadCrc32 = readLittleEndian<std::uint32_t> (h + 60);

    // An enciphered header must carry the identifier derived from this seed and a non-zero nonce;
    // a plain one must have both fields zero.
    const auto keyingValid = enciphered ? (parsed.seedIdentifier == seedIdentifier (seed) && parsed.nonce != 0)
                                        : (parsed.seedIdentifier == 0 && parsed.nonce == 0);
    if (! keyingValid)
        return fail ("WMC/EWMC seed identifier or nonce is invalid");

    // The declared file size must equal the real size, and the catalog must be non-empty and no
    // larger than maxCatalogBytes.
    if (parsed.fileSize != size || parsed.catalogSize == 0 || parsed.catalogSize > maxCatalogBytes)
        return fail ("WMC/EWMC declared file or catalog size is invalid");

    const auto headerAndCatalog = parsed.catalogSize + fixedHeaderSize;
    // Because catalogSize is at most 1 MiB, headerAndCatalog cannot overflow. The first test
    // rejects a payloadSize whose sum would wrap; payloadSize 2^64−1 with a 100-byte catalog fails
    // here instead of wrapping to a small sum that the equality might accept.
    if (parsed.payloadSize > ~std::uint64_t { 0 } - headerAndCatalog
        || headerAndCatalog + parsed.payloadSize != parsed.fileSize)
        return fail ("WMC/EWMC section sizes overflow or do not cover the file exactly");

    // header is assigned only at this point, so every failure above leaves the caller's header
    // unchanged.
    header = parsed;
    return juce::Result::ok();
}

void writeHeaderBytes (const ContainerHeader& header, std::uint8_t (&out)[fixedHeaderSize]) noexcept
{
    // Zeroing first keeps the unused bytes zero, including the checksum field at 48, so the
    // checksum computed at the end covers a zeroed field just as parseHeader expects.
    std::memset (out, 0, sizeof (out));
    writeLittleEndian (out, header.enciphered ? encipheredMagic : plainMagic);
    writeLittleEndian (out + 4, std::uint16_t { 1 });
    writeLittleEndian (out + 6, std::uint16_t { 0 });
    writeLittleEndian (out + 8, static_cast<std::uint16_t> (fixedHeaderSize));
    out[10] = header.enciphered ? 1 : 0;
    out[11] = 0;
    writeLittleEndian (out + 12, header.seedIdentifier);
    writeLittleEndian (out + 16, header.nonce);
    writeLittleEndian (out + 24, header.fileSize);
    writeLittleEndian (out + 32, header.catalogSize);
    writeLittleEndian (out + 40, header.payloadSize);
    writeLittleEndian (out + 52, header.catalogCrc32);
    writeLittleEndian (out + 56, header.storedPayloadCrc32);
    writeLittleEndian (out + 60, header.plainPayloadCrc32);
    writeLittleEndian (out + headerCrcOffset, Crc32::of (out, sizeof (out)));
}
} // namespace vdr::wmc
