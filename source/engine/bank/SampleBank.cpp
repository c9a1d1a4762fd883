/*
 * Builds and queries a bank's key/velocity lookup, measures its memory and gives back references.
 * prepareLookup validates and then writes, for each of the 128 x 128 cells, the index of the
 * cheapest region covering it. findRegion reads that table when the bank is prepared and otherwise
 * falls back to a linear scan with the same cost and tie rule, so both paths agree. residentBytes
 * and releaseRef serve the registry's budget and lifetime handling.
 */
#include "engine/bank/SampleBank.h"

#include "engine/bank/CheckedByteCount.h"

namespace vdr
{
namespace
{
// Narrower key ranges win over wider ones; a velocity span (< 128) never outweighs one key of span.
int regionCost (const SampleRegion& region) noexcept
{
    // Example: keys 60..64 over velocities 1..127 cost 4 x 128 + 126 = 638; key 60 alone over the
    // same velocities costs 126, so the single-key region wins.
    return (region.keyHigh - region.keyLow) * SampleBank::numVelocities
         + (region.velocityHigh - region.velocityLow);
}

bool regionCovers (const SampleRegion& region, int key, int velocity) noexcept
{
    return region.keyLow <= key && key <= region.keyHigh
        && region.velocityLow <= velocity && velocity <= region.velocityHigh;
}

std::uint64_t stringBytes (const juce::String& text) noexcept
{
    // Each string counts as its UTF-8 length plus a fixed 17 bytes.
    return static_cast<std::uint64_t> (text.getNumBytesAsUTF8()) + 17u;
}
} // namespace

std::unique_ptr<SampleBank> SampleBank::create()
{
    return std::make_unique<SampleBank>();
}

std::unique_ptr<SampleBank> SampleBank::makeSilent()
{
    auto bank = create();
    bank->bankId = "unassigned.silent";
    bank->displayName = "Silent / no samples loaded";

    juce::String error;
    // Validation accepts the "unassigned.silent" id with no samples or regions, so preparation is
    // expected to succeed; only debug builds check it.
    [[maybe_unused]] const auto ok = prepareLookup (*bank, error);
    jassert (ok);
    return bank;
}

bool SampleBank::prepareLookup (SampleBank& bank, juce::String& error, CancelFunction cancel, void* context)
{
    // Cleared first so that a failed or cancelled preparation leaves the bank unprepared, which
    // sends findRegion to its linear scan instead of a half-filled table.
    bank.prepared = false;
    bank.tailSeconds = 0.0;

    if (! validate (bank, error, cancel, context))
        return false;

    bank.lookup.fill (-1);

    // The cost of a filled cell is that of the region already in it, so no separate cost table is needed.
    for (size_t index = 0; index < bank.regions.size(); ++index)
    {
        // Cancellation is polled once per region, not once per cell.
        if (cancel != nullptr && cancel (context))
        {
            error = "Cancelled while preparing sample bank lookup";
            return false;
        }

        const auto& region = bank.regions[index];
        const auto cost = regionCost (region);

        for (int key = region.keyLow; key <= region.keyHigh; ++key)
        {
            for (int velocity = region.velocityLow; velocity <= region.velocityHigh; ++velocity)
            {
                // Example: key 60 at velocity 100 is cell 60 x 128 + 100 = 7780.
                auto& cell = bank.lookup[static_cast<size_t> (key * numVelocities + velocity)];
                // Strict less-than keeps the earlier region on a tie, matching the scan in
                // findRegion.
                if (cell < 0 || cost < regionCost (bank.regions[static_cast<size_t> (cell)]))
                    cell = static_cast<std::int32_t> (index);
            }
        }
    }

    bank.tailSeconds = 0.0;
    bank.prepared = true;
    return true;
}

const SampleRegion* SampleBank::findRegion (const SampleBank& bank, int key, int velocity) noexcept
{
    // Out-of-range keys or velocities, such as a negative key, skip the table and go to the scan,
    // where no validated region covers them.
    const auto inTable = key >= 0 && key < numKeys && velocity >= 0 && velocity < numVelocities;

    if (bank.prepared && inTable)
    {
        const auto index = bank.lookup[static_cast<size_t> (key * numVelocities + velocity)];
        // Cells that no region covers hold -1; velocity 0 is such a cell in any validated bank,
        // since regions start at velocity 1.
        if (index < 0 || static_cast<size_t> (index) >= bank.regions.size())
            return nullptr;
        return &bank.regions[static_cast<size_t> (index)];
    }

    const SampleRegion* best = nullptr;
    auto bestCost = 0;

    // Ties keep the first covering region, as prepareLookup does.
    for (const auto& region : bank.regions)
    {
        if (! regionCovers (region, key, velocity))
            continue;

        const auto cost = regionCost (region);
        if (best == nullptr || cost < bestCost)
        {
            best = &region;
            bestCost = cost;
        }
    }

    return best;
}

// Sums fixed struct sizes with the element counts of each sample's channel and segment vectors and
// its strings; any overflow makes the result empty instead of wrapping.
std::optional<std::uint64_t> SampleBank::residentBytes (const SampleBank& bank)
{
    CheckedByteCount bytes;
    bytes.add (sizeof (SampleBank))
        .addProduct (bank.samples.size(), sizeof (DecodedSample))
        .addProduct (bank.regions.size(), sizeof (SampleRegion))
        .add (stringBytes (bank.bankId))
        .add (stringBytes (bank.displayName));

    for (const auto& sample : bank.samples)
    {
        bytes.add (stringBytes (sample.id))
            .addProduct (sample.channels[0].size(), sizeof (float))
            .addProduct (sample.channels[1].size(), sizeof (float))
            .addProduct (sample.rateSegments.size(), sizeof (RateSegment));
    }

    return bytes.get();
}

void SampleBank::releaseRef (SampleBank* bank) noexcept
{
    // A count that falls to 0 does not destroy the bank; it waits for the registry's next
    // collection.
    if (bank != nullptr)
        bank->refCount.fetch_sub (1);
}
} // namespace vdr
