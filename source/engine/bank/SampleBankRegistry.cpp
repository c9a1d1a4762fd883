/*
 * Holds every sample bank and swaps which one is current, so the audio thread can take and return
 * banks without locks while other threads publish, stage and destroy them. A bank enters owned
 * through publish or stage and becomes current through publish or makeCurrent. It leaves only in
 * collectLocked, under the mutex, when it is not current, holds no references and cannot be
 * reached by a reader inside acquireCurrent. The readers counter, the current pointer and each
 * bank's refCount carry that rule together, and maxTailSeconds tracks the longest tail among banks
 * that may still sound.
 */
#include "engine/bank/SampleBankRegistry.h"

#include "engine/bank/CheckedByteCount.h"

#include <algorithm>
#include <new>

namespace vdr
{
namespace
{
const char* const budgetExceededMessage = "sample-bank instance resident memory budget exceeded";
} // namespace

SampleBank* SampleBankRegistry::acquireCurrent() noexcept
{
    // The readers count brackets the load and the increment, so a collection that sees zero
    // readers cannot destroy a bank between these two steps.
    readers.fetch_add (1);
    auto* bank = current.load();
    if (bank != nullptr)
        bank->refCount.fetch_add (1);
    readers.fetch_sub (1);
    return bank;
}

juce::Result SampleBankRegistry::publishOwned (std::unique_ptr<SampleBank> bank)
{
    if (bank == nullptr)
        return juce::Result::fail ("cannot publish a null sample bank");

    juce::String error;
    if (! SampleBank::prepareLookup (*bank, error))
        return juce::Result::fail (error);

    // Uses the default budget, enforced at the processor limit, and collects garbage before and
    // after publishing.
    return publish (std::move (bank), SampleBankBudget {}, nullptr, true);
}

juce::Result SampleBankRegistry::publish (std::unique_ptr<SampleBank> bank, SampleBankBudget budget,
                                          bool* budgetRefused, bool collect)
{
    if (budgetRefused != nullptr)
        *budgetRefused = false;

    if (bank == nullptr)
        return juce::Result::fail ("cannot publish a null sample bank");

    const std::lock_guard<std::mutex> lock (mutex);

    // Banks only waiting for collection must not count against the budget.
    if (collect)
        collectLocked();

    // The new bank is counted on top of every owned bank, including the current one it is about to
    // replace.
    if (budget.enforce && ! fitsBudgetLocked (*bank, budget))
    {
        if (budgetRefused != nullptr)
            *budgetRefused = true;
        // The unique_ptr still holds the bank here, so the refused bank is destroyed on return.
        return juce::Result::fail (budgetExceededMessage);
    }

    auto* published = bank.get();
    // Taken before the exchange, so the bank never sits in the current slot without the slot's
    // reference.
    published->refCount.fetch_add (1); // the current slot's reference
    owned.push_back (std::move (bank));

    // Raised before the exchange so the tail figure never lags behind a bank that can sound.
    raiseTailSeconds (published->tailSeconds);

    // The outgoing bank loses the slot's reference, so the collection below can destroy it if
    // nothing else holds it.
    if (auto* previous = current.exchange (published))
        previous->refCount.fetch_sub (1);

    if (collect)
        collectLocked();

    return juce::Result::ok();
}

juce::Result SampleBankRegistry::stage (std::unique_ptr<SampleBank> bank, SampleBank** stagedBank,
                                        SampleBankBudget budget)
{
    if (stagedBank != nullptr)
        *stagedBank = nullptr;

    if (bank == nullptr)
        return juce::Result::fail ("cannot stage a null sample bank");

    // Unlike publishOwned, staging does not prepare the bank, so an unprepared bank is refused.
    if (! bank->prepared)
        return juce::Result::fail ("sample bank was not prepared for realtime use");

    auto* staged = bank.get();
    // Taken before the lock; each failure path below gives it back before the bank is destroyed on
    // return.
    staged->refCount.fetch_add (1); // the caller's reference

    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (budget.enforce && ! fitsBudgetLocked (*staged, budget))
        {
            staged->refCount.fetch_sub (1);
            return juce::Result::fail (budgetExceededMessage);
        }

        try
        {
            // If push_back throws, the unique_ptr keeps the bank and destroys it on return,
            // leaving owned unchanged.
            owned.push_back (std::move (bank));
        }
        catch (const std::bad_alloc&)
        {
            staged->refCount.fetch_sub (1);
            return juce::Result::fail ("out of memory while staging the sample bank");
        }
    }

    // Without somewhere to put the caller's reference the bank could never be collected.
    jassert (stagedBank != nullptr);
    if (stagedBank != nullptr)
        *stagedBank = staged;
    else
        staged->refCount.fetch_sub (1);

    return juce::Result::ok();
}

void SampleBankRegistry::makeCurrent (SampleBank* bank) noexcept
{
    if (bank == nullptr)
        return;

    // Raised before the exchange so the tail figure already covers the new bank by the time the
    // audio thread can take it.
    raiseTailSeconds (bank->tailSeconds);

    // The caller's reference becomes the slot's; only the outgoing bank loses one.
    if (auto* previous = current.exchange (bank))
        previous->refCount.fetch_sub (1);
}

void SampleBankRegistry::release (SampleBank* bank)
{
    if (bank == nullptr)
        return;

    // Dropped before taking the lock, so the collection below can already free this bank.
    bank->refCount.fetch_sub (1);

    const std::lock_guard<std::mutex> lock (mutex);
    collectLocked();
}

void SampleBankRegistry::collectGarbage()
{
    const std::lock_guard<std::mutex> lock (mutex);
    collectLocked();
}

void SampleBankRegistry::collectLocked()
{
    // current first, then readers: a reader that is not counted here loads current after us.
    auto* const seenCurrent = current.load();
    if (readers.load() != 0)
        return;

    // Move the banks to destroy behind the ones to keep, keeping the kept ones in arrival order.
    auto keepEnd = owned.begin();
    for (auto it = owned.begin(); it != owned.end(); ++it)
    {
        // The current bank is kept even with a zero count, as is any bank that is still
        // referenced.
        const auto unused = it->get() != seenCurrent && (*it)->refCount.load() == 0;
        if (! unused)
            std::iter_swap (keepEnd++, it);
    }

    // makeCurrent takes no lock: when it ran during this scan, a bank that became current after
    // seenCurrent was loaded and was replaced again may sit in a reader's window between loading
    // it and counting its reference, with a count of 0. Leave everything to a later collection.
    if (keepEnd == owned.end() || current.load() != seenCurrent)
        return recomputeTailSeconds();

    owned.erase (keepEnd, owned.end());
    recomputeTailSeconds();
}

void SampleBankRegistry::recomputeTailSeconds()
{
    auto* const currentBank = current.load();
    auto longest = 0.0;

    // Banks waiting for collection do not count; this is the only place where the figure can fall.
    for (const auto& bank : owned)
        if (bank.get() == currentBank || bank->refCount.load() != 0)
            longest = std::max (longest, bank->tailSeconds);

    maxTailSeconds.store (longest);
}

void SampleBankRegistry::raiseTailSeconds (double seconds) noexcept
{
    auto known = maxTailSeconds.load();
    // On failure compare_exchange_weak reloads known, so the loop ends once the stored value is at
    // least seconds; this path only ever raises the figure.
    while (seconds > known && ! maxTailSeconds.compare_exchange_weak (known, seconds))
    {
    }
}

bool SampleBankRegistry::fitsBudgetLocked (const SampleBank& bank, SampleBankBudget budget) const
{
    CheckedByteCount total;
    total.add (SampleBank::residentBytes (bank));

    for (const auto& ownedBank : owned)
        total.add (SampleBank::residentBytes (*ownedBank));

    const auto bytes = total.get();
    // A missing or overflowed size counts as over budget. Example: 400 MiB already owned plus a
    // 200 MiB bank exceeds the 512 MiB limit.
    return bytes.has_value() && *bytes <= budget.limitBytes;
}

juce::String SampleBankRegistry::currentBankId() const
{
    // Holding the mutex keeps any collection from destroying the bank while its id is copied.
    const std::lock_guard<std::mutex> lock (mutex);
    auto* bank = current.load();
    return bank != nullptr ? bank->bankId : juce::String();
}

std::optional<std::uint64_t> SampleBankRegistry::totalResidentBytes() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    CheckedByteCount total;

    for (const auto& bank : owned)
        total.add (SampleBank::residentBytes (*bank));

    return total.get();
}

double SampleBankRegistry::getMaxTailSeconds() const noexcept
{
    return maxTailSeconds.load();
}
} // namespace vdr
