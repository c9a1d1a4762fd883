/*
 * Decides what to do with a requested bank id and turns that decision into a load status.
 * chooseBankRequestOutcome filters placeholder ids, calls the installed resolver and fills request
 * only for submit; statusForBankRequestOutcome gives the failing outcomes a status and message,
 * and nothing for silent or submit.
 */
#include "core/BankRequest.h"

namespace vdr
{
bool isPlaceholderBankId (const juce::String& bankId)
{
    return bankId.isEmpty() || bankId == silentBankId || bankId == diagnosticBankId;
}

BankRequestOutcome chooseBankRequestOutcome (const juce::String& bankId, const BankRequestResolver& resolver,
                                             const SampleMapping& mapping,
                                             std::optional<SampleBankLoadRequest>& request)
{
    // Cleared first so that every outcome except submit leaves no request behind.
    request.reset();

    if (isPlaceholderBankId (bankId))
        return BankRequestOutcome::silent;

    if (! resolver)
        return BankRequestOutcome::noResolver;

    try
    {
        auto resolved = resolver (bankId, mapping);
        if (! resolved.has_value())
            return BankRequestOutcome::unresolved;

        // An empty bankId from the resolver is accepted and submitted.
        if (resolved->bankId.isNotEmpty() && resolved->bankId != bankId)
            return BankRequestOutcome::otherId;

        request = std::move (resolved);
        return BankRequestOutcome::submit;
    }
    catch (...)
    {
        // The resolver may throw before request is assigned; resetting keeps request empty
        // whenever the outcome is threw.
        request.reset();
        return BankRequestOutcome::threw;
    }
}

std::optional<std::pair<SampleBankLoadStatus, juce::String>> statusForBankRequestOutcome (BankRequestOutcome outcome)
{
    switch (outcome)
    {
        case BankRequestOutcome::noResolver:
            return std::make_pair (SampleBankLoadStatus::notResolved,
                                   juce::String ("No encrypted-bank request resolver is installed; the last valid bank remains active"));
        case BankRequestOutcome::unresolved:
            return std::make_pair (SampleBankLoadStatus::notResolved,
                                   juce::String ("The requested encrypted bank could not be resolved; the last valid bank remains active"));
        case BankRequestOutcome::otherId:
            return std::make_pair (SampleBankLoadStatus::invalidRequest,
                                   juce::String ("The resolver returned a different bankId; the last valid bank remains active"));
        case BankRequestOutcome::threw:
            return std::make_pair (SampleBankLoadStatus::internalError,
                                   juce::String ("The encrypted-bank resolver threw an exception; the last valid bank remains active"));
        // Silent and submit are not failures, so they fall through to nullopt and the caller sets
        // no status.
        case BankRequestOutcome::silent:
        case BankRequestOutcome::submit:
            break;
    }
    return std::nullopt;
}
} // namespace vdr
