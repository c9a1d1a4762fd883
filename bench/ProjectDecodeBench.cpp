// Decoding a project of about 20 MB: the whole decode (checksums, responses, Combo decipher and
// decode, validation) against the catalog-only read that the library uses for indexing, and the
// table CRC-32 that the project code uses against a bitwise reference.

#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectHeader.h"
#include "data/project/ProjectReader.h"
#include "data/project/ProjectWriter.h"

#include <benchmark/benchmark.h>


#include <cstdio>
#include <fstream>
#include <string>

namespace
{
using namespace vdr;

constexpr int sampleCount = 12;
constexpr int framesPerSample = 400000; // 12 stereo 16-bit samples: about 19.2 MB of stored PCM
constexpr int responseCount = 4;
constexpr int responseFrames = 16785;

DecodedSample makeSample (int index)
{
    DecodedSample s;
    s.id = "sample." + juce::String (index);
    s.sourceSampleRate = 44100.0;
    s.rootMidiNote = 24 + index * 8;
    s.numChannels = 2;
    s.storageBitDepth = 16;
    juce::Random random (index + 1);
    for (auto& channel : s.channels)
    {
        channel.resize (framesPerSample);
        for (auto& v : channel)
            v = static_cast<float> (random.nextInt (65535) - 32767) / 32768.0f;
    }
    return s;
}

DecodedProject makeProject()
{
    DecodedProject p;
    p.model.projectId = "project.bench";
    p.model.displayName = "Benchmark Library";

    p.combo.bank = SampleBank::create();
    auto& bank = *p.combo.bank;
    bank.bankId = "user.bench";
    bank.displayName = "Benchmark Bank";
    SampleMapping mapping;
    mapping.encryptedBankId = bank.bankId;
    for (int i = 0; i < sampleCount; ++i)
    {
        bank.samples.push_back (makeSample (i));
        SampleRegion region;
        region.keyLow = i * 10;
        region.keyHigh = i == sampleCount - 1 ? 127 : i * 10 + 9;
        region.sampleIndex = i;
        bank.regions.push_back (region);

        SampleMappingRegion m;
        m.encryptedObjectId = bank.samples.back().id;
        m.keyLow = region.keyLow;
        m.keyHigh = region.keyHigh;
        m.rootMidiNote = bank.samples.back().rootMidiNote;
        mapping.regions.push_back (m);
    }
    juce::String error;
    SampleBank::prepareLookup (bank, error);

    for (int i = 0; i < responseCount; ++i)
    {
        ProjectImpulseResponse r;
        r.id = "ir." + juce::String (i);
        r.displayName = juce::String (i);
        r.sampleRate = 48000.0;
        r.samples.setSize (2, responseFrames);
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < responseFrames; ++f)
                r.samples.setSample (c, f, std::exp (-f / 2000.0f) * (f % 2 == 0 ? 1.0f : -1.0f));
        p.impulseResponses.push_back (std::move (r));
    }

    for (int i = 0; i < 11; ++i)
    {
        ProgramRecord preset;
        preset.id = "preset." + juce::String (i);
        preset.displayName = "Preset " + juce::String (i);
        preset.sampleMapping = mapping;
        preset.speakerIrId = "ir." + juce::String (i % responseCount);
        preset.audio.irIndex = i % responseCount + 1;
        preset.audio.masterGainDb = -6.0f + (float) i * 0.25f;
        p.presets.push_back (preset);
    }
    p.currentPresetId = p.presets.front().id;
    p.combo.tone = p.presets.front().audio;
    return p;
}

const juce::MemoryBlock& projectFile()
{
    static const auto file = []
    {
        juce::MemoryBlock block;
        const auto result = project::writeContainer (makeProject(), block, {});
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
