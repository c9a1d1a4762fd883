#pragma once

#include <cstring>

// Eight floats in one vector, in the compilers' generic vector notation: one AVX register where the
// processor has it, else two SSE2 or NEON ones. The helper is always inlined into the clones that
// use it (see WideClones.h), so its calling convention never matters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace vdr::wide
{
using Octet = float __attribute__ ((vector_size (32)));

[[gnu::always_inline]] inline Octet loadOctet (const float* p) noexcept
{
    Octet v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
} // namespace vdr::wide
#pragma GCC diagnostic pop
