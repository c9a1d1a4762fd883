#pragma once

#include "data/presets/ProgramRecord.h"
#include "data/presets/SampleMapping.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vdr
{
/** Presets of a project that share one sample mapping. Every preset belongs to exactly one
    group, and the group's mapping equals each member's. */
struct SampleGroup
{
    juce::String id;
    juce::String displayName;
    SampleMapping mapping;
    std::vector<juce::String> presetIds;
};

/** Field-by-field equality of two mappings: ids as text, whole numbers exactly, floats with ==
    (so a NaN never equals anything). */
bool sampleMappingEquals (const SampleMapping& a, const SampleMapping& b);

namespace project
{
/** The rules of a group list against the presets it covers: bounded unique ids and names, valid
    mappings, known members that share their group's mapping, and every preset in exactly one
    group. Reads only. Never throws: allocation failure is reported as a message. */
bool validateSampleGroups (juce::Result& result, const std::vector<SampleGroup>& groups,
                           const std::vector<ProgramRecord>& presets, std::uint64_t maxGroups);

/** Derives groups for presets that carry none: each preset joins the first group with an equal
    mapping, or opens group n ("sample-group.n", "采样组 n"). `groups` is replaced only on
    success. Never throws: allocation failure is reported as a message. */
bool classifySampleGroups (juce::Result& result, const std::vector<ProgramRecord>& presets,
                           std::vector<SampleGroup>& groups, std::uint64_t maxGroups);
} // namespace project
} // namespace vdr
