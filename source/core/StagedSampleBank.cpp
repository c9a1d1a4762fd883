#include "core/StagedSampleBank.h"

namespace vdr
{
StagedSampleBank::~StagedSampleBank()
{
    try
    {
        release();
    }
    catch (...)
    {
        // The registry's own lock failed; the bank stays owned by the registry and its destructor
        // frees it.
    }
}

juce::Result StagedSampleBank::stage (std::unique_ptr<SampleBank> bankToStage, SampleBankBudget budget)
{
    release();
    return registry->stage (std::move (bankToStage), &bank, budget);
}

void StagedSampleBank::commit() noexcept
{
    registry->makeCurrent (bank);
    bank = nullptr;
}

void StagedSampleBank::release()
{
    if (bank == nullptr)
        return;

    auto* toRelease = bank;
    bank = nullptr;
    registry->release (toRelease);
}
} // namespace vdr
