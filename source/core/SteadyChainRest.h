#pragma once

#include "parameters/ParameterSnapshot.h"

namespace vdr
{
/** Remembers that the whole effect chain rests steadily: a resting piece found that, with the
    settings it played, a further silent piece would change no stage at all (the reducer and the
    reverb pass silence over, the saturation's ramps stand still, the speaker only keeps its
    place, which it counts in constant time). While the voices stay silent and those settings stay
    exactly the same, one comparison stands for every stage's own checks.

    Threading: audio thread only (and prepare or release while processing is stopped). Plain
    values: nothing here allocates, locks or throws.
*/
class SteadyChainRest
{
public:
    /** Whether the chain rests steadily under exactly these settings: the same stages switched
        on, and every setting they read the same bit for bit (a setting that is not a number never
        matches, so a stage it disturbs is always run). */
    bool holds (const ParameterSnapshot& settings, float reducerRateHz) const noexcept;

    /** The chain was found resting steadily under these settings. */
    void settle (const ParameterSnapshot& settings, float reducerRateHz) noexcept;

    /** Something ran or reset a stage, or a piece found it moving. */
    void forget() noexcept { settled = false; }

private:
    ParameterSnapshot settledWith;
    float settledReducerRateHz = 0.0f;
    bool settled = false;
};
} // namespace vdr
