#pragma once

#include "data/wmc/BankCatalog.h"
#include "data/wmc/ContainerHeader.h"
#include "engine/bank/SampleBank.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vdr::wmc
{
/** Where one sample's bytes lie in a payload being written, and their checksum. */
struct PayloadLayoutEntry
{
    std::uint64_t payloadOffset = 0;
    std::uint64_t payloadBytes = 0;
    std::uint32_t plainCrc32 = 0;
};

/** Decodes every sample of a "modular-dpcm-le-v1" payload into the bank, deciphering an
    enciphered payload with the per-sample keystream, and checks each sample's plain checksum and
    the checksum over all plain bytes. The records come from a parsed catalog, whose layout
    checks guarantee that every record lies within header.payloadSize bytes from payload; records
    outside it fail. The cancel flag is read before every sample and every 4096 frames. On failure
    the bank holds a partial set of samples and must be discarded. Any thread. */
juce::Result decodePayload (const std::uint8_t* payload, const ContainerHeader& header,
                            const std::vector<SampleRecord>& records, std::uint64_t seed,
                            const CancelFlag* cancelFlag, SampleBank& bank);

/** Offsets and sizes of the bank's samples, contiguous from 0 in bank order. */
juce::Result computePayloadLayout (const SampleBank& bank, std::vector<PayloadLayoutEntry>& layout,
                                   std::uint64_t& total);

/** The plain payload of the bank (every PCM value quantised to its sample's storage bit depth)
    and each sample's layout entry with its plain checksum. Outputs are replaced only on success. */
juce::Result encodePayload (const SampleBank& bank, std::vector<PayloadLayoutEntry>& layout,
                            juce::MemoryBlock& payload);
} // namespace vdr::wmc
