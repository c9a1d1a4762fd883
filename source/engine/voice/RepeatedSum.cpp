#include "engine/voice/RepeatedSum.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vdr
{
std::int64_t addRepeatedly (double& x, double d, std::int64_t n, double limit) noexcept
{
    constexpr double top = 9007199254740992.0; // 2^53 units of the last place end a binade

    std::int64_t done = 0;
    while (done < n)
    {
        if (x >= DBL_MIN && d > 0.0 && std::isfinite (x) && x < limit)
        {
            int exponent = 0;
            std::frexp (x, &exponent);
            const double unit = std::ldexp (1.0, exponent - 53); // x holds a whole number of these
            const double units = d / unit;                         // exact: a power-of-two scaling
            const double rounded = std::nearbyint (units);

            // A step of exactly half a unit rounds to even and so alternates; a step too large
            // or too small for the binade takes the plain way.
            if (rounded >= 1.0 && units < top && units - std::floor (units) != 0.5)
            {
                const double whole = x / unit;
                const double room = std::floor ((top - whole - units) / rounded) - 1.0;
                const double toLimit = std::ceil ((limit / unit - whole) / rounded) - 2.0;
                const double k = std::min ({ room, toLimit, (double) (n - done) });
                if (k >= 1.0)
                {
                    x = (whole + k * rounded) * unit; // whole numbers below 2^53: exact
                    done += (std::int64_t) k;
                    continue;
                }
            }
        }

        x += d;
        ++done;
        if (x >= limit)
            break;
    }
    return done;
}
} // namespace vdr
