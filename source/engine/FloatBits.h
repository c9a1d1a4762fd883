#pragma once

#include <cstdint>
#include <cstring>

namespace vdr
{
/** A float's bits and back: for branch-free picks in vectorised loops and for stepping a value
    by units in the last place. Pure; any thread. */
inline std::uint32_t bitsOfFloat (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatFromBits (std::uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace vdr
