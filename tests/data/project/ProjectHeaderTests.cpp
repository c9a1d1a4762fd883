/*
 * Pins the project header primitives: the CRC-32 used for checksums and the FNV-1a source revision
 * over the 64 header bytes. It also fixes the byte layout that writeHeaderBytes produces and
 * readHeaderFields reads back, including where the header checksum sits and what it covers.
 */
#include <gtest/gtest.h>

#include "data/project/ProjectHeader.h"

#include <cstring>

namespace vdr::project
{

TEST (ProjectHeader, ChecksumIsTheStandardCrc32)
{
    const char check[] = "123456789";
    // The expected value is the usual CRC-32 check value for the nine ASCII digits. An empty
    // range, even from a null pointer, gives 0.
    EXPECT_EQ (crc32 (check, 9), 0xcbf43926u);
    EXPECT_EQ (crc32 (check, 0), 0u);
    EXPECT_EQ (crc32 (nullptr, 0), 0u);
}

TEST (ProjectHeader, SourceRevisionIsFnv1aOfTheStoredBytes)
{
    std::uint8_t header[headerBytes] {};
    for (std::size_t i = 0; i < headerBytes; ++i)
        header[i] = static_cast<std::uint8_t> (i);
    EXPECT_EQ (sourceRevisionOfHeader (header), 0x8368214f77995ee5ull);

    // Only the first four bytes are set; the rest are zero-initialised.
    std::uint8_t magicOnly[headerBytes] { 'V', 'D', 'R', 'P' };
    EXPECT_EQ (sourceRevisionOfHeader (magicOnly), 0xcb34c638d5c71cadull);
}

TEST (ProjectHeader, WrittenFieldsReadBackWithTheHeaderChecksumOverZeroedCrcField)
{
    // Version, flags and header length are not set here, yet they read back as 1, 1 and 64.
    ProjectHeader h;
    h.minorVersion = 0;
    h.fileSize = 0x0102030405060708ull;
    h.catalogSize = 17;
    // A 40-bit size shows that the size fields are stored wider than 32 bits.
    h.comboSize = 0xffffffffffull;
    h.irPayloadSize = 24;
    h.catalogCrc32 = 0xdeadbeef;
    h.comboCrc32 = 0x01020304;
    h.irPayloadCrc32 = 0x80000000;

    std::uint8_t bytes[headerBytes];
    writeHeaderBytes (h, bytes);

    EXPECT_EQ (std::memcmp (bytes, "VDRP", 4), 0);
    EXPECT_TRUE (hasProjectMagic (bytes));
    // fileSize occupies bytes 16 to 23 with its lowest byte first.
    EXPECT_EQ (bytes[16], 0x08); // little-endian
    EXPECT_EQ (bytes[23], 0x01);

    const auto read = readHeaderFields (bytes);
    EXPECT_EQ (read.version, 1);
    EXPECT_EQ (read.minorVersion, 0);
    EXPECT_EQ (read.flags, 1u);
    EXPECT_EQ (read.headerLength, 64u);
    EXPECT_EQ (read.fileSize, h.fileSize);
    EXPECT_EQ (read.catalogSize, h.catalogSize);
    EXPECT_EQ (read.comboSize, h.comboSize);
    EXPECT_EQ (read.irPayloadSize, h.irPayloadSize);
    EXPECT_EQ (read.catalogCrc32, h.catalogCrc32);
    EXPECT_EQ (read.comboCrc32, h.comboCrc32);
    EXPECT_EQ (read.irPayloadCrc32, h.irPayloadCrc32);

    std::uint8_t zeroedCrc[headerBytes];
    std::memcpy (zeroedCrc, bytes, headerBytes);
    // The header checksum lives in bytes 60 to 63 and is computed with those bytes zeroed.
    // computeHeaderCrc32 gets the same value from the sealed bytes, so it zeroes the field itself.
    std::memset (zeroedCrc + 60, 0, 4);
    EXPECT_EQ (read.headerCrc32, crc32 (zeroedCrc, headerBytes));
    EXPECT_EQ (computeHeaderCrc32 (bytes), read.headerCrc32);
}
} // namespace vdr::project
