/*
 * Runs one background thread that decodes the newest requested sample bank and publishes it into
 * the registry, unless a later submit or cancel has arrived first. submit and cancelPending bump
 * the shared generation under the lock and raise the atomic cancel flag while a load is busy. run
 * takes the pending request, clears the flag and marks the loader busy, and decoding then runs
 * with no lock held. finish compares the job's generation under the lock before publishing. Every
 * load ends with busy cleared and a status and message stored for lastResult, and each wake of the
 * thread also collects registry garbage.
 */
#include "data/wmc/AsyncSampleBankLoader.h"

#include "engine/bank/SampleBankRegistry.h"

namespace vdr
{
namespace
{
constexpr int maxBankIdBytes = 256;

// Adapter that prepareLookup calls as a plain function with a context pointer; decodeAndCheck
// always passes the loader's own cancelFlag as that context.
bool readCancelFlag (void* context)
{
    return static_cast<const CancelFlag*> (context)->load (std::memory_order_acquire);
}

// The stored result slot is only ever assigned through this helper, so it never keeps a decoded
// bank alive.
SampleBankLoadResult outcome (SampleBankLoadStatus status, const juce::String& message)
{
    return { status, message, nullptr };
}
} // namespace

AsyncSampleBankLoader::AsyncSampleBankLoader (std::shared_ptr<IEncryptedSampleDecoder> decoderToUse,
                                              SampleBankRegistry& registryToUse)
    : juce::Thread ("VDR encrypted sample loader"),
      decoder (std::move (decoderToUse)),
      registry (&registryToUse)
{
    // The thread starts inside the constructor, so run may already be waiting on wakeEvent before
    // the first submit.
    startThread (juce::Thread::Priority::normal);
}

AsyncSampleBankLoader::~AsyncSampleBankLoader()
{
    // Cancelling first makes an in-progress decode stop at its next checkpoint. The signal then
    // wakes a thread sleeping for up to idleWaitMs, and stopThread (-1) waits for it with no
    // timeout.
    cancelPending();
    signalThreadShouldExit();
    wakeEvent.signal();
    stopThread (-1);
}

void AsyncSampleBankLoader::submit (SampleBankLoadRequest request)
{
    const juce::ScopedLock sl (lock);

    // This stops only the job now running. The new request starts with the flag cleared again in
    // run.
    if (busy)
        cancelFlag.store (true, std::memory_order_release);

    // A request that is still waiting is simply overwritten. The running job keeps its older
    // generation, so finish reports it cancelled even if the decoder ignored the flag.
    ++generation;
    pending = PendingRequest { std::move (request), generation };
    wakeEvent.signal();
}

void AsyncSampleBankLoader::cancelPending()
{
    const juce::ScopedLock sl (lock);
    // Bumping the generation with no replacement makes any running job stale, so its finish
    // reports cancelled instead of publishing.
    ++generation;
    pending.reset();

    if (busy)
        cancelFlag.store (true, std::memory_order_release);
}

std::optional<std::pair<SampleBankLoadStatus, juce::String>> AsyncSampleBankLoader::lastResult() const
{
    const juce::ScopedLock sl (lock);

    if (! result.has_value())
        return std::nullopt;

    return std::make_pair (result->status, result->message);
}

void AsyncSampleBankLoader::run()
{
    while (! threadShouldExit())
    {
        // Wakes on a submit or destructor signal, or after idleWaitMs, so garbage collection also
        // runs when nothing is queued.
        wakeEvent.wait (idleWaitMs);

        if (threadShouldExit())
            return;

        std::optional<PendingRequest> job;
        {
            const juce::ScopedLock sl (lock);

            // Taking the request and clearing the flag under the same lock that submit uses keeps
            // a flag raised for an earlier job from cancelling this one. A submit that arrives
            // after this block sees busy and cancels this job.
            if (pending.has_value())
            {
                job = std::move (pending);
                pending.reset();
                cancelFlag.store (false, std::memory_order_release);
                busy = true;
            }
        }

        if (job.has_value())
            load (std::move (*job));

        registry->collectGarbage();
    }
}

void AsyncSampleBankLoader::load (PendingRequest job)
{
    try
    {
        registry->collectGarbage();
        finish (job, decodeAndCheck (job.request));
    }
    catch (...)
    {
        // Whatever was decoded has been destroyed by unwinding; only the outcome is recorded.
        const juce::ScopedLock sl (lock);
        // A job that was superseded while it threw is reported cancelled, the same as finish would
        // report it. Otherwise the failure is reported as internalError.
        const auto superseded = job.generation != generation || cancelFlag.load();
        busy = false;
        result = outcome (superseded ? SampleBankLoadStatus::cancelled : SampleBankLoadStatus::internalError, {});
    }
}

SampleBankLoadResult AsyncSampleBankLoader::decodeAndCheck (SampleBankLoadRequest& request)
{
    const auto total = registry->totalResidentBytes();
    const auto budget = request.memoryBudgetBytes;
    const auto reserve = request.safetyReserveBytes;

    // The id must be non-empty and at most maxBankIdBytes UTF-8 bytes; for example, a 257-byte id
    // is rejected.
    if (request.bankId.isEmpty() || static_cast<int> (request.bankId.getNumBytesAsUTF8()) > maxBankIdBytes)
        return outcome (SampleBankLoadStatus::invalidRequest, "Requested bankId is empty or exceeds 256 UTF-8 bytes");

    // The budget < reserve test comes first, so the difference is only taken when the reserve
    // fits. Example: a budget of 100 MB, a reserve of 20 MB and 85 MB already resident gives 80 <
    // 85, which fails. A total that cannot be reported also fails.
    if (! total.has_value() || budget < reserve || budget - reserve < *total)
        return outcome (SampleBankLoadStatus::memoryBudget,
                        "Existing sample banks and the safety reserve exhaust the instance memory budget");

    // Only decoders that report major API version 1 are used.
    if (decoder->apiVersion().major != 1)
        return outcome (SampleBankLoadStatus::incompatibleDecoder,
                        "Encrypted-sample decoder major API version is incompatible");

    // The decoder sees the current resident total through the request it is given.
    request.residentBytes = *total;
    auto decoded = decoder->decode (request, &cancelFlag);

    // The flag is checked before the decoder's status, so a cancelled decode is reported as
    // cancelled whatever the decoder returned.
    if (cancelFlag.load (std::memory_order_acquire))
        return outcome (SampleBankLoadStatus::cancelled, "Sample-bank load was superseded or cancelled");

    if (decoded.status != SampleBankLoadStatus::ok)
        return outcome (decoded.status, decoded.message);

    if (decoded.bank == nullptr)
        return outcome (SampleBankLoadStatus::invalidRequest, "Decoder returned success without a sample bank");

    if (decoded.bank->bankId != request.bankId)
        return outcome (SampleBankLoadStatus::invalidRequest, "Decoded bankId does not match the requested bankId");

    juce::String reason;

    // prepareLookup polls the same flag through readCancelFlag. If it fails while the flag is
    // raised, the failure is reported as a cancellation, not as invalid data.
    if (! SampleBank::prepareLookup (*decoded.bank, reason, readCancelFlag, &cancelFlag))
    {
        if (cancelFlag.load (std::memory_order_acquire))
            return outcome (SampleBankLoadStatus::cancelled, "Sample-bank load was superseded during validation");

        return outcome (SampleBankLoadStatus::invalidRequest, "Decoded bank failed validation: " + reason);
    }

    const auto resident = SampleBank::residentBytes (*decoded.bank);

    // This compares the new bank alone against budget minus reserve; the banks already resident
    // were checked before decoding.
    if (! resident.has_value() || *resident > budget - reserve)
        return outcome (SampleBankLoadStatus::memoryBudget, "Decoded bank exceeds the configured PCM memory budget");

    return decoded;
}

void AsyncSampleBankLoader::finish (const PendingRequest& job, SampleBankLoadResult loaded)
{
    // The same difference as in decodeAndCheck, handed to publish as its limit.
    const auto budgetLimit = job.request.memoryBudgetBytes - job.request.safetyReserveBytes;
    const juce::ScopedLock sl (lock);

    // Publication happens under the loader's lock. A racing submit or cancelPending therefore
    // cannot change the generation or the flag between this check and publish.
    if (job.generation == generation && ! cancelFlag.load (std::memory_order_acquire))
    {
        if (loaded.status == SampleBankLoadStatus::ok)
        {
            bool budgetRefused = false;
            const auto published = registry->publish (std::move (loaded.bank), SampleBankBudget { budgetLimit, true },
                                                      &budgetRefused, true);

            if (published.failed())
            {
                // publish sets budgetRefused, which separates a budget refusal from any other
                // failure to publish.
                loaded.status = budgetRefused ? SampleBankLoadStatus::memoryBudget : SampleBankLoadStatus::invalidRequest;
                loaded.message = "Decoded bank publication failed: " + published.getErrorMessage();
            }
        }
    }
    else
    {
        // A stale job's own status, even ok, is replaced, and its bank is dropped with loaded
        // instead of being published.
        loaded = outcome (SampleBankLoadStatus::cancelled, "Sample-bank load was superseded or cancelled before publication");
    }

    busy = false;
    result = outcome (loaded.status, loaded.message);
}
} // namespace vdr
