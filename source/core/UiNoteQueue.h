#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vdr
{
/** One on-screen key action. A negative note turns every on-screen note off; a velocity below 1
    is a note off. */
struct UiNoteEvent
{
    int note = -1;
    int velocity = 0;
    int generation = 0; ///< the queue's requested generation when the event was pushed
};

/** Notes played on the on-screen keyboard, on their way from the editor to the audio thread.

    A single-producer single-consumer queue of 256 slots (255 usable). The editor must never block
    or fail visibly, so a push that finds the queue full stores nothing and raises the requested
    generation instead: the audio thread then silences every on-screen note and drops everything
    queued under the old generation, which can never leave a note hanging.

    Threading: push belongs to the editor (message thread). applyRequestedGeneration, pop and
    clear belong to the consumer: the audio thread, or prepareToPlay / releaseResources while no
    block runs. Nothing here allocates, locks or throws.
*/
class UiNoteQueue
{
public:
    static constexpr int capacity = 256;

    UiNoteQueue();

    /** Producer: queues a key action, or raises the requested generation when the queue is full. */
    void push (int note, int velocity) noexcept;

    /** Consumer: when the requested generation moved, adopts it and returns true, telling the
        caller to silence every on-screen note before it drains. */
    bool applyRequestedGeneration() noexcept;

    /** Consumer: takes the oldest pending event, whatever its generation; false when empty. */
    bool pop (UiNoteEvent& event) noexcept;

    /** Consumer: discards every pending event. */
    void clear() noexcept;

    int getNumPending() const noexcept { return fifo.getNumReady(); }
    int getRequestedGeneration() const noexcept { return requestedGeneration.load(); }
    int getAppliedGeneration() const noexcept { return appliedGeneration; }

private:
    std::unique_ptr<UiNoteEvent[]> slots;
    juce::AbstractFifo fifo { capacity };
    std::atomic<int> requestedGeneration { 0 };
    int appliedGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE (UiNoteQueue)
};
} // namespace vdr
