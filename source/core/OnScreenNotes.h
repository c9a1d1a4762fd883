#pragma once

#include "core/KeyStateTracker.h"
#include "core/UiNoteQueue.h"

namespace vdr
{
/** Plays the notes queued by the on-screen keyboard and shows them on the key display.

    When the queue's generation moved (a push found it full), every on-screen note is turned off
    first, in the engine through playNote (-1, 0) and on the display; then the queue is drained
    completely and entries of an older generation are dropped. playNote (note, velocity) receives
    every applied entry in order; the display is stamped with nowMs.

    Called on the audio thread; allocates, locks and throws nothing beyond what playNote does.
*/
template <typename PlayNote>
void applyOnScreenNotes (UiNoteQueue& queue, KeyStateTracker& tracker, double nowMs, PlayNote&& playNote) noexcept
{
    if (queue.applyRequestedGeneration())
    {
        playNote (-1, 0);
        tracker.setOnScreenKey (-1, false, nowMs);
    }

    UiNoteEvent event;

    while (queue.pop (event))
    {
        if (event.generation != queue.getAppliedGeneration())
            continue;

        playNote (event.note, event.velocity);
        tracker.setOnScreenKey (event.note, event.velocity > 0, nowMs);
    }
}
} // namespace vdr
