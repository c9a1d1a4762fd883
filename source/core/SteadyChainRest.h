#pragma once

#include <cmath>

namespace vdr
{
/** Remembers that the whole effect chain rests steadily: a resting piece found that, with the
    settings it played, a further silent piece would only move ramps, fades and places on (the
    reducer and the reverb pass silence over, the speaker and the saturation count it in constant
    time and catch up in one go when they next run). It holds for as long as the voices stay silent and
    the set of settings played stays the same: the owner forgets it whenever that set changes (it
    compares each block's set with the last one anyway) and whenever a stage is prepared or reset
    outside the chain's own run; the reducer's rate, worked out per piece, is compared here. One
    comparison then stands for every stage's own checks.

    Threading: audio thread only (and prepare or release while processing is stopped). Plain
    values: nothing here allocates, locks or throws.
*/
class SteadyChainRest
{
public:
    /** Whether the chain rests steadily and the reducer's rate is still the one it settled with
        (a rate that is not a number never matches). */
    bool holds (float reducerRateHz) const noexcept { return settled && reducerRateHz == settledReducerRateHz; }

    /** The chain was found resting steadily with the set being played and this reducer rate. */
    void settle (float reducerRateHz) noexcept
    {
        settledReducerRateHz = reducerRateHz;
        settled = ! std::isnan (reducerRateHz);
    }

    /** The set of settings changed, something ran or reset a stage, or a piece found one moving. */
    void forget() noexcept { settled = false; }

private:
    float settledReducerRateHz = 0.0f;
    bool settled = false;
};
} // namespace vdr
