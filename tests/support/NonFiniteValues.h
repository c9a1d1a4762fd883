#pragma once

// The values a bad input or a broken calculation may carry where a finite number belongs.

#include <limits>

namespace vdr::test
{
inline constexpr float nan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace vdr::test
