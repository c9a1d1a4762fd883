#pragma once

#include "data/project/ParsedProject.h"
#include "data/project/ProjectDecodeLimits.h"
#include "data/project/ProjectSectionView.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::project
{
/** Checks a project file's header and section layout, checks and reads its catalog, and finds
    its sections. Touches only the header and the catalog: the Combo and IR payload are judged by
    their sizes here and checksummed by the decoder. On failure both outputs are left as they
    were. Allocation failure propagates. Keeps no state; any thread. */
juce::Result readContainer (const void* data, std::uint64_t size, ParsedProject& out, ProjectSectionView& view,
                            const ProjectDecodeLimits& limits);

/** readContainer for callers that only want the catalog (the library indexing a project).
    Never throws: allocation failure and other exceptions become messages. */
juce::Result readCatalog (const void* data, std::uint64_t size, ParsedProject& out, const ProjectDecodeLimits& limits);
} // namespace vdr::project
