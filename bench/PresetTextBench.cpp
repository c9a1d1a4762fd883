#include <benchmark/benchmark.h>

#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"
#include "data/presets/PresetText.h"

namespace
{
juce::String builtInPresetText()
{
    return juce::JSON::toString (vdr::presets::writePreset (vdr::presets::makeBuiltInPresets().front()), false, 15);
}

/** Reading a stored preset the guarded way: structure scan, parse, lenient read, validation. */
void BM_ReadPresetTextWithStructureScan (benchmark::State& state)
{
    const auto text = builtInPresetText();

    for (auto _ : state)
    {
        vdr::ProgramRecord record;
        benchmark::DoNotOptimize (vdr::presets::readPresetText (text, record).wasOk());
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (text.getNumBytesAsUTF8()));
}

/** The same without the scan, as the reference for what the scan adds. */
void BM_ReadPresetTextParseOnly (benchmark::State& state)
{
    const auto text = builtInPresetText();

    for (auto _ : state)
    {
        vdr::ProgramRecord record;
        benchmark::DoNotOptimize (vdr::presets::readPreset (juce::JSON::parse (text), record).wasOk());
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (text.getNumBytesAsUTF8()));
}

/** A hostile 8 MiB text of nested brackets (the largest saved state) is refused by the scan. */
void BM_RefuseDeeplyNestedText (benchmark::State& state)
{
    const auto depth = 4 * 1024 * 1024;
    const auto text = juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);

    for (auto _ : state)
    {
        vdr::ProgramRecord record;
        benchmark::DoNotOptimize (vdr::presets::readPresetText (text, record).failed());
    }
}
} // namespace

BENCHMARK (BM_ReadPresetTextWithStructureScan);
BENCHMARK (BM_ReadPresetTextParseOnly);
BENCHMARK (BM_RefuseDeeplyNestedText)->Unit (benchmark::kMillisecond);
