// Bank requests by id and the processor's status record.
#include "core/PluginProcessor.h"

void VelnoraDravoKeysAudioProcessor::setStatus (vdr::SampleBankLoadStatus status, const juce::String& message)
{
    // Writes the status under idsLock, the lock that getLastStatus reads under, so a reader sees
    // either the old record or the new one.
    const juce::ScopedLock il (idsLock);
    lastStatus.reset();
    lastStatus = vdr::ProcessorStatus { status, message };
}

// Clears the status first, so a publish that succeeds, or a silent bank that is already current,
// leaves no status behind; only a failure writes one.
void VelnoraDravoKeysAudioProcessor::activateSilentBank()
{
    {
        const juce::ScopedLock il (idsLock);
        lastStatus.reset();
    }

    juce::String failure;
    try
    {
        if (sampleBankRegistry.currentBankId() == vdr::silentBankId)
            return;

        if (auto published = sampleBankRegistry.publishOwned (vdr::SampleBank::makeSilent()); published.failed())
            failure = published.getErrorMessage();
    }
    catch (const std::bad_alloc&)
    {
        failure = "out of memory while making the silent bank";
    }
    catch (...)
    {
        failure = "unexpected exception while making the silent bank";
    }

    // The previous bank is still current: say so instead of leaving an empty status behind.
    if (failure.isNotEmpty())
        setStatus (vdr::SampleBankLoadStatus::internalError,
                   "Publishing the silent bank failed: " + failure + "; the last valid bank remains active");
}

void VelnoraDravoKeysAudioProcessor::serveBankRequest()
{
    vdr::BankRequestResolver resolver;
    juce::String bankId;
    vdr::SampleMapping mapping;
    // The serial is copied together with the bank id so that the later check can tell whether a
    // newer selection or restore replaced this request while the resolver ran.
    std::uint64_t serial = 0;
    {
        const juce::ScopedLock il (idsLock);
        resolver = bankRequestResolver;
        bankId = requestedBankId;
        mapping = activeSampleMapping;
        serial = bankRequestSerial;
    }

    // The resolver may be slow: it runs without any processor lock.
    std::optional<vdr::SampleBankLoadRequest> request;
    const auto outcome = vdr::chooseBankRequestOutcome (bankId, resolver, mapping, request);

    // The state lock is held from the recheck to the end of the call, around whatever the outcome
    // then does.
    const juce::ScopedLock sl (stateLock);
    {
        const juce::ScopedLock il (idsLock);
        if (bankRequestSerial != serial || requestedBankId != bankId)
            return; // a newer selection or restore replaced this request
    }

    if (outcome == vdr::BankRequestOutcome::silent)
    {
        activateSilentBank();
        return;
    }

    // Any other outcome only reports a status; when statusForBankRequestOutcome gives none, the
    // previous status stays.
    if (outcome != vdr::BankRequestOutcome::submit)
    {
        if (const auto status = vdr::statusForBankRequestOutcome (outcome))
            setStatus (status->first, status->second);
        return;
    }

    // A submit outcome is taken to have filled request; the bank id and mapping copied under the
    // lock are put into it.
    request->bankId = bankId;
    request->mapping = std::move (mapping);
    {
        const juce::ScopedLock il (idsLock);
        // Clears any earlier error before the load starts, so an old message does not remain while
        // the new load is running.
        lastStatus.reset();
    }

    try
    {
        sampleBankLoader.submit (std::move (*request));
    }
    catch (...)
    {
        setStatus (vdr::SampleBankLoadStatus::internalError,
                   "Submitting the encrypted-bank load failed; the last valid bank remains active");
    }
}
