#pragma once

#include "BankFixtures.h"

namespace vdr::test
{
/** Observes a bank's destruction from outside: the bank's displayName shares the text of
    `marker`, so the text's reference count drops back to 1 exactly when the bank is destroyed
    (and a second destruction would free the text while the marker still uses it, which the
    address sanitizer reports). */
struct TrackedBank
{
    std::unique_ptr<SampleBank> bank;
    SampleBank* pointer = nullptr;
    juce::String marker;

    bool destroyed() const { return marker.getReferenceCount() == 1; }
};

inline TrackedBank trackBank (std::unique_ptr<SampleBank> bank, const juce::String& name)
{
    TrackedBank tracked;
    tracked.marker = juce::String ("marker of ") + name; // a text of its own, not shared with anything else
    bank->displayName = tracked.marker;
    tracked.pointer = bank.get();
    tracked.bank = std::move (bank);
    return tracked;
}

inline TrackedBank makeTrackedBank (const juce::String& bankId)
{
    return trackBank (makePreparedBank (bankId), bankId);
}
} // namespace vdr::test
