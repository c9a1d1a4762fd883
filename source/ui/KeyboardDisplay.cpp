/*
 * Turns the tracker's key events into per-note display levels and a lamp level. Each note keeps a
 * KeyFade that gives its level at any time. update restarts a fade at each event, then samples
 * every fade at the tick. syncFrom runs first so the recorded overflow count matches the tracker.
 */
#include "ui/KeyboardDisplay.h"

#include "core/KeyStateTracker.h"

#include <algorithm>

namespace vdr
{
float smootherStep (float x) noexcept
{
    x = std::clamp (x, 0.0f, 1.0f);
    return std::clamp (x * x * x * (x * (6.0f * x - 15.0f) + 10.0f), 0.0f, 1.0f);
}

float KeyFade::levelAt (double now) const noexcept
{
    const double duration = isDown ? pressMs : releaseMs;
    const auto t = static_cast<float> (std::clamp ((now - startTime) / duration, 0.0, 1.0));
    const float target = isDown ? 1.0f : 0.0f;
    // This is a smoothstep from startLevel. A release from 1.0 sampled 10 ms in has t = 0.5 and
    // gives 0.5.
    return startLevel + (target - startLevel) * t * t * (3.0f - 2.0f * t);
}

float KeyboardDisplay::getLevel (int note) const noexcept
{
    return note >= 0 && note < numNotes ? levels[static_cast<size_t> (note)] : 0.0f;
}

float KeyboardDisplay::lampLevelFor (double msSinceActivity) noexcept
{
    if (msSinceActivity < 0.0 || msSinceActivity >= 100.0)
        return 0.0f;
    if (msSinceActivity <= 60.0)
        return 1.0f;
    // For example, 80 ms since activity gives s = 0.5 and a lamp level of 0.5.
    const auto s = static_cast<float> ((msSinceActivity - 60.0) / 40.0);
    return 1.0f - s * s * (3.0f - 2.0f * s);
}

void KeyboardDisplay::syncFrom (KeyStateTracker& tracker, double now) noexcept
{
    KeyStateEvent event;
    while (tracker.popEventDueBy (now, event)) {}

    // Recording the current count keeps the first update from treating older overflows as new.
    lastOverflowCount = tracker.getOverflowCount();

    for (int note = 0; note < numNotes; ++note)
    {
        const bool held = tracker.isNoteHeld (note);
        fades[static_cast<size_t> (note)] = { now, held ? 1.0f : 0.0f, held };
        levels[static_cast<size_t> (note)] = held ? 1.0f : 0.0f;
    }
}

bool KeyboardDisplay::update (KeyStateTracker& tracker, double now) noexcept
{
    KeyStateEvent event;

    // Events taken later than one frame (the window polls slowly while all is still) are moved
    // together so that the first is shown one frame late: a tap shorter than the poll still
    // flashes, with its press and release as far apart as they were played.
    auto delay = -1.0;

    while (tracker.popEventDueBy (now, event))
    {
        if (event.note < 0 || event.note >= numNotes)
            continue;

        // Only the first valid event sets the delay, so later events keep their spacing. With now
        // = 1000, events at 900 and 950 start at 984 and 1034, and the latter is limited to 1000.
        if (delay < 0.0)
            delay = std::max (0.0, now - latestFrameMs - event.timeMs);

        const auto at = std::min (event.timeMs + delay, now);
        auto& fade = fades[static_cast<size_t> (event.note)];
        // Starting from the fade's level at that moment keeps a key that reverses mid-fade
        // continuous.
        fade = { at, fade.levelAt (at), event.isDown };
    }

    const int overflowCount = tracker.getOverflowCount();

    if (overflowCount != lastOverflowCount)
    {
        lastOverflowCount = overflowCount;
        while (tracker.popEventDueBy (now, event)) {}

        for (int note = 0; note < numNotes; ++note)
        {
            auto& fade = fades[static_cast<size_t> (note)];
            // Each fade restarts from its current level toward the held state, so keys change
            // smoothly instead of jumping.
            fade = { now, fade.levelAt (now), tracker.isNoteHeld (note) };
        }
    }

    bool changed = false;

    for (size_t note = 0; note < static_cast<size_t> (numNotes); ++note)
    {
        const float level = fades[note].levelAt (now);
        // The comparison is exact, and the returned flag tells the caller whether anything needs
        // repainting.
        changed = changed || level != levels[note];
        levels[note] = level;
    }

    const float lamp = lampLevelFor (now - tracker.getLastEventTimeMs());
    changed = changed || lamp != lampLevel;
    lampLevel = lamp;

    return changed;
}
} // namespace vdr
