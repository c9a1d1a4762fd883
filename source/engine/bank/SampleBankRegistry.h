#pragma once

#include "engine/bank/SampleBank.h"
#include "engine/bank/SampleBankBudget.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vdr
{
/** The processor's single holder of sample banks: owns every bank handed to it, says which one is
    current, and lets the audio thread take the current bank without a lock.

    Threading:
    - acquireCurrent is the audio thread's only way in: lock-free, never allocates, frees or throws.
      The audio thread gives references back with SampleBank::releaseRef, never with release.
    - publishOwned, stage, makeCurrent, release, collectGarbage and currentBankId are called on the
      message thread; collectGarbage, totalResidentBytes and publish on the loader thread.
    - Banks are destroyed only by a collection on a non-audio thread, under the mutex, and only
      when they are neither current nor referenced and no reader is inside acquireCurrent.
    - The mutex is always the last lock taken; nothing here calls out while holding it, except into
      the banks it owns.
    - getMaxTailSeconds may be read from any thread.
*/
class SampleBankRegistry
{
public:
    SampleBankRegistry() = default;
    ~SampleBankRegistry() = default;

    SampleBankRegistry (const SampleBankRegistry&) = delete;
    SampleBankRegistry& operator= (const SampleBankRegistry&) = delete;

    /** The current bank with one reference taken for the caller, or nullptr. Audio thread. */
    SampleBank* acquireCurrent() noexcept;

    /** Prepares the bank's lookup and publishes it with the processor's enforced budget. */
    juce::Result publishOwned (std::unique_ptr<SampleBank> bank);

    /** Makes the bank current at once. A refused or null bank is destroyed before returning.
        An allocation failure while taking ownership propagates to the caller (the bank is
        destroyed and the registry unchanged). */
    juce::Result publish (std::unique_ptr<SampleBank> bank, SampleBankBudget budget,
                          bool* budgetRefused, bool collect);

    /** Takes ownership of a prepared bank and hands the caller one reference to it through
        stagedBank, without making it current. Neither collects nor touches the tail figure. */
    juce::Result stage (std::unique_ptr<SampleBank> bank, SampleBank** stagedBank, SampleBankBudget budget);

    /** Makes a staged bank current, passing the caller's reference to the current slot. Takes no
        lock; the old bank stays owned until a later collection. Null is ignored. */
    void makeCurrent (SampleBank* bank) noexcept;

    /** Gives back one reference, then collects. Null is ignored. Not for the audio thread. */
    void release (SampleBank* bank);

    /** Destroys owned banks that are neither current nor referenced, when no reader is inside
        acquireCurrent. */
    void collectGarbage();

    /** A copy of the current bank's id, or an empty string when there is none. */
    juce::String currentBankId() const;

    /** Sum of residentBytes over all owned banks; empty when any figure is empty or the sum overflows. */
    std::optional<std::uint64_t> totalResidentBytes() const;

    /** Largest tailSeconds among the banks that can still sound. */
    double getMaxTailSeconds() const noexcept;

private:
    void collectLocked();
    void recomputeTailSeconds();
    bool fitsBudgetLocked (const SampleBank& bank, SampleBankBudget budget) const;
    void raiseTailSeconds (double seconds) noexcept;

    std::atomic<SampleBank*> current { nullptr };
    std::atomic<std::uint32_t> readers { 0 };
    // Written by makeCurrent (no lock) and by publish/collections (under the mutex) on different
    // threads, and read by the host's tail query: hence atomic.
    std::atomic<double> maxTailSeconds { 0.0 };
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<SampleBank>> owned;
};
} // namespace vdr
