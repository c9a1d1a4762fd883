/*
 * Tests the container reader and decoder against the shared fixture project file. The tests cover
 * the order of the header checks, the size limits, the prechecks on the catalog text, and which
 * stage catches changed payload bytes. The helpers patch little-endian header fields and rewrite
 * the header CRC at offset 60, so that a changed field gets past the checksum to the check behind
 * it. withCatalogText rebuilds a file around new catalog text while reusing the fixture's Combo
 * and response bytes. readCatalog looks only at the header and catalog, so payload damage passes
 * it; decodeProject catches that damage and applies the working-set limit before reading any
 * payload byte.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectHeader.h"
#include "data/project/ProjectReader.h"

#include <cstring>
#include <functional>

namespace vdr::test
{

namespace
{
// Returns the error text from reading only the header and catalog. The empty-string expectations
// below show that a successful read gives an empty string.
juce::String readMessage (const juce::MemoryBlock& file, const ProjectDecodeLimits& limits = {})
{
    ParsedProject parsed;
    return messageOf (project::readCatalog (file.getData(), file.getSize(), parsed, limits));
}

juce::String decodeMessage (const juce::MemoryBlock& file, const ProjectDecodeLimits& limits = {})
{
    DecodedProject decoded;
    return messageOf (project::decodeProject (file.getData(), file.getSize(), decoded, limits));
}

// Little-endian store: the low byte goes at offset and the high byte after it.
void setU16 (juce::MemoryBlock& file, std::size_t offset, std::uint16_t value)
{
    file[offset] = static_cast<char> (value & 0xff);
    file[offset + 1] = static_cast<char> (value >> 8);
}

// Little-endian 32-bit store: byte i holds bits 8*i to 8*i+7. For example, 65 is written as the
// bytes 41 00 00 00 in hex.
void setU32 (juce::MemoryBlock& file, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        file[offset + i] = static_cast<char> ((value >> (8 * i)) & 0xff);
}

/** Puts back a valid header checksum, so that a changed field reaches the checks behind it. */
void resealHeader (juce::MemoryBlock& file)
{
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    // The checksum goes in bytes 60..63, so this call must come after every header edit it is
    // meant to cover.
    setU32 (file, 60, project::computeHeaderCrc32 (bytes));
}

// The Combo section runs from o.combo to o.irPayload and the response payload from o.irPayload to
// o.end. Both are copied unchanged, so only the catalog differs from the fixture.
juce::MemoryBlock withCatalogText (const char* text)
{
    const auto o = sectionOffsetsOf (fixtureProjectFile());
    const auto* bytes = static_cast<const char*> (fixtureProjectFile().getData());
    return assembleProject (text, juce::MemoryBlock (bytes + o.combo, o.irPayload - o.combo),
                            juce::MemoryBlock (bytes + o.irPayload, o.end - o.irPayload));
}
} // namespace

TEST (ProjectReader, HeaderChecksRunInOrderAndTheFirstFailureWins)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> change;
        const char* expected;
    };
    // Each case breaks one thing and reseals the header where needed so that earlier checks pass.
    // The expected messages follow the reader's order: size, magic, version, flags and header
    // length, header CRC, section layout, then catalog CRC. The magic case is not resealed because
    // magic is checked before the CRC. Byte 70 lies past the 64-byte header, inside the catalog.
    const Case cases[] = {
        { "63 bytes", [] (auto& f) { f.setSize (63); }, "file size is outside the configured limit" },
        { "magic", [] (auto& f) { f[3] = 'Q'; }, "magic is not VDRP" },
        { "version 2", [] (auto& f) { setU16 (f, 4, 2); resealHeader (f); }, "container version is unsupported" },
        { "minor 2", [] (auto& f) { setU16 (f, 6, 2); resealHeader (f); }, "container version is unsupported" },
        { "flags 0", [] (auto& f) { setU32 (f, 8, 0); resealHeader (f); }, "container flags or header length are unsupported" },
        { "header length 65", [] (auto& f) { setU32 (f, 12, 65); resealHeader (f); }, "container flags or header length are unsupported" },
        { "stale header checksum", [] (auto& f) { f[61] ^= 1; }, "header CRC32 mismatch" },
        { "byte after the end", [] (auto& f) { f.append ("x", 1); }, "section layout is invalid or exceeds a configured limit" },
        { "file size field", [] (auto& f) { f[16] ^= 1; resealHeader (f); }, "section layout is invalid or exceeds a configured limit" },
        { "Combo size 0", [] (auto& f) { std::memset (f.begin() + 32, 0, 8); resealHeader (f); }, "section layout is invalid or exceeds a configured limit" },
        { "catalog byte", [] (auto& f) { f[70] ^= 0x20; }, "catalog CRC32 mismatch" },
    };

    for (const auto& c : cases)
    {
        auto file = fixtureProjectFile();
        c.change (file);
        EXPECT_EQ (readMessage (file), c.expected) << c.name;
    }

    // The checksum test comes before the layout test: any of bytes 16..63 changed alone.
    for (std::size_t offset = 16; offset < 64; ++offset)
    {
        auto file = fixtureProjectFile();
        file[offset] ^= 0x01;
        EXPECT_EQ (readMessage (file), "header CRC32 mismatch") << offset;
    }
}

TEST (ProjectReader, LimitsBoundFileAndSectionSizes)
{
    const auto& file = fixtureProjectFile();
    const auto o = sectionOffsetsOf (file);

    ProjectDecodeLimits limits;
    // Each limit is set one byte below what the fixture needs, so these checks show that a size
    // just over a limit is rejected.
    limits.maxFileBytes = file.getSize() - 1;
    EXPECT_EQ (readMessage (file, limits), "file size is outside the configured limit");

    // Reset between cases so that only one limit is tightened at a time.
    limits = {};
    limits.maxCatalogBytes = o.combo - o.catalog - 1;
    EXPECT_EQ (readMessage (file, limits), "section layout is invalid or exceeds a configured limit");

    limits = {};
    limits.maxIrPayloadBytes = o.end - o.irPayload - 1;
    EXPECT_EQ (readMessage (file, limits), "section layout is invalid or exceeds a configured limit");

    // A header alone: the catalog must hold at least one byte.
    project::ProjectHeader header;
    header.fileSize = 64;
    std::uint8_t bytes[64];
    // writeHeaderBytes produces a header that passes its own checks, so the read gets as far as
    // the layout check with zero catalog bytes.
    project::writeHeaderBytes (header, bytes);
    EXPECT_EQ (readMessage (juce::MemoryBlock (bytes, 64)), "section layout is invalid or exceeds a configured limit");
}

TEST (ProjectReader, CatalogTextIsPrecheckedBeforeItIsParsed)
{
    struct Case
    {
        const char* catalog;
        const char* expected;
    };
    // The texts fail at different stages: nesting, trailing content after the root, a root that is
    // not an object, a syntax error the parser reports as a non-object root, and finally a
    // well-formed empty object that fails the first member check.
    const Case cases[] = {
        { "{}{}", "catalog nesting is invalid or exceeds 64 levels" },
        { "{}\"x\"", "catalog has content after its root object" },
        { "[]", "catalog root must be an object" },
        { "{\"a\":}", "catalog root is not an object" },
        { "{}", "schemaVersion must be an integer" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readMessage (withCatalogText (c.catalog)), c.expected) << c.catalog;
}

TEST (ProjectReader, ChangedComboOrResponseBytesPassTheReaderAndFailTheDecoder)
{
    const auto o = sectionOffsetsOf (fixtureProjectFile());
    // The first and last byte of the Combo and of the payload. readCatalog ignores them and
    // returns an empty message; decodeProject's combined Combo-and-payload CRC rejects them.
    for (const auto offset : { o.combo, o.irPayload - 1, o.irPayload, o.end - 1 })
    {
        auto file = fixtureProjectFile();
        file[offset] ^= 0x40;
        EXPECT_EQ (readMessage (file), "") << offset;
        EXPECT_EQ (decodeMessage (file), "Combo or IR payload CRC32 mismatch") << offset;
    }
}

TEST (ProjectReader, ResponsesSwappedInThePayloadFailTheirOwnChecksum)
{
    // Swap two floats between the two responses and reseal the payload checksum: only the
    // per-response checksums can see it.
    auto file = fixtureProjectFile();
    // The first response takes 20 bytes (5 floats), so offset 20 is the first float of the second
    // response. Swapping the two floats and resealing keeps the file-level checksums valid.
    const auto o = sectionOffsetsOf (file);
    char first[4], second[4];
    std::memcpy (first, file.begin() + o.irPayload, 4);
    std::memcpy (second, file.begin() + o.irPayload + 20, 4);
    std::memcpy (file.begin() + o.irPayload, second, 4);
    std::memcpy (file.begin() + o.irPayload + 20, first, 4);
    resealProject (file);
    EXPECT_EQ (decodeMessage (file), "per-IR CRC32 mismatch");
}

TEST (ProjectReader, WorkingSetIsJudgedBeforeAnyPayloadByte)
{
    auto file = fixtureProjectFile();
    const auto o = sectionOffsetsOf (file);
    file[o.combo] ^= 0x40; // would fail the checksum, which must not be reached

    ProjectDecodeLimits limits;
    // The working set counted here is the file size plus the decoded-Combo limit plus the response
    // payload bytes. One byte under that sum fails before the damaged Combo byte is read; adding
    // that byte back below lets decoding reach the CRC check.
    limits.maxWorkingSetBytes = file.getSize() + limits.maxDecodedComboBytes + (o.end - o.irPayload) - 1;
    EXPECT_EQ (decodeMessage (file, limits), "project exceeds the configured decode working-set limit");

    limits.maxWorkingSetBytes += 1;
    EXPECT_EQ (decodeMessage (file, limits), "Combo or IR payload CRC32 mismatch");
}

TEST (ProjectReader, FailedReadsLeaveBothOutputsUntouched)
{
    auto file = fixtureProjectFile();
    // This byte lies in the catalog, so the header passes and the read fails on the catalog CRC.
    file[70] ^= 0x20;

    ParsedProject parsed;
    parsed.currentPresetId = "kept";
    // The view starts with a marked fileBytes and a null file pointer, so the test can see that a
    // failed read leaves both as they were.
    ProjectSectionView view;
    view.fileBytes = 7;
    EXPECT_TRUE (project::readContainer (file.getData(), file.getSize(), parsed, view, {}).failed());
    EXPECT_EQ (parsed.currentPresetId, "kept");
    EXPECT_EQ (view.fileBytes, 7u);
    EXPECT_EQ (view.file, nullptr);

    const auto& good = fixtureProjectFile();
    // On success the view points into the caller's buffer: file is the buffer's own address and
    // the section pointers are offsets into it. The view is therefore usable only while that
    // buffer lives.
    ASSERT_TRUE (project::readContainer (good.getData(), good.getSize(), parsed, view, {}).wasOk());
    const auto o = sectionOffsetsOf (good);
    EXPECT_EQ (view.file, static_cast<const std::uint8_t*> (good.getData()));
    EXPECT_EQ (view.combo, view.file + o.combo);
    EXPECT_EQ (view.irPayload, view.file + o.irPayload);
    EXPECT_EQ (view.comboBytes, o.irPayload - o.combo);
    EXPECT_EQ (parsed.currentPresetId, "preset.alpha");
}
} // namespace vdr::test
