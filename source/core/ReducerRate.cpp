/*
 * Chooses the reducer's rate for a block, and the value a host-following program writes into its
 * parameter. Both prefer the processor's rate when it is positive.
 */
#include "core/ReducerRate.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
float reducerRateForBlock (bool followsHost, double processorRate, double frameworkRate, float parameterRate) noexcept
{
    if (followsHost)
    {
        const double hostRate = processorRate > 0.0 ? processorRate : frameworkRate;

        if (std::isfinite (hostRate) && hostRate >= 1000.0)
            return static_cast<float> (std::round (hostRate));
    }

    return parameterRate;
}

std::optional<float> hostRateForReducerParameter (double processorRate, double frameworkRate) noexcept
{
    const double rate = processorRate > 0.0 ? processorRate : frameworkRate;
    if (! std::isfinite (rate) || rate < 4000.0)
        return std::nullopt;

    // 44100.4 becomes 44100, and 384000 is limited to 192000 first.
    return static_cast<float> (std::round (std::min (rate, 192000.0)));
}
} // namespace vdr
