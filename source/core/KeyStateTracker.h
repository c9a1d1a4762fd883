#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vdr
{
/** One key going down or up, stamped on the high-resolution millisecond clock. */
struct KeyStateEvent
{
    double timeMs = 0.0;
    int note = 0;
    bool isDown = false; ///< the key's held state after the change
};

/** Which keys are held, by MIDI channel and by the on-screen keyboard, for display only.

    Each of the 128 notes has a mask: bit c (0..15) while MIDI channel c + 1 holds it, bit 16 while
    the on-screen keyboard holds it. Bits 17 and above belong to nobody here and every operation
    keeps them. A note is held while its mask is not 0; every change of that held state pushes one
    KeyStateEvent into a single-producer single-consumer queue of 4096 slots (4095 usable).

    Threading: the producer side (every setter, releaseAll) runs on the audio thread, or on the
    message thread in prepareToPlay and releaseResources while no block runs; it never allocates,
    locks or throws. The consumer side (popEvent, the getters) belongs to the editor. Masks and the
    last event time are relaxed atomics: a stale read only costs one display tick.
*/
class KeyStateTracker
{
public:
    static constexpr int numNotes = 128;
    static constexpr int eventQueueCapacity = 4096;
    static constexpr std::uint32_t onScreenBit = 1u << 16;
    static constexpr std::uint32_t allSourceBits = 0x1FFFFu; ///< MIDI channels 1..16 and the on-screen keyboard

    static constexpr std::uint32_t midiChannelBit (int channelIndex) noexcept { return 1u << (channelIndex & 0x0F); }

    KeyStateTracker();

    // Producer side -------------------------------------------------------------------------

    /** Sets (down) or clears the given bits of one note; 0 <= note < 128 is the caller's duty. */
    void setSourceState (int note, std::uint32_t bits, bool down, double timeMs) noexcept;

    /** Clears the given bits on every note, pushing an event for every note that goes up. */
    void clearSourceOnAllNotes (std::uint32_t bits, double timeMs) noexcept;

    /** The on-screen keyboard's key; a negative note releases all on-screen keys, 128 and above
        only moves the last event time. */
    void setOnScreenKey (int note, bool down, double timeMs) noexcept;

    /** Releases every MIDI and on-screen hold; leaves the last event time alone. */
    void releaseAll (double timeMs) noexcept;

    void setLastEventTimeMs (double timeMs) noexcept { lastEventTimeMs.store (timeMs, std::memory_order_relaxed); }

    // Consumer side -------------------------------------------------------------------------

    /** Takes the oldest pending event; false when there is none. */
    bool popEvent (KeyStateEvent& event) noexcept;

    /** Takes the oldest pending event only when its time is not later than nowMs; an event
        stamped ahead of the caller's clock stays queued. False when nothing was taken. */
    bool popEventDueBy (double nowMs, KeyStateEvent& event) noexcept;

    int getNumPendingEvents() const noexcept { return fifo.getNumReady(); }
    std::uint32_t getKeyMask (int note) const noexcept;
    bool isNoteHeld (int note) const noexcept { return getKeyMask (note) != 0; }
    double getLastEventTimeMs() const noexcept { return lastEventTimeMs.load (std::memory_order_relaxed); }
    int getOverflowCount() const noexcept { return overflowCount.load (std::memory_order_relaxed); }

private:
    void push (const KeyStateEvent& event) noexcept;

    std::array<std::atomic<std::uint32_t>, numNotes> keyMasks;
    std::unique_ptr<KeyStateEvent[]> events;
    juce::AbstractFifo fifo { eventQueueCapacity };
    std::atomic<double> lastEventTimeMs { -1.0e12 };
    std::atomic<int> overflowCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (KeyStateTracker)
};
} // namespace vdr
