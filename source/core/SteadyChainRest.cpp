#include "core/SteadyChainRest.h"

#include <cmath>

namespace vdr
{
namespace
{
// Zeros of either sign compare equal but are not the same setting; a NaN equals nothing.
bool sameSetting (float a, float b) noexcept { return a == b && std::signbit (a) == std::signbit (b); }
bool sameSetting (int a, int b) noexcept { return a == b; }
bool sameSetting (bool a, bool b) noexcept { return a == b; }
} // namespace

bool SteadyChainRest::holds (const ParameterSnapshot& s, float reducerRateHz) const noexcept
{
    const auto& w = settledWith;

    // Every setting any stage reads, the switches first: they differ most often.
    return settled && sameSetting (s.reducerEnabled, w.reducerEnabled) && sameSetting (s.reverbEnabled, w.reverbEnabled)
           && sameSetting (s.irEnabled, w.irEnabled) && sameSetting (s.saturationEnabled, w.saturationEnabled)
           && sameSetting (reducerRateHz, settledReducerRateHz) && sameSetting (s.reducerBitDepth, w.reducerBitDepth)
           && sameSetting (s.reducerMode, w.reducerMode) && sameSetting (s.reducerPostFilterEnabled, w.reducerPostFilterEnabled)
           && sameSetting (s.reducerPostFilterCutoffPercent, w.reducerPostFilterCutoffPercent)
           && sameSetting (s.reducerPostFilterSlope, w.reducerPostFilterSlope) && sameSetting (s.reverbDryWet, w.reverbDryWet)
           && sameSetting (s.reverbRoomSize, w.reverbRoomSize) && sameSetting (s.reverbDamping, w.reverbDamping)
           && sameSetting (s.reverbWidth, w.reverbWidth) && sameSetting (s.reverbFreeze, w.reverbFreeze)
           && sameSetting (s.irIndex, w.irIndex) && sameSetting (s.farIrIndex, w.farIrIndex)
           && sameSetting (s.irDistanceMix, w.irDistanceMix) && sameSetting (s.irWet, w.irWet)
           && sameSetting (s.saturationDriveDb, w.saturationDriveDb) && sameSetting (s.saturationMix, w.saturationMix)
           && sameSetting (s.saturationOutputDb, w.saturationOutputDb);
}

void SteadyChainRest::settle (const ParameterSnapshot& settings, float reducerRateHz) noexcept
{
    settledWith = settings;
    settledReducerRateHz = reducerRateHz;
    settled = true;
}
} // namespace vdr
