#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace vdr
{
/** Tells whether a caller may wake the message thread now, or must leave its work for a poll.

    Waking the message thread posts to the framework's message queue, which takes a lock and may
    allocate: fine on the message thread or a host's own thread, never on the audio thread. The
    audio thread is recognised as the thread that rendered the latest block. Work posted from it
    (a program change or a parameter the host automates in its process call, which then renders on
    the same thread) waits for the next poll.

    Threading: built on the message thread when there is one. mark() on the audio thread, once per
    block: one relaxed store; it never allocates, locks or throws. mayWakeMessageThread() from any
    thread, with the same guarantees. */
class AudioThreadMark
{
public:
    /** Remembers the message thread when built on it (the framework's own check takes a lock, so it
        is made here once and never on the audio thread). */
    AudioThreadMark()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            messageThread = std::this_thread::get_id();
    }

    void mark() noexcept { audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed); }

    bool mayWakeMessageThread() const noexcept
    {
        // A host that renders offline on the message thread still has it run its own messages.
        const auto current = std::this_thread::get_id();
        return current == messageThread || audioThread.load (std::memory_order_relaxed) != current;
    }

private:
    std::thread::id messageThread;
    std::atomic<std::thread::id> audioThread {};
};
} // namespace vdr
