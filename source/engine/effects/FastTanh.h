#pragma once

#include "engine/FloatBits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vdr
{
/** The hyperbolic tangent in single precision without a library call or a branch, so that a loop over a block
    of samples vectorises: within 3 units in the last place of the library's tanhf everywhere,
    odd, exactly 0 at 0 and exactly +-1 from about 9.1 on. Below 0.625 in magnitude an odd
    polynomial; above it 1 - 2 / (e^2|x| + 1), with e^y made from 2^n by its exponent bits and a
    polynomial for the remainder. A NaN stays a NaN, an infinity gives +-1. Pure; any thread. */
inline float fastTanh (float x) noexcept
{
    const auto magnitude = std::abs (x);

    const auto s = x * x;
    const auto near = ((((-5.70498872745e-3f * s + 2.06390887954e-2f) * s - 5.37397155531e-2f) * s + 1.33314422036e-1f) * s
                       - 3.33332819422e-1f)
                          * s * x
                      + x;

    // e^y for y = 2|x| in [1.25, 88]: y = n ln 2 + r, |r| <= ln 2 / 2, with ln 2 in two parts so
    // that n ln 2 is exact.
    // Positive floats order as their bits do, and an integer minimum leaves no branch in a loop
    // (a NaN's bits are the larger and take 88; its result comes from the polynomial anyway).
    const auto y = floatFromBits (std::min (bitsOfFloat (2.0f * magnitude), bitsOfFloat (88.0f)));
    const auto n = static_cast<std::int32_t> (y * 1.44269504088896341f + 0.5f); // y > 0: truncation floors
    const auto whole = static_cast<float> (n);
    const auto r = (y - whole * 0.693359375f) - whole * -2.12194440e-4f;
    const auto expR = (((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                        + 1.6666665459e-1f) * r + 5.0000001201e-1f)
                          * (r * r)
                      + r + 1.0f;
    const auto twoToN = floatFromBits (static_cast<std::uint32_t> (n + 127) << 23);
    const auto far = 1.0f - 2.0f / (expR * twoToN + 1.0f);

    // Both results take x's sign (so -0 stays -0, where the polynomial's terms would add up to +0)
    // and one is chosen by a mask: a select the compiler keeps in a vector instead of a branch
    // around the exponential. A NaN fails the comparison and takes the polynomial, which keeps it
    // a NaN.
    const auto sign = bitsOfFloat (x) & 0x80000000u;
    const auto useFar = magnitude >= 0.625f ? 0xffffffffu : 0u;
    const auto nearBits = (bitsOfFloat (near) & 0x7fffffffu) | sign;
    const auto farBits = bitsOfFloat (far) | sign; // far is never negative
    return floatFromBits ((farBits & useFar) | (nearBits & ~useFar));
}
} // namespace vdr
