#pragma once

#include "parameters/ParameterSnapshot.h"
#include "data/CancelFlag.h"
#include "engine/bank/DecodedSample.h"
#include "engine/bank/SampleRegion.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vdr::wmc
{
inline constexpr int maxCatalogSamples = 4096;
inline constexpr int maxCatalogRegions = 4096;
inline constexpr int maxRateSegmentsPerSample = 4096;
inline constexpr int maxRateSegmentsPerBank = 262144;

/** One sample object of a catalog: what to decode and where its bytes lie in the payload. */
struct SampleRecord
{
    juce::String id;
    double sourceSampleRate = 0.0;
    std::int32_t storageBitDepth = 0;
    std::int32_t numChannels = 0;
    std::int32_t frameCount = 0;
    std::int32_t rootMidiNote = 0;
    SampleLoop loop;
    std::vector<RateSegment> rateSegments;
    std::uint64_t payloadOffset = 0;
    std::uint64_t payloadBytes = 0;
    std::uint32_t plainCrc32 = 0;
};

/** Everything a catalog describes. */
struct ParsedCatalog
{
    juce::String bankId;
    juce::String displayName;
    ParameterSnapshot tone;
    std::vector<SampleRecord> samples;
    std::vector<SampleRegion> regions;
};

/** Fixed weights of the decoded-bank memory estimate that is held against the read limit
    before any sample buffer exists. They are part of the budget rule, independent of what the
    structures really occupy. */
namespace decodedEstimate
{
inline constexpr std::uint64_t bankBytes = 65616;
inline constexpr std::uint64_t perSample = 120;
inline constexpr std::uint64_t perRegion = 68;
inline constexpr std::uint64_t perRateSegment = 48;
inline constexpr std::uint64_t perPcmValue = 4;
} // namespace decodedEstimate

/** The structural byte scan of a catalog before the recursive JSON parser sees it: NUL bytes,
    single quotes, nesting deeper than 64, mismatched brackets, a root that is not an object and
    data after the root all fail. The cancel flag is read at every 4096th byte. */
juce::Result preflightCatalogJson (const void* bytes, std::uint64_t size, const CancelFlag* cancelFlag);

/** The strict catalog parse: preflight, JSON parse, then every member checked for presence,
    type, integrality and range, the tone before the samples, and the decoded-bank memory
    estimate checked against maxDecodedBytes (overflow counting as over) before the caller
    allocates any sample buffer. out is filled only on success. Pure; any thread; the cancel flag
    is only read. */
juce::Result parseCatalog (const void* bytes, std::uint64_t size, std::uint64_t payloadSize,
                           std::uint64_t maxDecodedBytes, const CancelFlag* cancelFlag, ParsedCatalog& out);
} // namespace vdr::wmc
