#pragma once

#include "data/project/ProjectDecodeLimits.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vdr
{
/** A reference to a resource that belongs to the instrument model (artwork, documents). Carried
    and checked; nothing plays or shows it yet. */
struct ModelResource
{
    juce::String id;
    juce::String kind;
    juce::String uri;
    juce::String mediaType;
    juce::String sha256Hex;
};

/** What a project says about the instrument it recreates. Strings are kept as read, untrimmed. */
struct ProjectModelMetadata
{
    juce::String projectId;
    juce::String displayName;
    juce::String manufacturer;
    juce::String modelName;
    juce::String hardwareRevision;
    juce::String description;
    juce::String notes;
    juce::String modelImageAssetId;
    std::vector<juce::String> tags;
    std::vector<ModelResource> resources;
};

namespace project
{
/** Reads the catalog's "model" object strictly: types and byte limits of every member. `out` is
    replaced only on success; on failure `result` holds the message. */
bool readModelMetadata (juce::Result& result, const juce::DynamicObject& model, ProjectModelMetadata& out,
                        const ProjectDecodeLimits& limits);

/** The rules of a model record wherever it comes from: required fields, limits, tags,
    well-formed and unique resources, and an image id that names one of them. */
bool validateModelMetadata (juce::Result& result, const ProjectModelMetadata& model,
                            const ProjectDecodeLimits& limits);

/** The "model" object with its members in the fixed order; empty texts and lists are written. */
juce::var writeModelMetadataJson (const ProjectModelMetadata& model);
} // namespace project
} // namespace vdr
