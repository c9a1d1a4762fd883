/*
 * Moves on-screen key actions through a fixed ring of slots indexed by an AbstractFifo, with a
 * shared atomic generation counter marking overflows.
 */
#include "core/UiNoteQueue.h"

namespace vdr
{
UiNoteQueue::UiNoteQueue()
    : slots (new UiNoteEvent[static_cast<size_t> (capacity)])
{
}

void UiNoteQueue::push (int note, int velocity) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 < 1)
    {
        // The event is lost; the raised generation tells the consumer to silence every on-screen
        // note.
        requestedGeneration.fetch_add (1);
        return;
    }

    // Stamping the current generation lets the consumer tell events queued before an overflow.
    slots[static_cast<size_t> (start1)] = { note, velocity, requestedGeneration.load() };
    fifo.finishedWrite (1);
}

bool UiNoteQueue::applyRequestedGeneration() noexcept
{
    const auto requested = requestedGeneration.load();

    if (requested == appliedGeneration)
        return false;

    appliedGeneration = requested;
    return true;
}

bool UiNoteQueue::pop (UiNoteEvent& event) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);

    if (size1 < 1)
        return false;

    event = slots[static_cast<size_t> (start1)];
    fifo.finishedRead (1);
    return true;
}

void UiNoteQueue::clear() noexcept
{
    // Generations are left as they are.
    while (fifo.getNumReady() > 0)
        fifo.finishedRead (1);
}
} // namespace vdr
