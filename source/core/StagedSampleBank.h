#pragma once

#include "engine/bank/SampleBankRegistry.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vdr
{
/** A bank taken into the registry but not yet made current, held by a program selection while it
    prepares the rest of the switch.

    The holder's reference either becomes the registry's current reference (commit) or is given
    back (release). The destructor releases, so a selection that fails or throws anywhere after
    staging leaves nothing behind: the registry frees the bank at its next collection.

    Threading: message thread. commit() is the only call made under the audio callback lock; it
    neither allocates nor locks.
*/
class StagedSampleBank
{
public:
    explicit StagedSampleBank (SampleBankRegistry& registryToUse) noexcept : registry (&registryToUse) {}
    ~StagedSampleBank();

    /** Hands the bank to the registry without making it current; releases any bank held before. */
    juce::Result stage (std::unique_ptr<SampleBank> bankToStage, SampleBankBudget budget);

    /** Makes the staged bank current; afterwards nothing is held. */
    void commit() noexcept;

    /** Gives the holder's reference back; does nothing when nothing is held. */
    void release();

    SampleBank* get() const noexcept { return bank; }

    StagedSampleBank (const StagedSampleBank&) = delete;
    StagedSampleBank& operator= (const StagedSampleBank&) = delete;

private:
    SampleBankRegistry* registry;
    SampleBank* bank = nullptr;
};
} // namespace vdr
