#pragma once

#include "data/CancelFlag.h"
#include "data/presets/SampleMapping.h"
#include "engine/bank/SampleBank.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vdr
{
/** Interface version of a sample decoder; the loader accepts major version 1 only. */
struct DecoderApiVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
};

/** Outcome codes of a bank load. Code 3 is not used. */
enum class SampleBankLoadStatus : std::int32_t
{
    ok = 0,
    cancelled = 1,
    incompatibleDecoder = 2,
    invalidRequest = 4,
    memoryBudget = 5,
    ioError = 6,
    notResolved = 7,
    internalError = 8
};

/** One bank that a program asks for, with the memory budget it must fit in. */
struct SampleBankLoadRequest
{
    juce::File bankFile;
    juce::String bankId;
    /** Supplied by the resolver with the request; not read by the loader or the decoder. */
    juce::String resolverNote;
    std::uint64_t memoryBudgetBytes = 0;
    std::uint64_t safetyReserveBytes = 0;
    /** Overwritten by the loader with the registry's total before it decodes. */
    std::uint64_t residentBytes = 0;
    /** Carried along for the program that wants the bank; not read here. */
    SampleMapping mapping;
};

struct SampleBankLoadResult
{
    SampleBankLoadStatus status = SampleBankLoadStatus::internalError;
    juce::String message;
    std::unique_ptr<SampleBank> bank;
};

/** Turns a bank file into a decoded bank.

    decode() runs on the loader's thread with no lock held and must never throw; it polls the
    cancel flag (raised by the message thread) at its checkpoints and stops early when it is set.
*/
class IEncryptedSampleDecoder
{
public:
    virtual ~IEncryptedSampleDecoder() = default;
    virtual DecoderApiVersion apiVersion() const = 0;
    virtual SampleBankLoadResult decode (const SampleBankLoadRequest& request,
                                         const CancelFlag* cancelFlag) = 0;
};
} // namespace vdr
