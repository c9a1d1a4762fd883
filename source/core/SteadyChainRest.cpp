/*
 * Decides whether a recorded steady rest of the effect chain still applies: settle stores the full
 * settings snapshot and the reducer rate, and holds compares a new snapshot and rate with them.
 * The stage switches must match exactly, and then only the settings of stages switched on are
 * compared, each float by its bits.
 */
#include "core/SteadyChainRest.h"

#include <cstdint>
#include <cstring>

namespace vdr
{
namespace
{
// The same float bit for bit, zeros of either sign told apart, and never a NaN: a setting that
// is not a number matches nothing. Written without branches: a stage's settings are compared
// as one.
bool sameChainSetting (float a, float b) noexcept
{
    std::uint32_t bitsOfA = 0, bitsOfB = 0;
    std::memcpy (&bitsOfA, &a, sizeof a);
    std::memcpy (&bitsOfB, &b, sizeof b);
    // Equal bits mean b is NaN only when a is, so the a == a test alone rules NaN out on both
    // sides.
    return (bitsOfA == bitsOfB) & (a == a);
}

bool sameChainSetting (int a, int b) noexcept { return a == b; }
bool sameChainSetting (bool a, bool b) noexcept { return a == b; }
} // namespace

bool SteadyChainRest::holds (const ParameterSnapshot& s, float reducerRateHz) const noexcept
{
    const auto& w = settledWith;

    // A stage switched on or off since settling fails at once, whatever its settings.
    if (! settled || s.reducerEnabled != w.reducerEnabled || s.reverbEnabled != w.reverbEnabled || s.irEnabled != w.irEnabled
        || s.saturationEnabled != w.saturationEnabled)
        return false;

    // A stage switched off reads none of its settings.
    const auto reducer = [&]
    {
        return sameChainSetting (reducerRateHz, settledReducerRateHz) & sameChainSetting (s.reducerBitDepth, w.reducerBitDepth)
               & sameChainSetting (s.reducerMode, w.reducerMode) & sameChainSetting (s.reducerPostFilterEnabled, w.reducerPostFilterEnabled)
               & sameChainSetting (s.reducerPostFilterCutoffPercent, w.reducerPostFilterCutoffPercent)
               & sameChainSetting (s.reducerPostFilterSlope, w.reducerPostFilterSlope);
    };
    const auto reverb = [&]
    {
        return sameChainSetting (s.reverbDryWet, w.reverbDryWet) & sameChainSetting (s.reverbRoomSize, w.reverbRoomSize)
               & sameChainSetting (s.reverbDamping, w.reverbDamping) & sameChainSetting (s.reverbWidth, w.reverbWidth)
               & sameChainSetting (s.reverbFreeze, w.reverbFreeze);
    };
    const auto speaker = [&]
    {
        return sameChainSetting (s.irIndex, w.irIndex) & sameChainSetting (s.farIrIndex, w.farIrIndex)
               & sameChainSetting (s.irDistanceMix, w.irDistanceMix) & sameChainSetting (s.irWet, w.irWet);
    };
    const auto saturation = [&]
    {
        return sameChainSetting (s.saturationDriveDb, w.saturationDriveDb) & sameChainSetting (s.saturationMix, w.saturationMix)
               & sameChainSetting (s.saturationOutputDb, w.saturationOutputDb);
    };

    // The lambdas run only for enabled stages, so a changed reducer rate still holds while the
    // reducer is off.
    return (! s.reducerEnabled || reducer()) && (! s.reverbEnabled || reverb()) && (! s.irEnabled || speaker())
           && (! s.saturationEnabled || saturation());
}

void SteadyChainRest::settle (const ParameterSnapshot& settings, float reducerRateHz) noexcept
{
    settledWith = settings;
    settledReducerRateHz = reducerRateHz;
    // A NaN rate is stored as given; holds then fails while the reducer is on, as NaN matches
    // nothing.
    settled = true;
}
} // namespace vdr
