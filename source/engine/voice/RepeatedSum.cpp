#include "engine/voice/RepeatedSum.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vdr
{
namespace
{
// floor and ceil of values below 2^62 in magnitude, and rounding to the nearest whole number
// (ties to even, as nearbyint in the default rounding mode) of values from 0 to 2^53, without
// calls into the maths library.
double floorOf (double v) noexcept
{
    const auto t = (double) (std::int64_t) v;
    return t > v ? t - 1.0 : t;
}

double ceilOf (double v) noexcept
{
    const auto t = (double) (std::int64_t) v;
    return t < v ? t + 1.0 : t;
}

double nearestWhole (double v) noexcept
{
    constexpr double twoTo52 = 4503599627370496.0; // from here on every double is whole
    return v >= twoTo52 ? v : (v + twoTo52) - twoTo52;
}

std::uint64_t bitsOfDouble (double v) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

double doubleFromBits (std::uint64_t bits) noexcept
{
    double v;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}
} // namespace

std::int64_t addRepeatedly (double& x, double d, std::int64_t n, double limit) noexcept
{
    constexpr double top = 9007199254740992.0; // 2^53 units of the last place end a binade
    constexpr double far = 4611686018427387904.0; // 2^62: beyond any count of additions asked for

    std::int64_t done = 0;
    while (done < n)
    {
        // Positive, normal x whose unit in the last place is normal too.
        const auto exponent = (int) ((bitsOfDouble (x) >> 52) & 0x7ff);
        if (x >= DBL_MIN && exponent >= 53 && d > 0.0 && std::isfinite (x) && x < limit)
        {
            const double unit = doubleFromBits ((std::uint64_t) (exponent - 52) << 52); // x holds a whole number of these
            const double units = d / unit;                                          // exact: a power-of-two scaling

            // A step of exactly half a unit rounds to even and so alternates; a step too large
            // or too small for the binade takes the plain way.
            if (units < top)
            {
                const double rounded = nearestWhole (units);
                if (rounded >= 1.0 && units - floorOf (units) != 0.5)
                {
                    const double whole = x / unit;
                    const double room = floorOf ((top - whole - units) / rounded) - 1.0;
                    const double ahead = (limit / unit - whole) / rounded;
                    const double toLimit = (ahead < far ? ceilOf (ahead) : far) - 2.0;
                    const double k = std::min ({ room, toLimit, (double) (n - done) });
                    if (k >= 1.0)
                    {
                        x = (whole + k * rounded) * unit; // whole numbers below 2^53: exact
                        done += (std::int64_t) k;
                        continue;
                    }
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
