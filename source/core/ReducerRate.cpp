#include "core/ReducerRate.h"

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
} // namespace vdr
