#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace vdr::test
{
/** Text written as UTF-8 in the source, such as the designs' Chinese element names. */
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

inline void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
}
} // namespace vdr::test
