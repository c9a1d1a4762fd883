#include "engine/effects/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vdr
{
namespace
{
/** Distance in units of the last place of the library's value. */
double ulpsFromLibrary (float x)
{
    const auto expected = std::tanh (x);
    const auto ulp = std::nextafter (std::abs (expected), std::numeric_limits<float>::infinity()) - std::abs (expected);
    return std::abs ((double) fastTanh (x) - (double) expected) / (double) ulp;
}

TEST (FastTanh, StaysWithinThreeUnitsInTheLastPlaceOfTheLibraryEverywhere)
{
    double worst = 0.0;
    float worstAt = 0.0f;

    // Densely over the curve's whole bend, the polynomial's border at 0.625 included, and from
    // the smallest normal numbers up through the exponents.
    for (float x = -12.0f; x <= 12.0f; x += 1.0e-4f)
        if (const auto e = ulpsFromLibrary (x); e > worst)
            worst = e, worstAt = x;

    for (float x = std::numeric_limits<float>::min(); x < 100.0f; x *= 1.001f)
        for (const auto signedX : { x, -x })
            if (const auto e = ulpsFromLibrary (signedX); e > worst)
                worst = e, worstAt = signedX;

    EXPECT_LE (worst, 3.0) << "at " << worstAt;
}

TEST (FastTanh, IsOddAndKeepsZeroInfinitiesAndNaN)
{
    for (const auto x : { 1.0e-30f, 0.3f, 0.625f, 0.7f, 2.0f, 8.9f, 40.0f })
        EXPECT_EQ (fastTanh (-x), -fastTanh (x)) << x;

    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (fastTanh (-0.0f)));
    EXPECT_EQ (fastTanh (9.2f), 1.0f);
    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (fastTanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
}
} // namespace
} // namespace vdr
