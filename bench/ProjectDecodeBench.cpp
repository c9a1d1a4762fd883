// Decoding a project of about 20 MB: the whole decode (checksums, responses, Combo decipher and
// decode, validation) against the catalog-only read that the library uses for indexing, and the
// table CRC-32 that the project code uses against a bitwise reference.

#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectHeader.h"
#include "data/project/ProjectReader.h"
#include "data/project/ProjectWriter.h"
#include "support/SyntheticProject.h"

#include <benchmark/benchmark.h>


#include <cstdio>
#include <fstream>
#include <string>

namespace
{
using namespace vdr;

constexpr int sampleCount = 12;
constexpr int framesPerSample = 400000; // 12 stereo 16-bit samples: about 19.2 MB of stored PCM
constexpr int responseFrames = 16785;

const juce::MemoryBlock& projectFile()
{
    static const auto file = []
    {
        juce::MemoryBlock block;
        const auto result = project::writeContainer (bench::makeSyntheticProject (sampleCount, framesPerSample, responseFrames), block, {});
        if (result.failed())
            std::fprintf (stderr, "writing the benchmark project failed: %s\n", result.getErrorMessage().toRawUTF8());
        return block;
    }();
    return file;
}

/** Resident-set figures of this process from /proc, in kB. */
long readStatusKb (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (std::string (field).size()));
    return -1;
}

/** Peak resident memory added by one decode, measured once outside the timed loop: the kernel's
    high-water mark is reset to the current resident size before the decode. */
double peakDecodeMegabytes (const juce::MemoryBlock& file)
{
    {
        std::ofstream clear ("/proc/self/clear_refs");
        clear << "5";
    }
    const auto before = readStatusKb ("VmRSS:");
    {
        DecodedProject decoded;
        project::decodeProject (file.getData(), file.getSize(), decoded, {});
    }
    const auto peak = readStatusKb ("VmHWM:");
    return (double) (peak - before) / 1024.0;
}

void BM_DecodeProject (benchmark::State& state)
{
    const auto& file = projectFile();
    const auto peak = peakDecodeMegabytes (file);
    for (auto _ : state)
    {
        DecodedProject decoded;
        const auto result = project::decodeProject (file.getData(), file.getSize(), decoded, {});
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
        benchmark::DoNotOptimize (decoded.combo.bank.get());
    }
    state.SetBytesProcessed (state.iterations() * (std::int64_t) file.getSize());
    state.counters["file_MB"] = (double) file.getSize() / 1.0e6;
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK (BM_DecodeProject)->Unit (benchmark::kMillisecond);

void BM_ReadCatalogOnly (benchmark::State& state)
{
    const auto& file = projectFile();
    for (auto _ : state)
    {
        ParsedProject parsed;
        project::readCatalog (file.getData(), file.getSize(), parsed, {});
        benchmark::DoNotOptimize (parsed.presets.data());
    }
}
BENCHMARK (BM_ReadCatalogOnly)->Unit (benchmark::kMillisecond);

std::uint32_t bitwiseCrc32 (const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return crc ^ 0xffffffffu;
}

void BM_Crc32Table (benchmark::State& state)
{
    const auto& file = projectFile();
    for (auto _ : state)
        benchmark::DoNotOptimize (project::crc32 (file.getData(), file.getSize()));
    state.SetBytesProcessed (state.iterations() * (std::int64_t) file.getSize());
}
BENCHMARK (BM_Crc32Table)->Unit (benchmark::kMillisecond);

void BM_Crc32BitwiseReference (benchmark::State& state)
{
    const auto& file = projectFile();
    for (auto _ : state)
        benchmark::DoNotOptimize (bitwiseCrc32 (static_cast<const std::uint8_t*> (file.getData()), file.getSize()));
    state.SetBytesProcessed (state.iterations() * (std::int64_t) file.getSize());
}
BENCHMARK (BM_Crc32BitwiseReference)->Unit (benchmark::kMillisecond);
} // namespace
