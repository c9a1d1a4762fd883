#include "data/JsonPreflight.h"

#include "data/CancelFlag.h"

#include <algorithm>
#include <array>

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

    for (std::size_t i = 0; i < size; ++i)
    {
        if (i % interval == 0 && isCancelRequested (options.cancelFlag))
            return fail (JsonScanFault::cancelled, i);

        const auto b = bytes[i];

        if (b == 0)
            return fail (JsonScanFault::nulByte, i, b);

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

    if (inString || escaped || ! rootStarted || ! rootClosed || depth != 0)
        return fail (JsonScanFault::incomplete, size);

    return {};
}
} // namespace vdr
