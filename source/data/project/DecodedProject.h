#pragma once

#include "data/presets/ProgramRecord.h"
#include "data/project/ProjectModelMetadata.h"
#include "data/project/SampleGroups.h"
#include "data/wmc/ComboDocument.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vdr
{
/** One decoded speaker response of a project: what the speaker stage plays (id, name, PCM,
    rate) plus where it came from. Never the reserved "identity". */
struct ProjectImpulseResponse
{
    juce::String id;
    juce::String displayName;
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::String sourceUri;
    juce::String licenseSpdx;
    juce::String copyrightNotice;
};

/** A whole project in memory, fully checked when it comes from the decoder: the model, the
    decoded Combo bank with its tone (the current preset's sound), the speaker responses, the
    presets with resolved speaker indices, the sample groups and the current preset id.
    Owns everything it holds; movable, not copyable, never shared. Built and used on the
    message thread. */
struct DecodedProject
{
    std::int32_t schemaVersion = 1;
    ProjectModelMetadata model;
    ComboDocument combo;
    std::vector<ProjectImpulseResponse> impulseResponses;
    std::vector<ProgramRecord> presets;
    std::vector<SampleGroup> sampleGroups;
    juce::String currentPresetId;

    DecodedProject() = default;
    DecodedProject (DecodedProject&&) = default;
    DecodedProject& operator= (DecodedProject&&) = default;
    DecodedProject (const DecodedProject&) = delete;
    DecodedProject& operator= (const DecodedProject&) = delete;
};
} // namespace vdr
