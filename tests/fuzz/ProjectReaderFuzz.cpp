// libFuzzer target for the project reader and decoder. Each input is tried twice: as it is, and
// with its checksums made to match its declared sections, so that the fuzzer reaches the catalog
// parser, the response decoder and the Combo reader instead of stopping at a checksum.

#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectHeader.h"
#include "data/project/ProjectReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void readAndDecode (const std::uint8_t* data, std::size_t size)
{
    vdr::ParsedProject parsed;
    vdr::project::readCatalog (data, size, parsed, {});

    vdr::DecodedProject decoded;
    vdr::project::decodeProjectNoThrow (data, size, decoded, {});
}

/** The input with every checksum recomputed over the sections that its header declares; empty
    when the declared sections do not lie inside the input. */
std::vector<std::uint8_t> resealed (const std::uint8_t* data, std::size_t size)
{
    using namespace vdr::project;
    if (size < headerBytes)
        return {};

    auto header = readHeaderFields (data);
    const auto catalogEnd = headerBytes + header.catalogSize;
    const auto comboEnd = catalogEnd + header.comboSize;
    const auto end = comboEnd + header.irPayloadSize;
    if (header.catalogSize > size || header.comboSize > size || header.irPayloadSize > size || end != size)
        return {};

    header.fileSize = size;
    header.catalogCrc32 = crc32 (data + headerBytes, header.catalogSize);
    header.comboCrc32 = crc32 (data + catalogEnd, header.comboSize);
    header.irPayloadCrc32 = crc32 (data + comboEnd, header.irPayloadSize);

    std::vector<std::uint8_t> copy (data, data + size);
    std::uint8_t sealed[headerBytes];
    writeHeaderBytes (header, sealed);
    std::memcpy (copy.data(), sealed, headerBytes);
    return copy;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    readAndDecode (data, size);

    const auto copy = resealed (data, size);
    if (! copy.empty())
        readAndDecode (copy.data(), copy.size());

    return 0;
}
