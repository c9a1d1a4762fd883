#pragma once

#include "data/wmc/ComboDocument.h"
#include "data/wmc/SamplePayload.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vdr::wmc
{
/** The checks that a document passes before it is written, so that whatever is written reads
    back: a bank that is present, valid and named, within the format's counts, with PCM in
    [-1, 1], sample metadata that the catalog can carry, and a tone within its ranges. */
juce::Result checkComboWritable (const ComboDocument& document);

/** checkComboWritable with exceptions turned into results ("Out of memory while validating
    WMC/EWMC", "Unexpected failure while validating WMC/EWMC"). */
juce::Result checkComboWritableNoThrow (const ComboDocument& document);

/** Writes the document as a plain (WMC) or enciphered (EWMC) container: PCM quantised to each
    sample's storage bit depth, every region's release sample index -1. When enciphering, a nonce
    of 0 asks for a fresh random non-zero nonce; any other nonce makes the output deterministic.
    out is replaced only when the whole write succeeded. Runs on the caller's thread; it draws
    fresh nonces from the framework's shared system random generator, so call it from one thread
    at a time (the message thread). Allocation failure throws. */
juce::Result writeContainer (const ComboDocument& document, juce::MemoryBlock& out, bool encipher,
                             std::uint64_t seed, std::uint64_t nonce);

/** writeContainer with exceptions turned into results ("Out of memory while writing WMC/EWMC",
    "Unexpected failure while writing WMC/EWMC"). */
juce::Result writeContainerNoThrow (const ComboDocument& document, juce::MemoryBlock& out, bool encipher,
                                    std::uint64_t seed, std::uint64_t nonce);

/** The catalog object of the document, members in the fixed order, with the payload layout's
    offsets, sizes and checksums. */
juce::var writeCatalog (const ComboDocument& document, const std::vector<PayloadLayoutEntry>& layout);
} // namespace vdr::wmc
