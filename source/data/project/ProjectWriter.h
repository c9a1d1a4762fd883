#pragma once

#include "data/project/DecodedProject.h"
#include "data/project/ProjectDecodeLimits.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vdr::project
{
/** Where one speaker response lies in the IR payload of a written project. */
struct IrLayoutRecord
{
    std::uint64_t payloadOffset = 0;
    std::uint64_t payloadBytes = 0;
    std::uint32_t crc32 = 0;
};

/** Writes a project file (minor version 1) that the reader and decoder accept within the same
    limits: validates the project, embeds the Combo enciphered, lays out the responses' PCM,
    derives sample groups when the project has none, and checks every produced size against the
    limits. `out` is replaced only on success; the project is not changed. Allocation failure
    propagates.
    A comboNonce of 0 enciphers the Combo under a fresh random nonce (message thread: it comes
    from the framework's shared random generator); any other value is used as given, so that the
    same project always gives the same bytes (the factory image is generated this way). */
juce::Result writeContainer (const DecodedProject& project, juce::MemoryBlock& out, const ProjectDecodeLimits& limits,
                             std::uint64_t comboNonce = 0);

/** writeContainer with exceptions turned into messages. */
juce::Result writeProjectNoThrow (const DecodedProject& project, juce::MemoryBlock& out,
                                  const ProjectDecodeLimits& limits, std::uint64_t comboNonce = 0);

/** The catalog object, members in their fixed order, with the given response layout and groups. */
juce::var writeCatalogJson (const DecodedProject& project, const std::vector<IrLayoutRecord>& layout,
                            const std::vector<SampleGroup>& groups);
} // namespace vdr::project
