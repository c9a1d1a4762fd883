/*
 * Serializes a validated project into one block: a fixed header, then the catalog JSON, then the
 * enciphered Combo, then the raw PCM of the speaker responses. The write routine validates, embeds
 * the Combo, lays out and fills the IR payload, and settles the sample groups before it renders
 * the catalog, because the catalog records each response's offset, size and CRC and the chosen
 * groups. Each size is checked against its limit, and the sizes are summed with overflow checks
 * before the final block is allocated. The caller's output block is swapped in only at the very
 * end.
 */
#include "data/project/ProjectWriter.h"

#include "data/presets/PresetJson.h"
#include "data/project/IrPayloadLayout.h"
#include "data/project/ProjectError.h"
#include "data/project/ProjectHeader.h"
#include "data/project/ProjectValidation.h"
#include "data/project/SampleGroups.h"
#include "data/wmc/ContainerWriter.h"
#include "vdr/BuildConfig.h"

#include <cstring>

namespace vdr::project
{
namespace
{
// The bits are copied through memcpy rather than a pointer cast, then stored lowest byte first, so
// the bytes are little-endian whatever the host's byte order.
void writeFloatLittleEndian (std::uint8_t* p, float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t> (bits >> (8 * i));
}

// Gives each response a contiguous slot in input order, at the running sum of the sizes before it:
// for sizes 800 and 400 the records get offsets 0 and 800, and total becomes 1200. Fails if a
// response's size cannot be computed, if the running sum wraps, or if the sum exceeds
// maxIrPayloadBytes. total is written only on success.
juce::Result layOutImpulseResponses (const DecodedProject& project, const ProjectDecodeLimits& limits,
                                     std::vector<IrLayoutRecord>& layout, std::uint64_t& total)
{
    std::uint64_t offset = 0;
    for (const auto& response : project.impulseResponses)
    {
        const auto bytes = irPayloadBytesOf (response.samples.getNumChannels(), response.samples.getNumSamples());
        if (! bytes)
            return makeError ("IR dimensions overflow");

        layout.push_back ({ offset, *bytes, 0 });
        if (__builtin_add_overflow (offset, *bytes, &offset))
            return makeError ("combined IR payload overflows");
    }

    if (offset > limits.maxIrPayloadBytes)
        return makeError ("combined IR payload exceeds its limit");

    total = offset;
    return juce::Result::ok();
}

/** Frame by frame, channel by channel, as little-endian floats; fills in each record's CRC. */
void fillIrPayload (const DecodedProject& project, std::vector<IrLayoutRecord>& layout, juce::MemoryBlock& payload)
{
    // Expects the block to be sized to the laid-out total and one record per response in the same
    // order. Each CRC covers exactly that response's bytes.
    auto* base = static_cast<std::uint8_t*> (payload.getData());
    for (std::size_t i = 0; i < layout.size(); ++i)
    {
        const auto& samples = project.impulseResponses[i].samples;
        auto* p = base + layout[i].payloadOffset;
        for (int frame = 0; frame < samples.getNumSamples(); ++frame)
            for (int channel = 0; channel < samples.getNumChannels(); ++channel, p += 4)
                writeFloatLittleEndian (p, samples.getSample (channel, frame));

        layout[i].crc32 = crc32 (base + layout[i].payloadOffset, layout[i].payloadBytes);
    }
}

// Starts from the project's own groups, and derives groups from the presets' mappings only when
// the project has none. Derived groups are validated against the presets just like stored ones. A
// classification failure returns its own message before validation runs.
juce::Result groupsToWrite (const DecodedProject& project, const ProjectDecodeLimits& limits,
                            std::vector<SampleGroup>& groups)
{
    auto result = juce::Result::ok();
    groups = project.sampleGroups;
    if (groups.empty() && ! classifySampleGroups (result, project.presets, groups, limits.maxSampleGroups))
        return result;

    validateSampleGroups (result, groups, project.presets, limits.maxSampleGroups);
    return result;
}

// The new object is held by the var from the next line on, so its reference count releases it even
// if a later setProperty throws.
juce::var groupToJson (const SampleGroup& group)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty ("id", group.id);
    object->setProperty ("displayName", group.displayName);
    object->setProperty ("mapping", presets::writeSampleMapping (group.mapping));

    juce::Array<juce::var> ids;
    for (const auto& id : group.presetIds)
        ids.add (id);
    object->setProperty ("presetIds", ids);
    return result;
}

juce::var impulseResponseToJson (const ProjectImpulseResponse& response, const IrLayoutRecord& layout)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty ("id", response.id);
    object->setProperty ("displayName", response.displayName);
    object->setProperty ("sourceSampleRate", response.sampleRate);
    object->setProperty ("channels", response.samples.getNumChannels());
    object->setProperty ("frames", response.samples.getNumSamples());
    object->setProperty ("payloadOffset", static_cast<juce::int64> (layout.payloadOffset));
    object->setProperty ("payloadBytes", static_cast<juce::int64> (layout.payloadBytes));
    // juce::var has no unsigned 32-bit type. A double holds every 32-bit CRC exactly, where an int
    // would turn values above 2^31 negative.
    object->setProperty ("crc32", static_cast<double> (layout.crc32));
    object->setProperty ("sourceUri", response.sourceUri);
    object->setProperty ("licenseSpdx", response.licenseSpdx);
    object->setProperty ("copyrightNotice", response.copyrightNotice);
    return result;
}

// Validation runs before anything is built. The IR layout must exist before the catalog, which
// lists each response's offset, size and CRC. Nothing touches out until the whole file is
// assembled.
juce::Result write (const DecodedProject& project, juce::MemoryBlock& out, const ProjectDecodeLimits& limits,
                   std::uint64_t comboNonce)
{
    auto step = validateProject (project, limits);
    if (step.failed())
        return step;

    juce::MemoryBlock combo;
    const auto comboWrite = wmc::writeContainerNoThrow (project.combo, combo, true, build::bankCipherSeed, comboNonce);
    if (comboWrite.failed())
        return makeError ("embedded Combo serialization failed: " + comboWrite.getErrorMessage());

    if (combo.getSize() > limits.maxComboBytes)
        return makeError ("embedded Combo exceeds the configured project limit");

    std::vector<IrLayoutRecord> layout;
    std::uint64_t irPayloadSize = 0;
    if ((step = layOutImpulseResponses (project, limits, layout, irPayloadSize)).failed())
        return step;

    juce::MemoryBlock irPayload (static_cast<std::size_t> (irPayloadSize));
    fillIrPayload (project, layout, irPayload);

    std::vector<SampleGroup> groups;
    if ((step = groupsToWrite (project, limits, groups)).failed())
        return step;

    // Rendered multi-line with at most 15 decimal places. The UTF-8 byte count is what the header
    // records and what gets copied, so the limit applies to bytes, not characters.
    const auto catalog = juce::JSON::toString (writeCatalogJson (project, layout, groups), false, 15);
    const auto catalogSize = static_cast<std::uint64_t> (catalog.getNumBytesAsUTF8());
    if (catalogSize < 1 || catalogSize > limits.maxCatalogBytes)
        return makeError ("catalog exceeds the configured size limit");

    std::uint64_t fileSize = 0;
    // The file is header plus catalog plus Combo plus IR payload. Each addition is checked for
    // 64-bit wrap before the total is compared with maxFileBytes.
    if (__builtin_add_overflow (headerBytes, catalogSize, &fileSize)
        || __builtin_add_overflow (fileSize, static_cast<std::uint64_t> (combo.getSize()), &fileSize)
        || __builtin_add_overflow (fileSize, irPayloadSize, &fileSize)
        || fileSize > limits.maxFileBytes)
        return makeError ("serialized project exceeds the configured file limit");

    ProjectHeader header;
    header.fileSize = fileSize;
    header.catalogSize = catalogSize;
    header.comboSize = combo.getSize();
    header.irPayloadSize = irPayloadSize;
    header.catalogCrc32 = crc32 (catalog.toRawUTF8(), catalogSize);
    header.comboCrc32 = crc32 (combo.getData(), combo.getSize());
    header.irPayloadCrc32 = crc32 (irPayload.getData(), irPayloadSize);

    std::uint8_t headerBlock[headerBytes];
    writeHeaderBytes (header, headerBlock);

    juce::MemoryBlock file (static_cast<std::size_t> (fileSize));
    auto* p = static_cast<std::uint8_t*> (file.getData());
    std::memcpy (p, headerBlock, headerBytes);
    std::memcpy (p + headerBytes, catalog.toRawUTF8(), static_cast<std::size_t> (catalogSize));
    std::memcpy (p + headerBytes + catalogSize, combo.getData(), combo.getSize());
    // The IR copy is skipped when the payload is empty, as it is for a project without responses.
    if (irPayloadSize > 0)
        std::memcpy (p + headerBytes + catalogSize + combo.getSize(), irPayload.getData(), irPayload.getSize());

    // Swapping hands the finished block to the caller without a copy. The caller's previous
    // contents go to the local block and are released on return.
    out.swapWith (file);
    return juce::Result::ok();
}
} // namespace

juce::var writeCatalogJson (const DecodedProject& project, const std::vector<IrLayoutRecord>& layout,
                            const std::vector<SampleGroup>& groups)
{
    auto* root = new juce::DynamicObject();
    juce::var result (root);
    root->setProperty ("schemaVersion", project.schemaVersion);
    root->setProperty ("comboEncoding", "ewmc-v1");
    root->setProperty ("currentPresetId", project.currentPresetId);
    root->setProperty ("model", writeModelMetadataJson (project.model));

    juce::Array<juce::var> presetList;
    for (const auto& preset : project.presets)
        presetList.add (presets::writePreset (preset));
    root->setProperty ("presets", presetList);

    juce::Array<juce::var> groupList;
    for (const auto& group : groups)
        groupList.add (groupToJson (group));
    root->setProperty ("sampleGroups", groupList);

    juce::Array<juce::var> responses;
    // Stops at the shorter of the two lists, so a response without a layout record is left out of
    // the catalog rather than read past the end.
    for (std::size_t i = 0; i < project.impulseResponses.size() && i < layout.size(); ++i)
        responses.add (impulseResponseToJson (project.impulseResponses[i], layout[i]));
    root->setProperty ("impulseResponses", responses);
    return result;
}

juce::Result writeContainer (const DecodedProject& project, juce::MemoryBlock& out, const ProjectDecodeLimits& limits,
                             std::uint64_t comboNonce)
{
    return write (project, out, limits, comboNonce);
}

juce::Result writeProjectNoThrow (const DecodedProject& project, juce::MemoryBlock& out,
                                  const ProjectDecodeLimits& limits, std::uint64_t comboNonce)
{
    // Runs the same write inside failuresAsResults, so an out-of-memory or other exception becomes
    // a failed Result with the matching message.
    return failuresAsResults ([&] { return write (project, out, limits, comboNonce); },
                              "out of memory while writing the project",
                              "unexpected exception while writing the project");
}
} // namespace vdr::project
