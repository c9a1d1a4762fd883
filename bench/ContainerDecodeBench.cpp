/*
 * Builds a plain and an enciphered container from the same generated bank once, on the first call
 * to container(), and keeps both in function-local statics. The benchmark then decodes one of them
 * with readView into a fresh document on every iteration, so only decoding is timed. The seed
 * given to writeContainer is the same one passed to readView. The argument picks the variant, and
 * the reported byte rate is iterations times container size over elapsed time.
 */
#include <benchmark/benchmark.h>

#include "data/wmc/ContainerReader.h"
#include "data/wmc/ContainerWriter.h"

#include <random>

// Decode throughput of a bank container of about 20 MB: ten stereo 16-bit samples of half a
// million frames. The enciphered variant is compared with the plain one on the same bank, so the
// keystream's share of the cost shows.

namespace
{
constexpr std::uint64_t benchSeed = 0x5eed5eed5eed5eedull;
// Both limits are 1 << 30, far above the container's roughly 20 MB.
constexpr vdr::wmc::ReadLimits benchLimits { 1ull << 30, 1ull << 30 };

const juce::MemoryBlock& container (bool encipher)
{
    static const auto build = [] (bool enciphered)
    {
        vdr::ComboDocument doc;
        doc.bank = vdr::SampleBank::create();
        doc.bank->bankId = "bench.bank";
        doc.bank->displayName = "Benchmark bank";

        // Seeded the same on each build, so both variants hold identical sample values and differ
        // only in encipherment.
        std::mt19937 rng (1);
        std::uniform_int_distribution<int> code (-32768, 32767);
        for (int s = 0; s < 10; ++s)
        {
            vdr::DecodedSample sample;
            sample.id = "sample-" + juce::String (s);
            sample.sourceSampleRate = 44100.0;
            sample.storageBitDepth = 16;
            sample.numChannels = 2;
            for (auto& channel : sample.channels)
            {
                channel.resize (500000);
                for (auto& v : channel)
                    v = (float) code (rng) / 32768.0f;
            }
            doc.bank->samples.push_back (std::move (sample));
        }

        vdr::SampleRegion region;
        doc.bank->regions.push_back (region);

        juce::MemoryBlock out;
        const auto result = vdr::wmc::writeContainer (doc, out, enciphered, benchSeed, 1);
        // A failure here propagates out of the static's initialisation, so the benchmark aborts
        // rather than timing an empty block.
        if (result.failed())
            throw std::runtime_error (result.getErrorMessage().toStdString());
        return out;
    };

    static const juce::MemoryBlock plain = build (false);
    // Both are built before either is returned, so neither build is ever inside a timed loop.
    static const juce::MemoryBlock enciphered = build (true);
    return encipher ? enciphered : plain;
}

void decode (benchmark::State& state)
{
    const auto& bytes = container (state.range (0) != 0);
    for (auto _ : state)
    {
        // A new document on each pass, so every decode fills an empty one.
        vdr::ComboDocument doc;
        const auto result = vdr::wmc::readView (bytes.getData(), bytes.getSize(), doc, benchLimits, benchSeed);
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
        benchmark::DoNotOptimize (doc.bank.get());
    }

    // Iterations times the container's size, which Google Benchmark turns into bytes per second.
    state.SetBytesProcessed ((std::int64_t) state.iterations() * (std::int64_t) bytes.getSize());
    state.SetLabel (state.range (0) != 0 ? "EWMC" : "WMC");
}
} // namespace

BENCHMARK (decode)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();
