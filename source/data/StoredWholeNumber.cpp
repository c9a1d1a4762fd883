#include "data/StoredWholeNumber.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vdr
{
namespace
{
constexpr auto smallest = std::numeric_limits<juce::int64>::min();
constexpr auto largest = std::numeric_limits<juce::int64>::max();

juce::int64 truncatedToWhole (double number) noexcept
{
    // 2^63 is exact as a double; every double below it in magnitude converts to int64 safely.
    constexpr auto limit = 9223372036854775808.0;
    if (number >= limit)
        return largest;
    if (number <= -limit)
        return smallest;

    return (juce::int64) std::trunc (number);
}

/** The framework reads text with the C library's atoi and atoll, whose result for a number
    outside their range the language leaves undefined (this library wraps "4294967297" to 1);
    this reading saturates instead. */
juce::int64 leadingWholeNumber (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    const auto magnitudeLimit = negative ? (std::uint64_t) largest + 1u : (std::uint64_t) largest;
    std::uint64_t magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        const auto digit = (std::uint64_t) (c - '0');
        if (magnitude > (magnitudeLimit - digit) / 10)
            return negative ? smallest : largest;

        magnitude = magnitude * 10 + digit;
    }

    if (! negative)
        return (juce::int64) magnitude;

    return magnitude == magnitudeLimit ? smallest : -(juce::int64) magnitude;
}
} // namespace

std::optional<juce::int64> storedWholeNumber (const juce::var& value) noexcept
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<juce::int64> (value);

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        if (std::isnan (number))
            return std::nullopt;

        return truncatedToWhole (number);
    }

    if (value.isString())
        return leadingWholeNumber (value.toString());

    return std::nullopt;
}
} // namespace vdr
