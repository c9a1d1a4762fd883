/*
 * Drives wmc::parseHeader directly over writer output that each row damages in one way, and checks
 * both the error text and that the header struct is left as it was. Each row names a plain or
 * enciphered starting container and a change to its bytes, limits or seed. The rows are ordered by
 * the check each one is meant to trip, so the expected messages also fix which check runs first.
 * The second test parses a freshly written enciphered header and compares its fields with the raw
 * bytes and with CRCs computed here.
 */
#include "ContainerFixtures.h"

#include "data/wmc/Keystream.h"

#include <functional>

namespace vdr::test
{

namespace
{
// Everything parseHeader receives for one row. Limits and seed start at the roomy limits and the
// test seed, so a row changes only what it means to.
struct HeaderCase
{
    std::vector<std::uint8_t> bytes;
    wmc::ReadLimits limits = roomyLimits;
    std::uint64_t seed = testSeed;
};

// Picks which of the two writer outputs a row starts from.
enum class Variant { plain, enciphered };
} // namespace

TEST (ContainerHeader, ChecksRunInOrderAndNameTheFirstFault)
{
    const auto doc = makeSmallCombo();
    const auto plainBytes = toBytes (writeOrFail (doc, false));
    const auto cipherBytes = toBytes (writeOrFail (doc, true));

    using Change = std::function<void (HeaderCase&)>;
    // Builds a Change that writes value little-endian over size bytes at offset. With fixCrc false
    // the header CRC stops matching, which does not matter for checks that run before the CRC
    // check (magic, versions, header size, flags). Rows aimed at later checks pass true, so the
    // CRC check passes and the intended check is the one that fails.
    auto field = [] (std::size_t offset, int size, std::uint64_t value, bool fixCrc)
    {
        return [=] (HeaderCase& c)
        {
            writeLe (c.bytes, offset, size, value);
            if (fixCrc)
                refreshHeaderCrc (c.bytes);
        };
    };

    struct Row { const char* name; Variant variant; Change change; const char* message; };
    // Offsets used here: 0 magic, 4 and 6 versions, 8 header size, 10 flags, 12 seed identifier,
    // 16 nonce, 24 file size, 32 catalog size, 40 payload size, 48 header CRC. The overflow row
    // writes 2^64 - 11, so 64 + catalog + payload wraps past 2^64 rather than simply exceeding the
    // file size.
    const Row rows[] = {
        { "63 bytes", Variant::plain, [] (HeaderCase& c) { c.bytes.resize (63); }, "Container is shorter than the 64-byte WMC/EWMC header" },
        { "over the file limit", Variant::plain, [] (HeaderCase& c) { c.limits.maxFileBytes = c.bytes.size() - 1; }, "Container exceeds the configured maximum file size" },
        { "damaged magic is not reported as a checksum fault", Variant::plain, field (0, 1, 'X', false), "Container magic is neither WMC nor EWMC" },
        { "major version 2", Variant::plain, field (4, 2, 2, false), "Unsupported WMC/EWMC format version" },
        { "minor version 1", Variant::enciphered, field (6, 2, 1, false), "Unsupported WMC/EWMC format version" },
        { "header size 63", Variant::plain, field (8, 2, 63, false), "Invalid WMC/EWMC fixed-header size" },
        { "flags above 1", Variant::enciphered, field (10, 2, 3, false), "Container magic and payload flags disagree" },
        { "WMC with the cipher flag", Variant::plain, field (10, 1, 1, false), "Container magic and payload flags disagree" },
        { "EWMC without the cipher flag", Variant::enciphered, field (10, 1, 0, false), "Container magic and payload flags disagree" },
        { "header checksum", Variant::plain, field (24, 1, 0xee, false), "WMC/EWMC header CRC32 mismatch" },
        { "WMC with a nonce", Variant::plain, field (16, 8, 1, true), "WMC/EWMC seed identifier or nonce is invalid" },
        { "WMC with a seed identifier", Variant::plain, field (12, 4, 1, true), "WMC/EWMC seed identifier or nonce is invalid" },
        { "EWMC with nonce 0", Variant::enciphered, field (16, 8, 0, true), "WMC/EWMC seed identifier or nonce is invalid" },
        { "EWMC read with another seed", Variant::enciphered, [] (HeaderCase& c) { c.seed ^= 1; }, "WMC/EWMC seed identifier or nonce is invalid" },
        { "bytes after the declared end", Variant::plain, [] (HeaderCase& c) { c.bytes.push_back (0); }, "WMC/EWMC declared file or catalog size is invalid" },
        { "catalog size 0", Variant::plain, field (32, 8, 0, true), "WMC/EWMC declared file or catalog size is invalid" },
        { "catalog size 1,048,577", Variant::enciphered, field (32, 8, 1048577, true), "WMC/EWMC declared file or catalog size is invalid" },
        { "payload one byte short of the file", Variant::plain,
          [] (HeaderCase& c) { writeLe (c.bytes, 40, 8, readLe (c.bytes, 40, 8) - 1); refreshHeaderCrc (c.bytes); },
          "WMC/EWMC section sizes overflow or do not cover the file exactly" },
        { "payload size that overflows", Variant::enciphered, field (40, 8, ~0ull - 10, true),
          "WMC/EWMC section sizes overflow or do not cover the file exactly" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Copies the chosen container so every row starts from an undamaged one; limits and seed
        // take their defaults.
        HeaderCase c { row.variant == Variant::plain ? plainBytes : cipherBytes };
        row.change (c);

        wmc::ContainerHeader header;
        // Sentinel value: the last expectation proves parseHeader writes nothing into header
        // unless every check passes.
        header.nonce = 42;
        const auto result = wmc::parseHeader (c.bytes.data(), c.bytes.size(), c.limits, c.seed, header);
        EXPECT_EQ (result.getErrorMessage(), row.message);
        EXPECT_EQ (header.nonce, 42u) << "a failed check fills nothing";
    }
}

TEST (ContainerHeader, ParsesWhatTheWriterWrote)
{
    const auto doc = makeSmallCombo();
    const auto bytes = toBytes (writeOrFail (doc, true, 0x99));

    wmc::ContainerHeader header;
    ASSERT_TRUE (wmc::parseHeader (bytes.data(), bytes.size(), roomyLimits, testSeed, header).wasOk());
    EXPECT_TRUE (header.enciphered);
    EXPECT_EQ (header.seedIdentifier, wmc::seedIdentifier (testSeed));
    EXPECT_EQ (header.nonce, 0x99u);
    EXPECT_EQ (header.fileSize, bytes.size());
    EXPECT_EQ (64 + header.catalogSize + header.payloadSize, header.fileSize);
    EXPECT_EQ (header.catalogCrc32, wmc::crc32 (bytes.data() + 64, header.catalogSize));
    EXPECT_EQ (header.storedPayloadCrc32, wmc::crc32 (bytes.data() + 64 + header.catalogSize, header.payloadSize));
    // Enciphering changes the payload bytes, so the CRC over the stored bytes differs from the CRC
    // of the plain data.
    EXPECT_NE (header.storedPayloadCrc32, header.plainPayloadCrc32);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "EWMC");
    // Header size 64 little-endian at offset 8, then the cipher flag as byte 10 = 1 with byte 11
    // zero.
    EXPECT_EQ (readLe (bytes, 8, 2), 64u);
    EXPECT_EQ (bytes[10], 1);
    EXPECT_EQ (bytes[11], 0);
}
} // namespace vdr::test
