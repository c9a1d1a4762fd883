/*
 * Adapts the WMC/EWMC container reader to the sample-bank decoder interface. decode checks
 * cancellation, the file's existence and the memory budget, derives per-file read limits from what
 * is left, reads the container with the stored seed, and maps the outcome onto a
 * SampleBankLoadStatus. Only a read that succeeds and yields the requested bankId hands a bank
 * over. The seed and default limits are set in the constructor and only read afterwards.
 */
#include "data/wmc/WmcEwmcSampleDecoder.h"

#include "vdr/BuildConfig.h"

#include <algorithm>
#include <new>

namespace vdr
{
namespace
{
// Every failure carries no bank, so a bank only ever comes with an ok status.
SampleBankLoadResult failure (SampleBankLoadStatus status, const juce::String& message)
{
    return { status, message, nullptr };
}

SampleBankLoadResult cancelledResult()
{
    return failure (SampleBankLoadStatus::cancelled, "WMC/EWMC load was cancelled");
}

// A null flag means the load cannot be cancelled.
bool isRaised (const CancelFlag* flag) noexcept
{
    return flag != nullptr && flag->load (std::memory_order_acquire);
}
} // namespace

WmcEwmcSampleDecoder::WmcEwmcSampleDecoder()
    : seed (build::bankCipherSeed)
{
    // These maxima are upper bounds; decode narrows them per request.
    limits.maxFileBytes = maxFileBytes;
    limits.maxDecodedBytes = maxDecodedBytes;
}

DecoderApiVersion WmcEwmcSampleDecoder::apiVersion() const
{
    return { 1, 1, 0 };
}

SampleBankLoadStatus WmcEwmcSampleDecoder::classifyReadFailure (const juce::String& message)
{
    // An "I/O:" prefix wins over memory wording, and a message matching neither, including an
    // empty one, counts as an invalid request.
    if (message.startsWith ("I/O:"))
        return SampleBankLoadStatus::ioError;

    if (message.contains ("memory") || message.contains ("maximum file"))
        return SampleBankLoadStatus::memoryBudget;

    return SampleBankLoadStatus::invalidRequest;
}

SampleBankLoadResult WmcEwmcSampleDecoder::decode (const SampleBankLoadRequest& request,
                                                   const CancelFlag* cancelFlag)
{
    try
    {
        if (isRaised (cancelFlag))
            return cancelledResult();

        if (! request.bankFile.existsAsFile())
            return failure (SampleBankLoadStatus::ioError, "WMC/EWMC file does not exist");

        const auto budget = request.memoryBudgetBytes;
        const auto reserve = request.safetyReserveBytes;

        // reserve > budget is tested first so that budget - reserve cannot wrap in the unsigned
        // subtraction; budget 1000, reserve 100, resident 900 fails because 900 >= 900.
        if (reserve > budget || request.residentBytes >= budget - reserve)
            return failure (SampleBankLoadStatus::memoryBudget, "No decoded-memory budget remains");

        // Example: budget 1000, reserve 100, resident 300 leaves 600 bytes for the staged file and
        // its decoded bank together.
        const auto remaining = budget - reserve - request.residentBytes;
        const auto fileSize = request.bankFile.getSize();

        // The file must leave room for decoded data: with 600 remaining, a 600-byte file fails
        // here and a 599-byte one goes on.
        if (fileSize < 0 || static_cast<std::uint64_t> (fileSize) >= remaining)
            return failure (SampleBankLoadStatus::memoryBudget,
                            "WMC/EWMC file plus decoded bank exceed the remaining peak-memory budget");

        const auto size = static_cast<std::uint64_t> (fileSize);
        wmc::ReadLimits fileLimits;
        fileLimits.maxFileBytes = std::min (size, limits.maxFileBytes);
        // With 600 remaining and a 200-byte file, decoding may use min(400, maxDecodedBytes) = 400
        // bytes.
        fileLimits.maxDecodedBytes = std::min (remaining - size, limits.maxDecodedBytes);

        if (fileLimits.maxDecodedBytes == 0)
            return failure (SampleBankLoadStatus::memoryBudget,
                            "No decoded-memory budget remains after staging WMC/EWMC");

        ComboDocument document;
        const auto read = wmc::readFile (request.bankFile, document, fileLimits, seed, cancelFlag);

        // Cancellation is tested before failure, so a read cut short reports cancelled rather than
        // an error.
        if (isRaised (cancelFlag) || read.getErrorMessage().startsWith ("Cancelled"))
            return cancelledResult();

        if (read.failed())
            return failure (classifyReadFailure (read.getErrorMessage()), read.getErrorMessage());

        // A cleanly read bank with another id is still rejected.
        if (document.bank == nullptr || document.bank->bankId != request.bankId)
            return failure (SampleBankLoadStatus::invalidRequest,
                            "Decoded WMC/EWMC bankId does not match the requested bankId");

        return { SampleBankLoadStatus::ok, "WMC/EWMC bank decoded", std::move (document.bank) };
    }
    catch (const std::bad_alloc&)
    {
        // Allocation failures anywhere in the read are reported as a budget problem instead of
        // leaving decode.
        return failure (SampleBankLoadStatus::memoryBudget, "Out of memory while decoding WMC/EWMC");
    }
    catch (...)
    {
        // Any other exception becomes internalError, so decode does not throw.
        return failure (SampleBankLoadStatus::internalError, "Unexpected WMC/EWMC decoder failure");
    }
}
} // namespace vdr
