/*
 * Moves one value from from to to over durationMs of clock time: advance sets the eased value for
 * a given time, and headFor retargets the movement from wherever the value stands.
 */
#include "editor/LayoutAnimation.h"

#include "ui/KeyboardDisplay.h"

#include <algorithm>

namespace vdr
{
bool LayoutAnimation::advance (double now) noexcept
{
    if (! active)
        return false;

    // For example, 140 ms after the start t is 0.5.
    const auto t = static_cast<float> (std::clamp ((now - startTime) / durationMs, 0.0, 1.0));
    const float p = smootherStep (t);
    easedProgress = p;
    value = from + (to - from) * p;

    // The last tick lands exactly on to and ends the movement, yet still returns true so the
    // caller lays out once more.
    if (t >= 1.0f)
    {
        value = to;
        active = false;
    }

    return true;
}

float LayoutAnimation::headFor (float target, double now) noexcept
{
    advance (now);

    // A movement already heading for this target keeps running, and the cross-fade is not
    // restarted.
    if (active && to == target)
        return 1.0f;

    from = value;
    to = target;
    startTime = now;

    if (value == target)
    {
        active = false;
        easedProgress = 1.0f;
        return 1.0f;
    }

    active = true;
    easedProgress = 0.0f;
    return 0.0f;
}
} // namespace vdr
