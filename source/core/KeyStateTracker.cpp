/*
 * Keeps one atomic bit mask per note and queues an event only when a note's held state flips, so
 * the editor sees one down and one up per key however many sources hold it. Every setter reaches
 * setSourceState, the only caller of push. popEventDueBy inspects the oldest slot and consumes it
 * only once it is due.
 */
#include "core/KeyStateTracker.h"

#include <limits>

namespace vdr
{
KeyStateTracker::KeyStateTracker()
    : events (new KeyStateEvent[static_cast<size_t> (eventQueueCapacity)])
{
    for (auto& mask : keyMasks)
        mask.store (0, std::memory_order_relaxed);
}

void KeyStateTracker::setSourceState (int note, std::uint32_t bits, bool down, double timeMs) noexcept
{
    jassert (note >= 0 && note < numNotes);
    auto& mask = keyMasks[static_cast<size_t> (note)];
    const auto before = mask.load (std::memory_order_relaxed);
    // Bits outside the argument stay as they were, so one source's release leaves other holds
    // alone: mask 0b101 cleared with 0b001 gives 0b100, still held, so no event.
    const auto after = down ? (before | bits) : (before & ~bits);
    mask.store (after, std::memory_order_relaxed);

    if ((before != 0) != (after != 0))
        push ({ timeMs, note, after != 0 });
}

void KeyStateTracker::clearSourceOnAllNotes (std::uint32_t bits, double timeMs) noexcept
{
    for (int note = 0; note < numNotes; ++note)
        setSourceState (note, bits, false, timeMs);
}

void KeyStateTracker::setOnScreenKey (int note, bool down, double timeMs) noexcept
{
    setLastEventTimeMs (timeMs);

    if (note < 0)
        clearSourceOnAllNotes (onScreenBit, timeMs);
    else if (note < numNotes)
        setSourceState (note, onScreenBit, down, timeMs);
}

void KeyStateTracker::releaseAll (double timeMs) noexcept
{
    clearSourceOnAllNotes (allSourceBits, timeMs);
}

std::uint32_t KeyStateTracker::getKeyMask (int note) const noexcept
{
    if (note < 0 || note >= numNotes)
        return 0;
    return keyMasks[static_cast<size_t> (note)].load (std::memory_order_relaxed);
}

void KeyStateTracker::push (const KeyStateEvent& event) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    // A full queue drops the event and counts it; the mask is already stored, so getKeyMask still
    // reports the true state.
    if (size1 < 1)
    {
        overflowCount.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    events[static_cast<size_t> (start1)] = event;
    fifo.finishedWrite (1);
}

bool KeyStateTracker::popEvent (KeyStateEvent& event) noexcept
{
    return popEventDueBy (std::numeric_limits<double>::infinity(), event);
}

bool KeyStateTracker::popEventDueBy (double nowMs, KeyStateEvent& event) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);

    // The head is inspected before finishedRead, so an event stamped in the future stays at the
    // head and holds back every event behind it.
    if (size1 < 1 || events[static_cast<size_t> (start1)].timeMs > nowMs)
        return false;

    event = events[static_cast<size_t> (start1)];
    fifo.finishedRead (1);
    return true;
}
} // namespace vdr
