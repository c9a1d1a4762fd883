#include "engine/voice/SampleCounts.h"

#include <algorithm>
#include <cmath>

namespace vdr::samplecount
{
std::int32_t fromMilliseconds (double sampleRate, float milliseconds) noexcept
{
    const float product = (float) sampleRate * std::max (milliseconds, 0.0f) * 0.001f;

    if (! (product >= 1.0f))
        return 1;

    // Converting a float beyond the integer range is undefined; no real rate gets near it.
    if (product >= 2.0e9f)
        return 2000000000;

    return (std::int32_t) std::nearbyint (product);
}

std::uint64_t triggerDelay (float milliseconds, double sampleRate) noexcept
{
    const double samples = std::round (std::clamp ((double) milliseconds, 0.0, 20000.0) * sampleRate * 0.001);

    if (! (samples > 0.0))
        return 0;

    if (samples >= 1.8e19)
        return UINT64_MAX;

    return (std::uint64_t) samples;
}
} // namespace vdr::samplecount
