#include "data/project/CatalogPrecheck.h"

#include "data/JsonPreflight.h"
#include "data/project/ProjectError.h"

#include <limits>

namespace vdr::project
{
namespace
{
constexpr auto nestingMessage = "catalog nesting is invalid or exceeds 64 levels";
constexpr auto mismatchedMessage = "catalog has mismatched brackets";
constexpr auto singleQuoteMessage = "catalog uses a non-JSON single-quoted string";

/** After the root object has closed, what the byte would have started decides the wording: a
    string, a second root, a stray closer or plain trailing data. */
const char* describeDataAfterRoot (std::uint8_t byte)
{
    switch (byte)
    {
        case '"':  return "catalog has content after its root object";
        case '\'': return singleQuoteMessage;
        case '{':
        case '[':  return nestingMessage;
        case '}':
        case ']':  return mismatchedMessage;
        default:   return "catalog has trailing non-whitespace data";
    }
}

const char* describe (const JsonScanResult& scan)
{
    switch (scan.fault)
    {
        case JsonScanFault::none:                     return nullptr;
        case JsonScanFault::empty:                    return "catalog size is invalid";
        case JsonScanFault::nulByte:                  return "catalog contains NUL";
        case JsonScanFault::controlCharacterInString: return "catalog contains an unescaped control character";
        case JsonScanFault::singleQuote:              return singleQuoteMessage;
        case JsonScanFault::rootNotObject:            return "catalog root must be an object";
        case JsonScanFault::tooDeep:                  return nestingMessage;
        case JsonScanFault::mismatchedBrackets:       return mismatchedMessage;
        case JsonScanFault::dataAfterRoot:            return describeDataAfterRoot (scan.byte);
        // The framework's parser would misread these (overlong encodings that decode to quotes or
        // brackets, number literals it overflows on), so they never reach it.
        case JsonScanFault::invalidUtf8:              return "catalog is not well-formed UTF-8";
        case JsonScanFault::unsafeNumber:             return "catalog has a number outside the range of the JSON parser";
        case JsonScanFault::cancelled:                // no cancel flag is passed
        case JsonScanFault::incomplete:               break;
    }
    return "catalog JSON is incomplete";
}
} // namespace

juce::Result precheckCatalogJson (const void* data, std::uint64_t size)
{
    if (data == nullptr || size == 0 || size > static_cast<std::uint64_t> (std::numeric_limits<int>::max()))
        return makeError ("catalog size is invalid");

    JsonScanOptions options;
    options.maxDepth = 64;
    options.prologue = JsonPrologue::bracketsOnly;
    options.rejectControlCharactersInStrings = true;

    if (const auto* message = describe (scanJsonStructure (data, static_cast<std::size_t> (size), options)))
        return makeError (message);

    return juce::Result::ok();
}
} // namespace vdr::project
