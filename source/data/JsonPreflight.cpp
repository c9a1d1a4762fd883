#include "data/JsonPreflight.h"

#include "data/CancelFlag.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vdr
{
namespace
{
bool isJsonWhitespace (std::uint8_t b) noexcept
{
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

std::uint8_t openerFor (std::uint8_t closer) noexcept
{
    return closer == '}' ? std::uint8_t ('{') : std::uint8_t ('[');
}

bool isDigit (std::uint8_t b) noexcept
{
    return b >= '0' && b <= '9';
}

/** Checks that bytes form well-formed UTF-8 (no stray continuation bytes, overlong forms,
    surrogates or values above U+10FFFF). The framework decodes malformed sequences into ASCII
    characters (a stray 0xA2 becomes a quote, 0xC1 0xBB a brace), so without this the parser
    would see a different structure from the one scanned here. */
class Utf8Guard
{
public:
    bool accept (std::uint8_t b) noexcept
    {
        if (pending > 0)
        {
            if (b < low || b > high)
                return false;

            --pending;
            low = 0x80;
            high = 0xbf;
            return true;
        }

        if (b < 0x80)
            return true;

        if (b >= 0xc2 && b <= 0xdf)      { pending = 1; }
        else if (b == 0xe0)              { pending = 2; low = 0xa0; }
        else if (b == 0xed)              { pending = 2; high = 0x9f; }
        else if (b >= 0xe1 && b <= 0xef) { pending = 2; }
        else if (b == 0xf0)              { pending = 3; low = 0x90; }
        else if (b >= 0xf1 && b <= 0xf3) { pending = 3; }
        else if (b == 0xf4)              { pending = 3; high = 0x8f; }
        else                             return false;

        return true;
    }

    bool complete() const noexcept { return pending == 0; }

private:
    int pending = 0;
    std::uint8_t low = 0x80, high = 0xbf;
};

/** The largest exponent let through. The framework's number reader accumulates the exponent
    into a signed 32-bit value and then adds one for each integer digit beyond its 18 significant
    ones (at most one, as the integer part stays within 64 bits), unchecked: nine digits keep that
    sum far inside the type whatever the reader adds, and any exponent past a few hundred already
    reads as zero or infinity. */
constexpr std::uint64_t largestExponent = 999999999;

/** Follows number literals the way the framework's JSON parser accumulates them: the integer
    part into a signed 64-bit value and the exponent into a signed 32-bit one, neither of them
    checked for overflow there. After a minus sign that parser skips white space and takes the
    next character as a digit whatever it is. Reports the literals that would make it overflow:
    an integer part beyond 64 bits, an exponent beyond largestExponent, or a minus sign not
    followed by a digit. */
class NumberLiteralGuard
{
public:
    /** Feeds one byte outside strings; false when the literal it extends is out of range. */
    bool accept (std::uint8_t b) noexcept
    {
        switch (part)
        {
            case Part::integer:
                if (isDigit (b))
                    return accumulate (integerValue, b, std::numeric_limits<std::int64_t>::max());
                part = b == '.' ? Part::fraction : (b == 'e' || b == 'E') ? Part::exponentStart : Part::none;
                return true;

            case Part::fraction:
                if (! isDigit (b))
                    part = (b == 'e' || b == 'E') ? Part::exponentStart : Part::none;
                return true;

            case Part::exponentStart:
                if (b == '+' || b == '-')
                    return true;
                part = isDigit (b) ? Part::exponent : Part::none;
                exponentValue = 0;
                return part == Part::none || accumulate (exponentValue, b, largestExponent);

            case Part::exponent:
                if (isDigit (b))
                    return accumulate (exponentValue, b, largestExponent);
                part = Part::none;
                return true;

            case Part::sign:
                part = isDigit (b) ? Part::integer : Part::none;
                integerValue = (std::uint64_t) (b - '0');
                return part == Part::integer;

            case Part::none:
                break;
        }

        if (b == '-')
            part = Part::sign;
        else if (isDigit (b))
        {
            part = Part::integer;
            integerValue = (std::uint64_t) (b - '0');
        }

        return true;
    }

private:
    static bool accumulate (std::uint64_t& value, std::uint8_t b, std::uint64_t limit) noexcept
    {
        const auto digit = (std::uint64_t) (b - '0');
        if (value > (limit - digit) / 10)
            return false;

        value = value * 10 + digit;
        return true;
    }

    enum class Part { none, sign, integer, fraction, exponentStart, exponent };
    Part part = Part::none;
    std::uint64_t integerValue = 0, exponentValue = 0;
};
} // namespace

JsonScanResult scanJsonStructure (const void* data, std::size_t size, const JsonScanOptions& options) noexcept
{
    auto fail = [] (JsonScanFault fault, std::size_t offset, std::uint8_t byte = 0)
    {
        return JsonScanResult { fault, offset, byte };
    };

    if (data == nullptr || size == 0)
        return fail (JsonScanFault::empty, 0);

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const auto depthLimit = std::clamp (options.maxDepth, 1, maxJsonScanDepth);
    const auto interval = std::max<std::size_t> (options.cancelInterval, 1);

    std::array<std::uint8_t, maxJsonScanDepth> open {};
    int depth = 0;
    bool inString = false, escaped = false, rootStarted = false, rootClosed = false;
    NumberLiteralGuard numbers;
    Utf8Guard utf8;

    for (std::size_t i = 0; i < size; ++i)
    {
        if (i % interval == 0 && isCancelRequested (options.cancelFlag))
            return fail (JsonScanFault::cancelled, i);

        const auto b = bytes[i];

        if (b == 0)
            return fail (JsonScanFault::nulByte, i, b);

        if (! utf8.accept (b))
            return fail (JsonScanFault::invalidUtf8, i, b);

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (b == '\\')
                escaped = true;
            else if (b == '"')
                inString = false;
            else if (b < 0x20 && options.rejectControlCharactersInStrings)
                return fail (JsonScanFault::controlCharacterInString, i, b);

            continue;
        }

        if (! numbers.accept (b))
            return fail (JsonScanFault::unsafeNumber, i, b);

        if (rootClosed)
        {
            if (! isJsonWhitespace (b))
                return fail (JsonScanFault::dataAfterRoot, i, b);

            continue;
        }

        if (! rootStarted && options.prologue == JsonPrologue::whitespaceOnly)
        {
            if (b == '{')
            {
                open[0] = b;
                depth = 1;
                rootStarted = true;
            }
            else if (! isJsonWhitespace (b))
            {
                return fail (JsonScanFault::rootNotObject, i, b);
            }

            continue;
        }

        switch (b)
        {
            case '"':
                inString = true;
                break;

            case '\'':
                return fail (JsonScanFault::singleQuote, i, b);

            case '{':
            case '[':
                if (depth >= depthLimit)
                    return fail (JsonScanFault::tooDeep, i, b);

                if (! rootStarted && b != '{')
                    return fail (JsonScanFault::rootNotObject, i, b);

                open[(std::size_t) depth++] = b;
                rootStarted = true;
                break;

            case '}':
            case ']':
                if (depth == 0 || open[(std::size_t) depth - 1] != openerFor (b))
                    return fail (JsonScanFault::mismatchedBrackets, i, b);

                if (--depth == 0)
                    rootClosed = true;
                break;

            default:
                break;
        }
    }

    if (! utf8.complete())
        return fail (JsonScanFault::invalidUtf8, size);

    if (inString || escaped || ! rootStarted || ! rootClosed || depth != 0)
        return fail (JsonScanFault::incomplete, size);

    return {};
}
} // namespace vdr
