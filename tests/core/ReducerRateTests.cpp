/*
 * Checks, row by row, how vdr::reducerRateForBlock picks a block's rate. It uses the processor's
 * rate only when following the host and that rate is usable, then the framework's rate, then the
 * parameter.
 */
#include <gtest/gtest.h>

#include "core/ReducerRate.h"

#include <limits>

TEST (ReducerRate, FollowsTheHostOnlyWhenAskedAndTheRateIsUsable)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row { const char* name; bool follows; double processorRate, frameworkRate; float parameter, expected; };
    // For example, 44100.5 rounds to 44101, and 800 Hz is under the 1000 Hz floor, so with no
    // framework rate the parameter 8000 is returned. A NaN processor rate is skipped in favour of
    // the framework's 22050.
    const Row rows[] = {
        { "following at 44.1 kHz", true, 44100.0, 0.0, 8000.0f, 44100.0f },
        { "not following", false, 44100.0, 44100.0, 8000.0f, 8000.0f },
        { "halves round away from zero", true, 44100.5, 0.0, 8000.0f, 44101.0f },
        { "fractions below a half round down", true, 48000.4, 0.0, 8000.0f, 48000.0f },
        { "exactly 1000 Hz is usable", true, 1000.0, 0.0, 8000.0f, 1000.0f },
        { "a host rate below 1000 Hz falls back", true, 800.0, 0.0, 8000.0f, 8000.0f },
        { "no processor rate takes the framework's", true, 0.0, 96000.0, 8000.0f, 96000.0f },
        { "a NaN processor rate takes the framework's", true, nan, 22050.0, 8000.0f, 22050.0f },
        { "an infinite rate falls back", true, inf, 0.0, 8000.0f, 8000.0f },
        { "no rate anywhere falls back", true, 0.0, 0.0, 12345.5f, 12345.5f },
    };
    for (const auto& row : rows)
        EXPECT_EQ (vdr::reducerRateForBlock (row.follows, row.processorRate, row.frameworkRate, row.parameter), row.expected) << row.name;
}
