#pragma once

#include "engine/bank/DecodedSample.h"
#include "engine/bank/SampleRegion.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vdr
{
/** One decoded sample bank in memory: the PCM of every sample, the regions that map keys and
    velocities to samples, and a 128 x 128 table that answers "which region plays key k at
    velocity v" in constant time.

    Threading: built, validated and prepared on one non-audio thread (message or loader thread)
    before it is shared. Once handed to the registry nothing changes its samples, regions or table;
    the audio thread only reads it (findRegion, sample data) and moves refCount with interlocked
    operations (releaseRef), which never allocate, lock or throw.

    refCount counts holders of a raw pointer (the registry's current slot, the voice engine's slot,
    voices, pending triggers, a staged-bank holder); only the registry destroys a bank, and only
    when it is neither current nor referenced.
*/
struct SampleBank
{
    static constexpr int numKeys = 128;
    static constexpr int numVelocities = 128;
    static constexpr int numLookupCells = numKeys * numVelocities;

    /** Asked during long checks; returns true when the caller wants the work abandoned. */
    using CancelFunction = bool (*) (void* context);

    juce::String bankId;
    juce::String displayName;
    std::vector<DecodedSample> samples;
    std::vector<SampleRegion> regions;
    std::atomic<std::uint32_t> refCount { 0 };
    std::array<std::int32_t, numLookupCells> lookup {}; // region index for key * 128 + velocity, -1 for none
    bool prepared = false;
    double tailSeconds = 0.0;

    /** A new empty, unprepared bank. Allocation failure throws. */
    static std::unique_ptr<SampleBank> create();

    /** The prepared placeholder "unassigned.silent" in which no key finds a region. */
    static std::unique_ptr<SampleBank> makeSilent();

    /** Checks every rule of a bank; on failure returns false with the first failure's message. */
    static bool validate (const SampleBank& bank, juce::String& error,
                          CancelFunction cancel = nullptr, void* context = nullptr);

    /** Validates, then fills the lookup table and marks the bank prepared. */
    static bool prepareLookup (SampleBank& bank, juce::String& error,
                               CancelFunction cancel = nullptr, void* context = nullptr);

    /** The region that plays key/velocity, or nullptr. Safe on the audio thread: on a prepared
        bank with key and velocity in 0..127 it is one table read. */
    static const SampleRegion* findRegion (const SampleBank& bank, int key, int velocity) noexcept;

    /** Memory held by the bank in bytes; empty when the sum does not fit in 64 bits. */
    static std::optional<std::uint64_t> residentBytes (const SampleBank& bank);

    /** Gives back one reference (interlocked decrement only; never destroys). Null is ignored.
        Audio-thread safe. */
    static void releaseRef (SampleBank* bank) noexcept;
};
} // namespace vdr
