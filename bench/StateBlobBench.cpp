#include <benchmark/benchmark.h>

#include "parameters/ParameterLayout.h"
#include "core/StateBlobScan.h"
#include "core/StateTreeWriter.h"
#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"

namespace
{
/** A saved state of the first built-in program with a parameter copy of the real ids; its preset
    text holds the mapping, so none is saved beside it. */
juce::MemoryBlock realStateBlob()
{
    const auto preset = vdr::presets::makeBuiltInPresets().front();

    vdr::StateTreeValues values;
    values.currentProgramId = preset.id;
    values.activePresetId = preset.id;
    values.requestedBankId = preset.sampleMapping.encryptedBankId;
    values.activePresetJson = juce::JSON::toString (vdr::presets::writePreset (preset), false, 15);
    values.selectedSpeakerIrId = "identity";
    values.selectedFarSpeakerIrId = "identity";

    juce::ValueTree parameters ("PARAMETERS");
    for (const auto* id : vdr::parameterIds)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", 0.5, nullptr);
        parameters.appendChild (child, nullptr);
    }

    juce::MemoryBlock blob;
    vdr::writeStateBlob (vdr::buildStateTree (values, parameters), blob);
    return blob;
}

/** 250 KB of trees each nested in the one before: what the scan refuses at the ninth level. */
juce::MemoryBlock nestedBlob()
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < 64000; ++i)
    {
        out.writeString ("N");
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
    }
    return out.getMemoryBlock();
}

/** The guarded read of a real state: the scan, then the framework's tree reader. */
void BM_ReadStateTreeBounded (benchmark::State& state)
{
    const auto blob = realStateBlob();

    for (auto _ : state)
    {
        juce::ValueTree tree;
        benchmark::DoNotOptimize (vdr::readStateTreeBounded (blob.getData(), blob.getSize(), tree).wasOk());
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (blob.getSize()));
}

/** The framework's reader alone, the reference for what the scan adds. */
void BM_ReadStateTreeUnchecked (benchmark::State& state)
{
    const auto blob = realStateBlob();

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::ValueTree::readFromData (blob.getData(), blob.getSize()).isValid());

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (blob.getSize()));
}

void BM_ScanStateBlob (benchmark::State& state)
{
    const auto blob = realStateBlob();

    for (auto _ : state)
        benchmark::DoNotOptimize (vdr::scanStateBlob (blob.getData(), blob.getSize()).wasOk());

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (blob.getSize()));
}

void BM_ScanRefusesDeeplyNestedBlob (benchmark::State& state)
{
    const auto blob = nestedBlob();

    for (auto _ : state)
        benchmark::DoNotOptimize (vdr::scanStateBlob (blob.getData(), blob.getSize()).failed());
}
} // namespace

BENCHMARK (BM_ReadStateTreeBounded);
BENCHMARK (BM_ReadStateTreeUnchecked);
BENCHMARK (BM_ScanStateBlob);
BENCHMARK (BM_ScanRefusesDeeplyNestedBlob);
