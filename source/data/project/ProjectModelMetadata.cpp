/*
 * Reads, checks and writes the catalog's model record. readModelMetadata enforces JSON types, byte
 * limits and counts while reading, but not cross-field rules. validateModelMetadata applies those
 * rules (required fields, unique resource ids, digest format, image id resolution) to a record
 * from any source. writeModelMetadataJson emits every field back. Failures travel through the
 * shared juce::Result, and failMetadata sets it and returns false so each check can return it
 * directly.
 */
#include "data/project/ProjectModelMetadata.h"

#include "data/project/CatalogFields.h"
#include "data/project/ProjectError.h"

#include <set>

namespace vdr::project
{
namespace
{
constexpr std::uint64_t idBytes = 256;
constexpr std::uint64_t nameBytes = 1024;
constexpr std::uint64_t longTextBytes = 1048576;
constexpr std::uint64_t uriBytes = 4096;
constexpr std::uint64_t sha256HexChars = 64;
constexpr std::size_t maxTags = 64;

bool failMetadata (juce::Result& result, const char* text)
{
    result = makeError (text);
    return false;
}

bool readResource (const juce::DynamicObject& o, ModelResource& r, juce::Result& error)
{
    // Only id and kind are read with the flag false; these are the two resource fields that
    // validation requires to be non-empty.
    return getString (o, "id", idBytes, r.id, false, error)
        && getString (o, "kind", nameBytes, r.kind, false, error)
        && getString (o, "uri", uriBytes, r.uri, true, error)
        && getString (o, "mediaType", nameBytes, r.mediaType, true, error)
        && getString (o, "sha256Hex", sha256HexChars, r.sha256Hex, true, error);
}

bool isLowerHexDigest (const juce::String& text)
{
    // Requires exactly 64 characters, all lowercase hex, so an uppercase digest fails.
    return text.length() == static_cast<int> (sha256HexChars) && text.containsOnly ("0123456789abcdef");
}

bool withinLimits (const ProjectModelMetadata& m, const ProjectDecodeLimits& limits)
{
    // Project id and display name must be non-empty; the other texts may be empty but are bounded
    // in UTF-8 bytes.
    return isBoundedNonEmpty (m.projectId, idBytes) && isBoundedNonEmpty (m.displayName, nameBytes)
        && utf8Bytes (m.manufacturer) <= nameBytes && utf8Bytes (m.modelName) <= nameBytes
        && utf8Bytes (m.hardwareRevision) <= nameBytes && utf8Bytes (m.description) <= longTextBytes
        && utf8Bytes (m.notes) <= longTextBytes && utf8Bytes (m.modelImageAssetId) <= idBytes
        && m.tags.size() <= maxTags && m.resources.size() <= limits.maxModelResources;
}

bool isResourceWellFormed (const ModelResource& r)
{
    return isBoundedNonEmpty (r.id, idBytes) && isBoundedNonEmpty (r.kind, nameBytes)
        && utf8Bytes (r.uri) <= uriBytes && utf8Bytes (r.mediaType) <= nameBytes
        && utf8Bytes (r.sha256Hex) <= sha256HexChars;
}
} // namespace

bool readModelMetadata (juce::Result& result, const juce::DynamicObject& o, ProjectModelMetadata& out,
                        const ProjectDecodeLimits& limits)
{
    ProjectModelMetadata m;
    // Members are read into the local record in order; the first failure stops the chain with its
    // message already in `result`.
    if (! (getString (o, "projectId", idBytes, m.projectId, false, result)
           && getString (o, "displayName", nameBytes, m.displayName, false, result)
           && getString (o, "manufacturer", nameBytes, m.manufacturer, true, result)
           && getString (o, "modelName", nameBytes, m.modelName, true, result)
           && getString (o, "hardwareRevision", nameBytes, m.hardwareRevision, true, result)
           && getString (o, "description", longTextBytes, m.description, true, result)
           && getString (o, "notes", longTextBytes, m.notes, true, result)
           && getString (o, "modelImageAssetId", idBytes, m.modelImageAssetId, true, result)))
        return false;

    // Both arrays are fetched before either is judged: with both wrong, the later one is named.
    const auto* tags = getArray (o, "tags", result);
    const auto* resources = getArray (o, "resources", result);
    if (tags == nullptr || resources == nullptr)
        return false;

    // Counts are bounded before iterating, so an oversized array is refused before any element is
    // copied.
    if (static_cast<std::size_t> (tags->size()) > maxTags
        || static_cast<std::uint64_t> (resources->size()) > limits.maxModelResources)
        return failMetadata (result, "model tag or resource count exceeds its limit");

    for (const auto& tag : *tags)
    {
        // Non-string tags are rejected rather than converted.
        if (! tag.isString() || ! isBoundedNonEmpty (tag.toString(), nameBytes))
            return failMetadata (result, "tags must contain bounded non-empty strings");

        m.tags.push_back (tag.toString());
    }

    for (const auto& entry : *resources)
    {
        const auto* object = entry.getDynamicObject();
        if (object == nullptr)
            return failMetadata (result, "resources must contain objects");

        ModelResource resource;
        // readResource checks types and byte limits only; duplicate ids and digest format are left
        // to validateModelMetadata.
        if (! readResource (*object, resource, result))
            return false;

        m.resources.push_back (std::move (resource));
    }

    // `out` is replaced only here, after every member was read.
    out = std::move (m);
    return true;
}

bool validateModelMetadata (juce::Result& result, const ProjectModelMetadata& m, const ProjectDecodeLimits& limits)
{
    if (! withinLimits (m, limits))
        return failMetadata (result, "model metadata is missing required fields or exceeds a limit");

    // Repeats the per-tag check for records that did not come through readModelMetadata.
    for (const auto& tag : m.tags)
        if (! isBoundedNonEmpty (tag, nameBytes))
            return failMetadata (result, "model tag is empty or too long");

    std::set<juce::String> resourceIds;
    for (const auto& r : m.resources)
    {
        if (! isResourceWellFormed (r))
            return failMetadata (result, "future resource reference is invalid");

        // An empty digest is allowed; a present one must be a full lowercase SHA-256 hex string.
        if (r.sha256Hex.isNotEmpty() && ! isLowerHexDigest (r.sha256Hex))
            return failMetadata (result, "resource sha256Hex must be 64 lowercase hexadecimal characters");

        if (! resourceIds.insert (r.id).second)
            return failMetadata (result, "resource ids must be unique");
    }

    // Checked after the loop, once every resource id is known; an empty image id needs no
    // resource.
    if (m.modelImageAssetId.isNotEmpty() && resourceIds.count (m.modelImageAssetId) == 0)
        return failMetadata (result, "modelImageAssetId does not resolve to a resource reference");

    return true;
}

juce::var writeModelMetadataJson (const ProjectModelMetadata& m)
{
    // Wrapping the object in a var at once gives it a reference-counted owner before any property
    // is set.
    auto* model = new juce::DynamicObject();
    juce::var result (model);
    model->setProperty ("projectId", m.projectId);
    model->setProperty ("displayName", m.displayName);
    model->setProperty ("manufacturer", m.manufacturer);
    model->setProperty ("modelName", m.modelName);
    model->setProperty ("hardwareRevision", m.hardwareRevision);
    model->setProperty ("description", m.description);
    model->setProperty ("notes", m.notes);
    model->setProperty ("modelImageAssetId", m.modelImageAssetId);

    juce::Array<juce::var> tags;
    for (const auto& tag : m.tags)
        tags.add (tag);
    model->setProperty ("tags", tags);

    juce::Array<juce::var> resources;
    for (const auto& r : m.resources)
    {
        auto* resource = new juce::DynamicObject();
        // The var in the array shares the object, so properties set afterwards appear in the
        // array's element.
        resources.add (juce::var (resource));
        resource->setProperty ("id", r.id);
        resource->setProperty ("kind", r.kind);
        resource->setProperty ("uri", r.uri);
        resource->setProperty ("mediaType", r.mediaType);
        resource->setProperty ("sha256Hex", r.sha256Hex);
    }
    model->setProperty ("resources", resources);
    return result;
}
} // namespace vdr::project
