/*
 * Opens a project image held in memory. It bounds the size, checks magic, version, flags and
 * header CRC, and checks that the three sections follow the header back to back and fill the file.
 * It then verifies the catalog CRC, pre-checks and parses the catalog JSON, and hands it to
 * readCatalogObject. The parsed result and section pointers are written out only after every step
 * succeeds. readCatalog runs the same path, drops the view and turns exceptions into messages.
 */
#include "data/project/ProjectReader.h"

#include "data/project/CatalogPrecheck.h"
#include "data/project/CatalogReader.h"
#include "data/project/ProjectError.h"
#include "data/project/ProjectHeader.h"


namespace vdr::project
{
namespace
{
bool isLayoutValid (const ProjectHeader& h, std::uint64_t size, const ProjectDecodeLimits& limits)
{
    std::uint64_t end = 0;
    // The header's file size must equal the real size, and header + catalog + Combo + IR payload
    // must add up to it without wrapping. For example, 64 + 1000 + 5000 + 0 passes only for a
    // 6064-byte file. The catalog and Combo must be non-empty; the IR payload may be empty.
    return h.fileSize == size
        && ! __builtin_add_overflow (h.catalogSize, headerBytes, &end)
        && ! __builtin_add_overflow (end, h.comboSize, &end)
        && ! __builtin_add_overflow (end, h.irPayloadSize, &end)
        && end == size
        && h.catalogSize >= 1 && h.catalogSize <= limits.maxCatalogBytes
        && h.comboSize >= 1 && h.comboSize <= limits.maxComboBytes
        && h.irPayloadSize <= limits.maxIrPayloadBytes;
}

} // namespace

juce::Result readContainer (const void* data, std::uint64_t size, ParsedProject& out, ProjectSectionView& view,
                            const ProjectDecodeLimits& limits)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    // Rejects null and anything shorter than the header before any header byte is read.
    if (bytes == nullptr || size < headerBytes || size > limits.maxFileBytes)
        return makeError ("file size is outside the configured limit");

    if (! hasProjectMagic (bytes))
        return makeError ("magic is not VDRP");

    const auto header = readHeaderFields (bytes);
    // With container version 1, only minor versions 0 and 1 pass.
    if (header.version != containerVersion || header.minorVersion > header.version)
        return makeError ("container version is unsupported");

    if (header.flags != containerFlags || header.headerLength != headerBytes)
        return makeError ("container flags or header length are unsupported");

    // The header CRC is checked before any size in the header is trusted for the layout.
    if (computeHeaderCrc32 (bytes) != header.headerCrc32)
        return makeError ("header CRC32 mismatch");

    if (! isLayoutValid (header, size, limits))
        return makeError ("section layout is invalid or exceeds a configured limit");

    const auto* catalog = bytes + headerBytes;
    // The catalog is checksummed before the precheck and the JSON parser see it.
    if (crc32 (catalog, header.catalogSize) != header.catalogCrc32)
        return makeError ("catalog CRC32 mismatch");

    const auto precheck = precheckCatalogJson (catalog, header.catalogSize);
    if (precheck.failed())
        return precheck;

    // The pre-check guarantees well-formed UTF-8, so the conversion stays inside the catalog.
    const auto root = juce::JSON::parse (
        juce::String::fromUTF8 (reinterpret_cast<const char*> (catalog), static_cast<int> (header.catalogSize)));
    const auto* rootObject = root.getDynamicObject();
    if (rootObject == nullptr)
        return makeError ("catalog root is not an object");

    // readCatalogObject gets the minor version, the file bytes and every section size, so catalog
    // records can be checked against the sections.
    const CatalogContext context { header.minorVersion, bytes, size, header.catalogSize, header.comboSize,
                                   header.irPayloadSize };
    ParsedProject parsed;
    const auto read = readCatalogObject (*rootObject, context, limits, parsed);
    if (read.failed())
        return read;

    // The outputs are written only here, after the catalog was read into a local.
    out = std::move (parsed);
    view.file = bytes;
    view.catalog = catalog;
    // Sections are contiguous, so each pointer is the previous one plus its size.
    view.combo = catalog + header.catalogSize;
    view.irPayload = view.combo + header.comboSize;
    view.fileBytes = size;
    view.catalogBytes = header.catalogSize;
    view.comboBytes = header.comboSize;
    view.irPayloadBytes = header.irPayloadSize;
    return juce::Result::ok();
}

juce::Result readCatalog (const void* data, std::uint64_t size, ParsedProject& out, const ProjectDecodeLimits& limits)
{
    return failuresAsResults ([&]
    {
        // The view is filled but dropped; only the catalog reaches the caller.
        ParsedProject parsed;
        ProjectSectionView view;
        const auto result = readContainer (data, size, parsed, view, limits);
        // `out` is replaced only on success.
        if (result.wasOk())
            out = std::move (parsed);
        return result;
    },
    "out of memory while reading the project catalog", "unexpected exception while reading the project catalog");
}
} // namespace vdr::project
