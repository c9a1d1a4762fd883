#pragma once

#include "data/wmc/SampleBankLoad.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vdr
{
class SampleBankRegistry;

/** Decodes requested sample banks on a thread of its own and publishes them in the registry.

    submit(), cancelPending(), lastResult() and the destructor are called on the message thread;
    run() is the loader thread. `lock` guards the pending request, the result slot, `busy` and
    the generation. The cancel flag is atomic: it is written under `lock` but polled without it
    by the decoder at its checkpoints. A newer request supersedes an older one through the
    generation: a load publishes only while its generation is still the current one. Lock
    order: this loader's lock, then the registry's mutex (publication only); decoding runs with
    no lock held.
*/
class AsyncSampleBankLoader final : private juce::Thread
{
public:
    /** How long the thread sleeps between collections when nothing is asked of it. */
    static constexpr int idleWaitMs = 500;

    AsyncSampleBankLoader (std::shared_ptr<IEncryptedSampleDecoder> decoder, SampleBankRegistry& registry);
    ~AsyncSampleBankLoader() override;

    /** Queues a request, replacing one that still waits and stopping one in progress. */
    void submit (SampleBankLoadRequest request);

    /** Drops a waiting request and stops the one in progress; nothing of either is published. */
    void cancelPending();

    /** Status and message of the last finished load, if any. */
    std::optional<std::pair<SampleBankLoadStatus, juce::String>> lastResult() const;

private:
    struct PendingRequest
    {
        SampleBankLoadRequest request;
        std::uint64_t generation = 0;
    };

    void run() override;
    void load (PendingRequest job);
    SampleBankLoadResult decodeAndCheck (SampleBankLoadRequest& request);
    void finish (const PendingRequest& job, SampleBankLoadResult outcome);

    std::shared_ptr<IEncryptedSampleDecoder> decoder;
    SampleBankRegistry* registry;
    juce::CriticalSection lock;
    juce::WaitableEvent wakeEvent;
    std::optional<PendingRequest> pending;
    std::optional<SampleBankLoadResult> result;
    CancelFlag cancelFlag { false };
    bool busy = false;
    std::uint64_t generation = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncSampleBankLoader)
};
} // namespace vdr
