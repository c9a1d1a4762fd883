#pragma once

#include "data/presets/ProgramRecord.h"
#include "data/project/ProjectModelMetadata.h"
#include "data/project/SampleGroups.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vdr
{
/** One speaker impulse response as the catalog describes it; its PCM lies in the IR payload at
    payloadOffset (32-bit little-endian floats, interleaved by frame). */
struct IrCatalogRecord
{
    juce::String id;
    juce::String displayName;
    double sourceSampleRate = 0.0;
    std::int32_t channels = 0;
    std::int32_t frames = 0;
    std::uint64_t payloadOffset = 0;
    std::uint64_t payloadBytes = 0;
    std::uint32_t crc32 = 0;
    juce::String sourceUri;
    juce::String licenseSpdx;
    juce::String copyrightNotice;
};

/** A project as read from its header and catalog, before anything of the Combo or the
    responses is decoded. Strings are kept as read, untrimmed. */
struct ParsedProject
{
    std::int32_t schemaVersion = 1;
    ProjectModelMetadata model;
    std::vector<IrCatalogRecord> impulseResponses;
    std::vector<ProgramRecord> presets;
    std::vector<SampleGroup> sampleGroups;
    juce::String currentPresetId;
    std::uint64_t fileBytes = 0;
    std::uint64_t catalogBytes = 0;
    std::uint64_t comboBytes = 0;
    std::uint64_t irPayloadBytes = 0;
    std::uint64_t sourceRevision = 0;
};
} // namespace vdr
