#pragma once

#include "data/project/DecodedProject.h"
#include "data/project/ProjectDecodeLimits.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::project
{
/** Decodes a project held in memory: container and catalog, working-set limit, every checksum,
    the speaker responses, the Combo bank, the speaker references and the whole-project
    validation. `out` changes only when all of it succeeded. Allocation failures and other
    exceptions propagate; the NoThrow forms catch them.
    Runs on the message thread; may take as long as the Combo decode takes. */
juce::Result decodeProject (const void* data, std::uint64_t size, DecodedProject& out,
                            const ProjectDecodeLimits& limits);

/** decodeProject over a view of bytes that the caller keeps (the embedded factory project). */
juce::Result decodeProjectNoThrow (const void* data, std::uint64_t size, DecodedProject& out,
                                   const ProjectDecodeLimits& limits);

/** decodeProject over a stored project image. */
juce::Result decodeProjectNoThrow (const juce::MemoryBlock& image, DecodedProject& out,
                                   const ProjectDecodeLimits& limits);

/** Checks the response ids, resolves every preset's near and far speaker id to its position,
    writes the positions into the presets' irIndex / farIrIndex, and makes the current preset's
    sound the Combo's tone. On failure the project may be partly changed only when the failure
    is an exception turned into a message; every rule is checked before anything is written.
    Never throws. */
juce::Result resolveImpulseResponseReferences (DecodedProject& project);

/** 0 for "identity", 1 + the position of the response with that id, -1 when there is none. */
int indexOfImpulseResponseId (const DecodedProject& project, const juce::String& id);
} // namespace vdr::project
