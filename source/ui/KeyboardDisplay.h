#pragma once

#include <array>

namespace vdr
{
class KeyStateTracker;

/** The smootherstep curve 6x^5 - 15x^4 + 10x^3 over x clamped to 0..1, result clamped to 0..1. */
float smootherStep (float x) noexcept;

/** The displayed level of one key: a smoothstep from the level it had when its fade began towards
    1 (pressed, reached in 5 ms) or 0 (released, reached in 20 ms). Times are milliseconds on the
    clock that stamps key-state events. */
struct KeyFade
{
    static constexpr double pressMs = 5.0;
    static constexpr double releaseMs = 20.0;

    double startTime = 0.0;
    float startLevel = 0.0f;
    bool isDown = false;

    float levelAt (double now) const noexcept;
};

/** What the on-screen keyboard shows: a level per MIDI note and the status-lamp level.

    Keys light from the key-state tracker's events, each fade restarted at the event's own time so
    that a press and release shorter than a display tick still flashes; an event taken more than a
    frame late is shown from one frame before the tick, later events of the same tick as far
    after it as they came. Events stamped ahead of the
    caller's clock stay queued until their time comes. When the audio side lost events (its queue
    overflowed) the display rebuilds itself from the key masks instead of replaying them.

    Threading: message thread only; the sole consumer of the tracker's event queue. No allocation.
*/
class KeyboardDisplay
{
public:
    static constexpr int numNotes = 128;

    /** The latest a key event is shown: one frame after it happened, however late it is taken. */
    static constexpr double latestFrameMs = 16.0;

    /** Start-up: drops every event already due and takes the held keys as they stand, fully lit. */
    void syncFrom (KeyStateTracker& tracker, double now) noexcept;

    /** One display tick: takes due events, resynchronises after an overflow, eases the levels and
        sets the lamp. Returns true when any level or the lamp changed. */
    bool update (KeyStateTracker& tracker, double now) noexcept;

    const std::array<float, numNotes>& getLevels() const noexcept { return levels; }
    float getLevel (int note) const noexcept;
    float getLampLevel() const noexcept { return lampLevel; }

    /** The lamp for a given time since the last key activity: on for 60 ms, smoothstep to off at 100 ms. */
    static float lampLevelFor (double msSinceActivity) noexcept;

private:
    std::array<float, numNotes> levels {};
    float lampLevel = 0.0f;
    std::array<KeyFade, numNotes> fades {};
    int lastOverflowCount = 0;
};
} // namespace vdr
