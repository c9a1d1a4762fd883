#pragma once

#include "data/presets/SampleMapping.h"
#include "data/wmc/SampleBankLoad.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace vdr
{
/** Turns a bank id (and the program's mapping) into a load request for the loader thread, or
    nothing when it cannot. May be slow; called on the message thread with no processor lock held. */
using BankRequestResolver = std::function<std::optional<SampleBankLoadRequest> (const juce::String& bankId,
                                                                                const SampleMapping& mapping)>;

/** Id of the built-in bank in which no key sounds. */
inline const char* const silentBankId = "unassigned.silent";

/** A bank id of development builds; it is never requested and stands for the silent bank. */
inline const char* const diagnosticBankId = "diagnostic.unencrypted";

/** True for the ids that stand for "no real bank": empty, the silent bank and the diagnostic id. */
bool isPlaceholderBankId (const juce::String& bankId);

/** What serving a bank request will do. */
enum class BankRequestOutcome
{
    silent,     ///< make the built-in silent bank current
    noResolver, ///< nothing can load the bank; the current one stays
    unresolved, ///< the resolver found nothing
    otherId,    ///< the resolver answered for another bank
    threw,      ///< the resolver threw
    submit      ///< hand `request` to the loader
};

/** Decides the outcome of a bank request; `request` is filled only for `submit`. Never throws. */
BankRequestOutcome chooseBankRequestOutcome (const juce::String& bankId, const BankRequestResolver& resolver,
                                             const SampleMapping& mapping,
                                             std::optional<SampleBankLoadRequest>& request);

/** The status code and message recorded for an outcome that keeps the current bank; nothing for
    silent and submit. */
std::optional<std::pair<SampleBankLoadStatus, juce::String>> statusForBankRequestOutcome (BankRequestOutcome outcome);
} // namespace vdr
