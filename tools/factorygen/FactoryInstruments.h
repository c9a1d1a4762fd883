#pragma once

#include "data/presets/SampleMapping.h"
#include "engine/bank/SampleBank.h"

#include <array>
#include <memory>

namespace vdr::factory
{
/** The six playable instruments of the library, each one sample mapping over the shared bank. */
enum class Instrument
{
    toyPiano,      ///< Model X: bright toy piano, 8-bit 16 kHz, keys 36..96
    tineEp,        ///< Model X: two-layer tine electric piano (soft / hard strike), keys 36..96
    pulseLead,     ///< Model X: 25 % pulse lead, 8-bit 16 kHz, keys 36..96
    flute,         ///< Model X2: soft flute, keys 36..89
    portablePiano, ///< Model B: two-layer piano, 20 kHz (soft layer 8-bit), keys 21..108
    rackPiano      ///< Rack piano: two layers from 48 to 84 plus single-layer extensions, keys 21..108,
                   ///< 32 kHz attacks with 16 kHz tails (dynamic rate segments)
};

constexpr std::size_t numInstruments = 6;

/** The shared bank (every sample of every instrument, with its own root and loop) and the
    mapping of each instrument over it. The bank's own regions are empty; the caller sets them. */
struct FactoryInstruments
{
    std::unique_ptr<SampleBank> bank;
    std::array<SampleMapping, numInstruments> mappings;

    const SampleMapping& mappingOf (Instrument instrument) const { return mappings[(std::size_t) instrument]; }
};

/** Synthesises every sample, each instrument's samples stored at one loudness over the first
    second they play. Deterministic: the same bytes on every run. */
FactoryInstruments buildFactoryInstruments (const juce::String& bankId);
} // namespace vdr::factory
