/*
 * Reads a catalog's root object into a ParsedProject through a fixed sequence of steps, each
 * returning a juce::Result so the first failure ends the read. Root scalars and the model come
 * first. Next the presets and impulseResponses arrays are fetched and counted, and then presets,
 * sample groups and IR records are read in that order. Cross-references are resolved last.
 * Everything is built in a local ParsedProject and moved into the caller's only after all steps
 * pass. Sample groups depend on the presets already read, and the final check depends on both
 * presets and IR records.
 */
#include "data/project/CatalogReader.h"

#include "data/presets/PresetJson.h"
#include "data/project/CatalogFields.h"
#include "data/project/IrPayloadLayout.h"
#include "data/project/ProjectError.h"
#include "data/project/ProjectHeader.h"
#include "data/project/SpeakerReferences.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vdr::project
{
namespace
{
using Members = juce::Array<juce::var>;

juce::Result readRootScalars (const juce::DynamicObject& root, ParsedProject& p)
{
    auto error = juce::Result::ok();
    std::int64_t schemaVersion = 0;
    // Both bounds are 1, so schemaVersion must be exactly 1.
    if (! getInteger (root, "schemaVersion", 1, 1, schemaVersion, error))
        return error;

    juce::String encoding;
    if (! getString (root, "comboEncoding", 64, encoding, false, error))
        return error;

    if (encoding != "ewmc-v1")
        return makeError ("embedded Combo encoding is unsupported");

    // currentPresetId is only checked for form here; it is resolved against the presets in
    // resolveCatalogReferences.
    if (! getString (root, "currentPresetId", 256, p.currentPresetId, false, error))
        return error;

    p.schemaVersion = static_cast<std::int32_t> (schemaVersion);
    return juce::Result::ok();
}

juce::Result readModel (const juce::DynamicObject& root, const ProjectDecodeLimits& limits, ParsedProject& p)
{
    // A missing "model" member and a non-object value both give a null pointer and the same error.
    const auto* model = root.getProperty ("model").getDynamicObject();
    if (model == nullptr)
        return makeError ("model must be an object");

    auto result = juce::Result::ok();
    // Both calls report through result. The short-circuit skips validation once reading has
    // already failed.
    if (! readModelMetadata (result, *model, p.model, limits) || ! validateModelMetadata (result, p.model, limits))
        return result;

    return juce::Result::ok();
}

juce::Result readPresets (const Members& entries, ParsedProject& p)
{
    // Ids are compared exactly as readPreset produced them, using juce::String ordering.
    std::set<juce::String> ids;
    p.presets.reserve (static_cast<std::size_t> (entries.size()));
    for (const auto& entry : entries)
    {
        ProgramRecord preset;
        const auto read = presets::readPreset (entry, preset);
        if (read.failed())
            return makeError ("invalid project preset: " + read.getErrorMessage());

        // The second occurrence of an id fails the whole read, and the error does not name the id.
        if (! ids.insert (preset.id).second)
            return makeError ("project contains duplicate preset ids");

        p.presets.push_back (std::move (preset));
    }
    return juce::Result::ok();
}

juce::Result readPresetIds (const juce::DynamicObject& o, const ProjectDecodeLimits& limits, SampleGroup& group)
{
    auto error = juce::Result::ok();
    const auto* ids = getArray (o, "presetIds", error);
    if (ids == nullptr)
        return error;

    // A group cannot list more presets than the project may hold.
    if (static_cast<std::uint64_t> (ids->size()) > limits.maxPresets)
        return makeError ("sample group presetIds is invalid");

    for (const auto& id : *ids)
    {
        if (! id.isString() || ! isStableId (id.toString()))
            return makeError ("sample group presetIds must contain bounded stable ids");

        // Each caller passes a fresh group, so presetIds ends up holding exactly the array's
        // entries, in order.
        group.presetIds.push_back (id.toString());
    }
    return juce::Result::ok();
}

juce::Result readSampleGroup (const juce::var& entry, const ProjectDecodeLimits& limits, SampleGroup& group)
{
    const auto* o = entry.getDynamicObject();
    if (o == nullptr)
        return makeError ("sampleGroups must contain objects");

    auto error = juce::Result::ok();
    if (! getString (*o, "id", 256, group.id, false, error) || ! getString (*o, "displayName", 1024, group.displayName, false, error))
        return error;

    // A missing "mapping" member reaches readSampleMapping as a void var and is judged there.
    const auto mapping = presets::readSampleMapping (o->getProperty ("mapping"), group.mapping);
    if (mapping.failed())
        return makeError ("invalid sample group mapping: " + mapping.getErrorMessage());

    return readPresetIds (*o, limits, group);
}

juce::Result readSampleGroups (const juce::DynamicObject& root, const CatalogContext& context,
                               const ProjectDecodeLimits& limits, ParsedProject& p)
{
    auto result = juce::Result::ok();
    if (context.minorVersion == 0)
    {
        // Older files carry no groups: they are derived from the presets' mappings, and any
        // "sampleGroups" member is ignored.
        classifySampleGroups (result, p.presets, p.sampleGroups, limits.maxSampleGroups);
        return result;
    }

    const auto* entries = getArray (root, "sampleGroups", result);
    if (entries == nullptr)
        return result;

    // From minor version 1 on, at least one group is required.
    if (entries->isEmpty() || static_cast<std::uint64_t> (entries->size()) > limits.maxSampleGroups)
        return makeError ("sample group count exceeds its limit");

    for (const auto& entry : *entries)
    {
        SampleGroup group;
        const auto read = readSampleGroup (entry, limits, group);
        if (read.failed())
            return read;

        p.sampleGroups.push_back (std::move (group));
    }

    // The cross-checks run only after every group is read, against the presets that readPresets
    // already produced.
    validateSampleGroups (result, p.sampleGroups, p.presets, limits.maxSampleGroups);
    return result;
}

bool readIrFields (const juce::DynamicObject& o, std::uint64_t irPayloadBytes, IrCatalogRecord& r, juce::Result& error)
{
    // The payload size is clamped to int64 so it can act as getInteger's upper bound. Each offset
    // and size is then no larger than the payload; whether they fit together is left to
    // IrPayloadCursor.
    const auto payloadLimit = static_cast<std::int64_t> (
        std::min<std::uint64_t> (irPayloadBytes, static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max())));
    std::int64_t channels = 0, frames = 0, offset = 0, bytes = 0;
    double crc = 0.0;

    if (! (getString (o, "id", 256, r.id, false, error)
           && getString (o, "displayName", 1024, r.displayName, false, error)
           && getNumber (o, "sourceSampleRate", 1000.0, 768000.0, r.sourceSampleRate, error)
           && getInteger (o, "channels", 1, 2, channels, error)
           && getInteger (o, "frames", 1, 1048576, frames, error)
           && getInteger (o, "payloadOffset", 0, payloadLimit, offset, error)
           && getInteger (o, "payloadBytes", 1, payloadLimit, bytes, error)
           && getNumber (o, "crc32", 0.0, 4294967295.0, crc, error)))
        return false;

    // getNumber accepts fractions, so 12.5 passes the range check but fails here. A whole value up
    // to 4294967295 then converts exactly to uint32.
    if (crc != std::floor (crc))
    {
        error = makeError ("IR CRC32 must be an integer");
        return false;
    }

    // Provenance strings may be empty but still have byte limits.
    if (! (getString (o, "sourceUri", 4096, r.sourceUri, true, error)
           && getString (o, "licenseSpdx", 1024, r.licenseSpdx, true, error)
           && getString (o, "copyrightNotice", 65536, r.copyrightNotice, true, error)))
        return false;

    // These casts keep their values because channels is limited to 1..2, frames to 1..1048576, and
    // offset and bytes to be non-negative.
    r.channels = static_cast<std::int32_t> (channels);
    r.frames = static_cast<std::int32_t> (frames);
    r.payloadOffset = static_cast<std::uint64_t> (offset);
    r.payloadBytes = static_cast<std::uint64_t> (bytes);
    r.crc32 = static_cast<std::uint32_t> (crc);
    return true;
}

juce::Result readImpulseResponses (const Members& entries, std::uint64_t irPayloadBytes, ParsedProject& p)
{
    // Seeding the set with "identity" makes a record using that id fail as a duplicate, keeping
    // the reserved name free.
    std::set<juce::String> ids { "identity" };
    IrPayloadCursor cursor (irPayloadBytes);
    for (const auto& entry : entries)
    {
        const auto* o = entry.getDynamicObject();
        if (o == nullptr)
            return makeError ("impulseResponses must contain objects");

        IrCatalogRecord record;
        auto error = juce::Result::ok();
        if (! readIrFields (*o, irPayloadBytes, record, error))
            return error;

        if (! ids.insert (record.id).second)
            return makeError ("IR ids must be unique and must not shadow identity");

        // Records must lie back to back in catalog order. For example, a record with 2 channels
        // and 100 frames must declare exactly 800 bytes and start where the previous record ended.
        if (! cursor.place (record.channels, record.frames, record.payloadOffset, record.payloadBytes))
            return makeError ("IR payload layout is invalid");

        p.impulseResponses.push_back (std::move (record));
    }

    // With no records the cursor stays at 0, so this passes only when the payload is empty.
    if (! cursor.coversPayload())
        return makeError ("IR records do not cover the payload exactly");

    return juce::Result::ok();
}

juce::Result resolveCatalogReferences (const ParsedProject& p)
{
    for (const auto& preset : p.presets)
    {
        // Speaker indices are checked before the current preset, so a bad index is reported first.
        const auto check = checkSpeakerIndices (preset, p.impulseResponses);
        if (check.failed())
            return check;
    }

    // currentPresetId must equal one preset id exactly.
    const auto current = std::find_if (p.presets.begin(), p.presets.end(),
                                       [&] (const ProgramRecord& preset) { return preset.id == p.currentPresetId; });
    if (current == p.presets.end())
        return makeError ("currentPresetId does not resolve to a project preset");

    return juce::Result::ok();
}
} // namespace

juce::Result readCatalogObject (const juce::DynamicObject& root, const CatalogContext& context,
                                const ProjectDecodeLimits& limits, ParsedProject& out)
{
    ParsedProject p;
    auto step = readRootScalars (root, p);
    if (step.failed())
        return step;

    // The sizes and revision come from the surrounding header, not from the catalog text.
    p.sourceRevision = sourceRevisionOfHeader (context.header);
    p.fileBytes = context.fileBytes;
    p.catalogBytes = context.catalogBytes;
    p.comboBytes = context.comboBytes;
    p.irPayloadBytes = context.irPayloadBytes;

    if ((step = readModel (root, limits, p)).failed())
        return step;

    // Both arrays are fetched before either is judged: with both wrong, the later one is named.
    auto error = juce::Result::ok();
    const auto* presetEntries = getArray (root, "presets", error);
    const auto* irEntries = getArray (root, "impulseResponses", error);
    if (presetEntries == nullptr || irEntries == nullptr)
        return error;

    // Counts are checked before any entry is read. At least one preset is required, while zero IRs
    // are allowed.
    if (presetEntries->isEmpty() || static_cast<std::uint64_t> (presetEntries->size()) > limits.maxPresets
        || static_cast<std::size_t> (irEntries->size()) > maxImpulseResponses)
        return makeError ("preset or IR count exceeds its limit");

    // The order matters: for minor version 0 the groups are derived from the presets, and
    // references can resolve only once both presets and IR records exist.
    if ((step = readPresets (*presetEntries, p)).failed()
        || (step = readSampleGroups (root, context, limits, p)).failed()
        || (step = readImpulseResponses (*irEntries, context.irPayloadBytes, p)).failed()
        || (step = resolveCatalogReferences (p)).failed())
        return step;

    // The caller's project is replaced only here, after every step has passed.
    out = std::move (p);
    return juce::Result::ok();
}
} // namespace vdr::project
