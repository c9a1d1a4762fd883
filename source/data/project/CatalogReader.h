#pragma once

#include "data/project/ParsedProject.h"
#include "data/project/ProjectDecodeLimits.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::project
{
/** What the catalog reader needs to know of the header around it. */
struct CatalogContext
{
    std::uint16_t minorVersion = 1;
    const std::uint8_t* header = nullptr; ///< the 64 stored header bytes, for the source revision
    std::uint64_t fileBytes = 0;
    std::uint64_t catalogBytes = 0;
    std::uint64_t comboBytes = 0;
    std::uint64_t irPayloadBytes = 0;
};

/** Reads the catalog's root object into `out` in the fixed order of its members: root scalars,
    model, presets, sample groups (read, or derived for minor version 0), impulse-response
    records laid over the IR payload, then the speaker references and the current preset.
    The first failing rule ends the read; `out` is replaced only on success. Allocation failure
    propagates. */
juce::Result readCatalogObject (const juce::DynamicObject& root, const CatalogContext& context,
                                const ProjectDecodeLimits& limits, ParsedProject& out);
} // namespace vdr::project
