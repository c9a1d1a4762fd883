// libFuzzer target for the bank-container reader. Build with clang (the optional block in
// tests/fuzz/CMakeLists.txt), write the seeds with vdr_fuzz_seeds and run, for example:
//     ./vdr_fuzz_seeds seeds/ && ./vdr_fuzz_container_reader -max_len=65536 corpus/ seeds/container/
//
// The first byte chooses the mode (see ContainerFuzzInput.h). After an even first byte the rest
// of the input is read as a whole container, plain or enciphered, which exercises the header and
// checksum checks and the keystream; the seeds are containers the writer made. After an odd one
// the rest becomes the catalog of a container whose header sizes and checksums are made to
// match, so that the structural scan, the JSON parse, the member checks and the payload decoder
// see fuzzed text rather than stopping at a checksum.

#include "data/Crc32.h"
#include "data/wmc/ContainerReader.h"
#include "fuzz/ContainerFuzzInput.h"

#include <cstring>
#include <vector>

namespace
{
constexpr vdr::wmc::ReadLimits fuzzLimits { 1ull << 24, 1ull << 24 };

void putLe (std::vector<std::uint8_t>& bytes, std::size_t offset, int size, std::uint64_t value)
{
    for (int i = 0; i < size; ++i, value >>= 8)
        bytes[offset + (std::size_t) i] = (std::uint8_t) value;
}

std::vector<std::uint8_t> wrapAsCatalog (const std::uint8_t* catalog, std::size_t size)
{
    // A small fixed payload after the catalog; the fuzzed catalog decides how it is read.
    static const std::uint8_t payload[] = { 1, 0, 255, 255, 0, 128, 7, 9 };
    std::vector<std::uint8_t> bytes (64 + size + sizeof (payload), 0);
    std::memcpy (bytes.data() + 64, catalog, size);
    std::memcpy (bytes.data() + 64 + size, payload, sizeof (payload));

    const auto payloadCrc = vdr::Crc32::of (payload, sizeof (payload));
    std::memcpy (bytes.data(), "WMC", 4);
    putLe (bytes, 4, 2, 1);
    putLe (bytes, 8, 2, 64);
    putLe (bytes, 24, 8, bytes.size());
    putLe (bytes, 32, 8, size);
    putLe (bytes, 40, 8, sizeof (payload));
    putLe (bytes, 52, 4, vdr::Crc32::of (catalog, size));
    putLe (bytes, 56, 4, payloadCrc);
    putLe (bytes, 60, 4, payloadCrc);
    putLe (bytes, 48, 4, vdr::Crc32::of (bytes.data(), 64));
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    vdr::ComboDocument doc;

    if (size == 0)
        return 0;

    if (vdr::fuzz::isCatalogInput (data[0]))
    {
        const auto wrapped = wrapAsCatalog (data + 1, size - 1);
        vdr::wmc::readView (wrapped.data(), wrapped.size(), doc, fuzzLimits, vdr::fuzz::containerSeed);
    }
    else
    {
        // An exact-size heap copy, so that a read past the view is caught by the sanitizer.
        std::vector<std::uint8_t> copy (data + 1, data + size);
        vdr::wmc::readView (copy.empty() ? nullptr : copy.data(), copy.size(), doc, fuzzLimits, vdr::fuzz::containerSeed);
    }

    return 0;
}
