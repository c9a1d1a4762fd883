/*
 * Turns a whole project image into a DecodedProject. readContainer checks the header, layout and
 * catalog; decode then bounds the working set, verifies the Combo, IR payload and per-response
 * checksums, and builds each speaker response from little-endian floats. It then decodes the
 * embedded Combo bank, resolves speaker references and runs validateProject. All of this fills a
 * local DecodedProject, which is moved into `out` only after the last step succeeds. The public
 * entry points differ only in whether failuresAsResults turns exceptions into messages.
 */
#include "data/project/ProjectDecoder.h"

#include "data/project/CatalogFields.h"
#include "data/project/ProjectError.h"
#include "data/project/ProjectHeader.h"
#include "data/project/ProjectReader.h"
#include "data/project/ProjectValidation.h"
#include "data/project/SpeakerReferences.h"
#include "data/wmc/ContainerReader.h"
#include "vdr/BuildConfig.h"

#include <cstring>
#include <set>

namespace vdr::project
{
namespace
{
// Estimates peak decode memory as the file size, plus the full decoded-Combo allowance (not the
// bank's actual size), plus the IR payload, and refuses any wrap. With the defaults, a 400 MiB
// file with 64 MiB of IR payload gives 400 + 256 + 64 = 720 MiB, within 768 MiB. A 512 MiB file
// passes only with an empty IR payload.
bool fitsWorkingSet (std::uint64_t size, std::uint64_t irPayloadBytes, const ProjectDecodeLimits& limits)
{
    std::uint64_t total = 0;
    return ! __builtin_add_overflow (size, limits.maxDecodedComboBytes, &total)
        && ! __builtin_add_overflow (total, irPayloadBytes, &total)
        && total <= limits.maxWorkingSetBytes;
}

// Assembles the four bytes least significant first and reinterprets the bits through memcpy, so
// the result does not depend on host byte order or on the alignment of p.
float floatFromLittleEndian (const std::uint8_t* p) noexcept
{
    const auto bits = static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
                    | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** Builds one response from its bytes; the reader has already laid the record inside the
    payload, so offset and size are in range. */
ProjectImpulseResponse decodeImpulseResponse (IrCatalogRecord& record, const std::uint8_t* payload)
{
    ProjectImpulseResponse response;
    // The record's strings are moved out, so the parsed record is left emptied after this call.
    response.id = std::move (record.id);
    response.displayName = std::move (record.displayName);
    response.sampleRate = record.sourceSampleRate;
    response.sourceUri = std::move (record.sourceUri);
    response.licenseSpdx = std::move (record.licenseSpdx);
    response.copyrightNotice = std::move (record.copyrightNotice);
    response.samples.setSize (record.channels, record.frames);

    // The payload is interleaved by frame: for stereo the samples run left0, right0, left1,
    // right1, ..., and p advances 4 bytes per sample.
    const auto* p = payload + record.payloadOffset;
    for (int frame = 0; frame < record.frames; ++frame)
        for (int channel = 0; channel < record.channels; ++channel, p += 4)
            response.samples.setSample (channel, frame, floatFromLittleEndian (p));

    return response;
}

juce::Result decode (const void* data, std::uint64_t size, DecodedProject& out, const ProjectDecodeLimits& limits)
{
    ParsedProject parsed;
    ProjectSectionView view;
    // readContainer checks the header, layout and catalog, and fills `parsed` and `view`; view
    // points into `data`, which must stay alive for every use below.
    const auto read = readContainer (data, size, parsed, view, limits);
    if (read.failed())
        return read;

    // Done after readContainer, so irPayloadBytes comes from a header whose CRC and layout already
    // passed.
    if (! fitsWorkingSet (size, view.irPayloadBytes, limits))
        return makeError ("project exceeds the configured decode working-set limit");

    // The header is read again only for the two section checksums, which readContainer leaves
    // unchecked.
    const auto header = readHeaderFields (view.file);
    if (crc32 (view.combo, view.comboBytes) != header.comboCrc32
        || crc32 (view.irPayload, view.irPayloadBytes) != header.irPayloadCrc32)
        return makeError ("Combo or IR payload CRC32 mismatch");

    // All work happens on this local; any early return leaves `out` untouched.
    DecodedProject decoded;
    decoded.schemaVersion = parsed.schemaVersion;
    decoded.model = std::move (parsed.model);
    decoded.presets = std::move (parsed.presets);
    decoded.sampleGroups = std::move (parsed.sampleGroups);
    decoded.currentPresetId = std::move (parsed.currentPresetId);

    decoded.impulseResponses.reserve (parsed.impulseResponses.size());
    for (auto& record : parsed.impulseResponses)
    {
        // Each response's slice is checksummed before it is converted; readContainer already
        // placed its offset and size inside the payload.
        if (crc32 (view.irPayload + record.payloadOffset, record.payloadBytes) != record.crc32)
            return makeError ("per-IR CRC32 mismatch");

        decoded.impulseResponses.push_back (decodeImpulseResponse (record, view.irPayload));
    }

    // The Combo is decoded under the same limits as the file: its container size and its decoded
    // size.
    const wmc::ReadLimits comboLimits { limits.maxComboBytes, limits.maxDecodedComboBytes };
    const auto combo = wmc::readView (view.combo, view.comboBytes, decoded.combo, comboLimits, build::bankCipherSeed);
    if (combo.failed())
        return makeError ("embedded Combo decode failed: " + combo.getErrorMessage());

    // Must run before validation: it writes irIndex / farIrIndex and the Combo tone that
    // validateProject compares with the current preset's audio.
    auto step = resolveImpulseResponseReferences (decoded);
    if (step.failed())
        return step;

    if ((step = validateProject (decoded, limits)).failed())
        return step;

    out = std::move (decoded);
    return juce::Result::ok();
}

juce::Result resolveReferences (DecodedProject& project)
{
    // Seeding the set with "identity" makes a response that uses that reserved id fail as a
    // duplicate.
    std::set<juce::String> ids { "identity" };
    for (const auto& response : project.impulseResponses)
        if (! isStableId (response.id) || ! ids.insert (response.id).second)
            return makeError ("speaker IR ids are invalid or duplicated");

    // Positions are gathered first and written only after every preset and the current id resolve,
    // so a rule failure leaves the presets unchanged.
    std::vector<std::pair<int, int>> indices;
    indices.reserve (project.presets.size());
    const ProgramRecord* current = nullptr;
    for (const auto& preset : project.presets)
    {
        const auto nearIndex = speakerIndexOf (project.impulseResponses, preset.speakerIrId);
        if (nearIndex < 0)
            return makeError ("preset " + preset.id + " references unknown speakerIrId " + preset.speakerIrId);

        const auto farIndex = speakerIndexOf (project.impulseResponses, preset.farSpeakerIrId);
        if (farIndex < 0)
            return makeError ("preset " + preset.id + " references unknown farSpeakerIrId " + preset.farSpeakerIrId);

        indices.emplace_back (nearIndex, farIndex);
        // If several presets shared the current id, the last would win; preset id uniqueness is
        // checked later by validation.
        if (preset.id == project.currentPresetId)
            current = &preset;
    }

    if (current == nullptr)
        return makeError ("currentPresetId does not resolve to a project preset");

    for (std::size_t i = 0; i < project.presets.size(); ++i)
    {
        project.presets[i].audio.irIndex = indices[i].first;
        project.presets[i].audio.farIrIndex = indices[i].second;
    }

    // Copied after the indices are written, so the tone carries the current preset's resolved
    // irIndex and farIrIndex.
    project.combo.tone = current->audio;
    return juce::Result::ok();
}
} // namespace

// Exceptions, allocation failure included, propagate from here.
juce::Result decodeProject (const void* data, std::uint64_t size, DecodedProject& out, const ProjectDecodeLimits& limits)
{
    return decode (data, size, out, limits);
}

juce::Result decodeProjectNoThrow (const void* data, std::uint64_t size, DecodedProject& out,
                                   const ProjectDecodeLimits& limits)
{
    // Same decode as the MemoryBlock form; only the messages differ, so the error shows which kind
    // of source failed.
    return failuresAsResults ([&] { return decode (data, size, out, limits); },
                           "out of memory while reading the project view",
                           "unexpected exception while reading the project view");
}

juce::Result decodeProjectNoThrow (const juce::MemoryBlock& image, DecodedProject& out, const ProjectDecodeLimits& limits)
{
    return failuresAsResults ([&] { return decode (image.getData(), image.getSize(), out, limits); },
                           "out of memory while reading the project",
                           "unexpected exception while reading the project");
}

// Wraps resolveReferences so that allocation in the id set or the index vector cannot throw out of
// the decode path.
juce::Result resolveImpulseResponseReferences (DecodedProject& project)
{
    return failuresAsResults ([&] { return resolveReferences (project); },
                           "out of memory while resolving speaker IR ids",
                           "unexpected exception while resolving speaker IR ids");
}

// The same lookup used while resolving presets.
int indexOfImpulseResponseId (const DecodedProject& project, const juce::String& id)
{
    return speakerIndexOf (project.impulseResponses, id);
}
} // namespace vdr::project
