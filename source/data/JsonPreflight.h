#pragma once

#include "data/CancelFlag.h"

#include <cstddef>
#include <cstdint>

namespace vdr
{
/** What a structural scan of untrusted JSON text found first. */
enum class JsonScanFault
{
    none,
    empty,                     ///< no bytes at all
    cancelled,                 ///< the cancel flag was raised at a checkpoint
    nulByte,                   ///< a zero byte, inside or outside a string
    invalidUtf8,               ///< bytes that are not well-formed UTF-8
    controlCharacterInString,  ///< a byte below 0x20 inside a string (only when asked for)
    singleQuote,               ///< a single quote outside a string, before the root closed
    rootNotObject,             ///< the first bracket (or, in the strict prologue, the first byte) is not "{"
    tooDeep,                   ///< an opening bracket beyond the nesting limit
    mismatchedBrackets,        ///< a closing bracket that does not match the innermost open one
    dataAfterRoot,             ///< a byte other than white space after the root closed
    unsafeNumber,              ///< a number literal that the framework's parser would overflow on (see scanJsonStructure)
    incomplete                 ///< the text ended inside a string, an escape or an open bracket, or had no root
};

/** How bytes before the root object are judged. */
enum class JsonPrologue
{
    whitespaceOnly,  ///< only white space may come before the opening brace of the root
    bracketsOnly     ///< only brackets, quotes and NULs are judged before the root; the parser judges the rest
};

struct JsonScanOptions
{
    /** The deepest nesting accepted, the root counting as level 1. At most maxJsonScanDepth. */
    int maxDepth = 64;
    JsonPrologue prologue = JsonPrologue::whitespaceOnly;
    bool rejectControlCharactersInStrings = false;
    /** Read (never written) at every byte index that is a multiple of cancelInterval, index 0
        included. May be null. */
    const CancelFlag* cancelFlag = nullptr;
    std::size_t cancelInterval = 4096;
};

struct JsonScanResult
{
    JsonScanFault fault = JsonScanFault::none;
    std::size_t offset = 0;     ///< index of the byte that caused the fault (the size for end-of-text faults)
    std::uint8_t byte = 0;      ///< that byte, so that callers can word faults after the root in their own terms

    bool ok() const noexcept { return fault == JsonScanFault::none; }
};

inline constexpr int maxJsonScanDepth = 64;

/** One pass over JSON text that checks, without recursion and without allocating, what the
    framework's recursive JSON parser does not: zero bytes, malformed UTF-8 (which the framework
    would decode into quotes, digits or brackets that this scan never saw), single-quoted strings, a bounded
    nesting depth, matched brackets, an object at the root and nothing but white space after it,
    and number literals that its accumulation would overflow (undefined behaviour in that parser):
    an integer part beyond the signed 64-bit range, an exponent of more than nine digits (the
    parser adds to it in a signed 32-bit value), or a minus sign not directly followed by a digit
    (which that parser would read as a digit).
    Run it on every piece of untrusted JSON before juce::JSON::parse, which recurses without limit.

    It does not validate the JSON grammar; the parser does that afterwards. Pure function of its
    inputs; safe on any thread. The cancel flag is only read. */
JsonScanResult scanJsonStructure (const void* data, std::size_t size, const JsonScanOptions& options) noexcept;
} // namespace vdr
