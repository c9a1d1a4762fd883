#pragma once

#include "data/CancelFlag.h"
#include "data/wmc/ComboDocument.h"
#include "data/wmc/ContainerHeader.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::wmc
{
/** The whole read of a container held in memory: header, checksums of catalog and payload (in
    steps of at most 1 MiB, with a cancel check before each), catalog, payload, bank validation
    and lookup preparation. On success the new bank and tone replace out's; on any failure out is
    left exactly as it was. Failure texts are classified by their words: "Cancelled" at the start
    for a cancellation, "memory" or "maximum file" for a budget failure.
    Keeps no state; any thread. The cancel flag (may be null) belongs to another thread and is only
    read. Allocation failure throws std::bad_alloc; readView and the bank decoder catch it. */
juce::Result decodeContainer (const void* data, std::uint64_t size, ComboDocument& out, const ReadLimits& limits,
                              std::uint64_t seed, const CancelFlag* cancelFlag);

/** decodeContainer without a cancel flag, for a container embedded in another file. No exception
    leaves it. */
juce::Result readView (const void* data, std::uint64_t size, ComboDocument& out, const ReadLimits& limits,
                       std::uint64_t seed);

/** Reads a container file in steps of at most 1 MiB ("I/O:" begins the texts of input/output
    failures) and decodes it. Allocation failure throws; the bank decoder catches it. */
juce::Result readFile (const juce::File& file, ComboDocument& out, const ReadLimits& limits, std::uint64_t seed,
                       const CancelFlag* cancelFlag);
} // namespace vdr::wmc
