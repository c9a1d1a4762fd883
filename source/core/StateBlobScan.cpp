/*
 * Checks a saved-state blob in the framework's binary ValueTree stream form before the framework's
 * reader parses it, and then reads it. StateBlobScanner walks the trees without recursion: a fixed
 * array holds, for each nesting level, how many children are still to be read, and readTreeHeader
 * reads one tree's type name, its properties (each a name plus a value) and its child count. The
 * tree and property counters add up over the whole blob, so the limits apply to the total as well
 * as to each tree. scanStateBlob adds the empty and size checks and turns the first fault into a
 * message with its byte offset; readStateTreeBounded runs the scan first and calls readFromStream
 * only when it passes.
 */
#include "core/StateBlobScan.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace vdr
{
namespace
{
// The kind markers of the framework's variant stream form.
enum VarMarker : std::uint8_t
{
    intMarker = 1,
    trueMarker = 2,
    falseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

// The fewest bytes a child tree can take: a one-byte type and its terminator, and two zero counts.
constexpr std::size_t minimumTreeBytes = 4;
// The fewest bytes a property can take: a one-byte name and its terminator, a size and a kind.
constexpr std::size_t minimumPropertyBytes = 4;

/** Strict UTF-8: no stray continuation bytes, no truncated or overlong sequences, nothing above
    U+10FFFF. Encoded surrogates pass, since the framework's strings can carry them. */
bool isWellFormedUtf8 (const std::uint8_t* bytes, std::size_t size) noexcept
{
    std::size_t i = 0;

    while (i < size)
    {
        const auto lead = bytes[i];

        // Plain ASCII is one byte with no continuation.
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t smallest = 0;

        // The lead byte gives the number of continuation bytes and the smallest code point that
        // length may encode. A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above
        // falls through to the refusal.
        if ((lead & 0xe0) == 0xc0)      { extra = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                            return false;

        // Written as a subtraction so nothing can overflow; i < size keeps the left side from
        // wrapping.
        if (size - i - 1 < extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Example: C0 80 decodes to 0, which is below 0x80, so it is an overlong form and refused;
        // F4 90 80 80 decodes to 0x110000, which is above the maximum.
        if (codePoint < smallest || codePoint > 0x10ffff)
            return false;

        i += extra + 1;
    }

    return true;
}

// The first fault only: a static message text and the byte offset of the item it concerns.
struct ScanFault
{
    const char* what = nullptr;
    std::size_t offset = 0;
};

/** One walk over the blob with an explicit stack; stops at the first fault. */
class StateBlobScanner
{
public:
    StateBlobScanner (const std::uint8_t* data, std::size_t size, const StateBlobLimits& limits) noexcept
        : bytes (data), end (size), limits (limits)
    {
    }

    bool scan() noexcept
    {
        // Clamping keeps every index into childrenLeft in range, even for a limit of 0 or 100.
        const auto maxDepth = juce::jlimit (1, maxStateBlobDepth, limits.maxDepth);
        // childrenLeft[d] counts the children still unread of the open tree at level d + 1.
        std::array<std::uint32_t, maxStateBlobDepth> childrenLeft {};

        if (! readTreeHeader (childrenLeft[0]))
            return false;

        int depth = 1;

        while (depth > 0)
        {
            auto& left = childrenLeft[(std::size_t) depth - 1];

            // The tree at this level has no children left, so the walk returns to its parent.
            if (left == 0)
            {
                --depth;
                continue;
            }

            --left;

            // Reading a child here would open level depth + 1. With maxDepth 8, any child of a
            // level-8 tree is refused, so at most 8 levels exist.
            if (depth >= maxDepth)
                return fail ("trees nested deeper than the limit", position);

            if (! readTreeHeader (childrenLeft[(std::size_t) depth]))
                return false;

            ++depth;
        }

        // The root's whole subtree has been read; the blob must end exactly here.
        if (position != end)
            return fail ("bytes after the end of the tree", position);

        return true;
    }

    ScanFault fault;

private:
    // Never wraps: every advance of position is first checked against remaining().
    std::size_t remaining() const noexcept { return end - position; }

    bool fail (const char* what, std::size_t offset) noexcept
    {
        fault = { what, offset };
        return false;
    }

    bool readTreeHeader (std::uint32_t& childCount) noexcept
    {
        // Counted before the header is read, so the root counts as one tree.
        if (++trees > limits.maxTrees)
            return fail ("more trees than the limit", position);

        if (! readName ("an empty tree type"))
            return false;

        const auto countOffset = position;
        std::uint32_t propertyCount = 0;

        if (! readCount (propertyCount))
            return false;

        // A negative limit is raised to 0 before the unsigned comparison, so it allows no
        // properties at all.
        if (propertyCount > (std::uint32_t) juce::jmax (0, limits.maxPropertiesPerTree))
            return fail ("more properties in one tree than the limit", countOffset);

        // Each property needs at least four bytes. Dividing avoids overflow; example: with 10
        // bytes left, a count of 3 fails because 10 / 4 is 2.
        if (propertyCount > remaining() / minimumPropertyBytes)
            return fail ("a property count beyond the data", countOffset);

        properties += (std::int64_t) propertyCount;
        if (properties > limits.maxProperties)
            return fail ("more properties than the limit", countOffset);

        for (std::uint32_t i = 0; i < propertyCount; ++i)
            if (! readName ("an empty property name") || ! readValue())
                return false;

        const auto childOffset = position;

        if (! readCount (childCount))
            return false;

        if (childCount > (std::uint32_t) juce::jmax (0, limits.maxChildrenPerTree))
            return fail ("more children in one tree than the limit", childOffset);

        // Bounding the child count by the bytes left keeps the walk's work proportional to the
        // blob's size.
        if (childCount > remaining() / minimumTreeBytes)
            return fail ("a child count beyond the data", childOffset);

        return true;
    }

    /** A zero-terminated name of 1 to maxNameBytes well-formed UTF-8 bytes. */
    bool readName (const char* emptyFault) noexcept
    {
        const auto start = position;
        // One byte past maxNameBytes is searched, so a name of exactly maxNameBytes still finds
        // its terminator.
        const auto searchable = juce::jmin (remaining(), limits.maxNameBytes + 1);
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (bytes + start, 0, searchable));

        // If the search covered every remaining byte (including none at all), the data ended.
        // Otherwise the name is simply too long.
        if (terminator == nullptr)
            return fail (searchable == remaining() ? "a name cut off by the end of the data" : "a name longer than the limit", start);

        const auto length = (std::size_t) (terminator - (bytes + start));

        if (length == 0)
            return fail (emptyFault, start);

        if (! isWellFormedUtf8 (bytes + start, length))
            return fail ("a name that is not well-formed UTF-8", start);

        // Steps past the terminator as well.
        position += length + 1;
        return true;
    }

    /** A compressed integer as the framework writes counts and sizes: a byte holding the sign
        bit and the number of little-endian bytes that follow (at most four). Negative values and
        values that the reader would turn negative are refused. */
    bool readCount (std::uint32_t& value) noexcept
    {
        const auto start = position;

        if (remaining() < 1)
            return fail ("a count cut off by the end of the data", start);

        const auto head = bytes[position++];
        // The low seven bits give how many value bytes follow; a length of 0 means the value 0.
        // The high bit is the sign.
        const auto length = (std::size_t) (head & 0x7f);

        if (length > 4)
            return fail ("a malformed count", start);

        if ((head & 0x80) != 0)
            return fail ("a negative count", start);

        if (remaining() < length)
            return fail ("a count cut off by the end of the data", start);

        std::uint32_t result = 0;
        // Little-endian: a head of 0x02 followed by 0x34 0x12 yields 0x1234.
        for (std::size_t i = 0; i < length; ++i)
            result |= (std::uint32_t) bytes[position + i] << (8 * i);

        position += length;

        // A four-byte value above INT32_MAX would come out negative in the framework's signed
        // reader.
        if (result > (std::uint32_t) std::numeric_limits<std::int32_t>::max())
            return fail ("a count out of range", start);

        value = result;
        return true;
    }

    bool skipPayload (std::size_t count, std::size_t valueStart) noexcept
    {
        if (remaining() < count)
            return fail ("a value cut off by the end of the data", valueStart);

        position += count;
        return true;
    }

    bool readValue() noexcept
    {
        const auto start = position;
        std::uint32_t size = 0;

        if (! readCount (size))
            return false;

        // The size covers the kind marker plus its payload, so 0 means there is not even a marker.
        if (size == 0)
            return fail ("a property without a value", start);

        if (remaining() < 1)
            return fail ("a value cut off by the end of the data", start);

        const auto marker = bytes[position++];
        const auto payload = (std::size_t) size - 1;

        switch (marker)
        {
            case intMarker:
                return payload == 4 ? skipPayload (4, start) : fail ("a whole number of the wrong size", start);

            case int64Marker:
            case doubleMarker:
                return payload == 8 ? skipPayload (8, start) : fail ("a number of the wrong size", start);

            case trueMarker:
            case falseMarker:
                // Yields true for an empty payload; otherwise it records the fault and yields
                // false.
                return payload == 0 || fail ("a boolean of the wrong size", start);

            case stringMarker:
                return readStringPayload (payload, start);

            case arrayMarker:     return fail ("an array value", start);
            case binaryMarker:    return fail ("a binary value", start);
            case undefinedMarker: return fail ("an undefined value", start);
            default:              return fail ("a value of unknown kind", start);
        }
    }

    /** The writer stores a string's UTF-8 bytes followed by one zero byte. */
    bool readStringPayload (std::size_t payload, std::size_t valueStart) noexcept
    {
        if (remaining() < payload)
            return fail ("a value cut off by the end of the data", valueStart);

        // The payload includes the terminator, so an empty string has a payload of 1.
        if (payload == 0 || bytes[position + payload - 1] != 0)
            return fail ("a string without its terminator", valueStart);

        const auto textBytes = payload - 1;

        // A zero byte inside the string would cut the text short when it is read.
        if (std::memchr (bytes + position, 0, textBytes) != nullptr)
            return fail ("a string with a zero byte inside", valueStart);

        if (! isWellFormedUtf8 (bytes + position, textBytes))
            return fail ("a string that is not well-formed UTF-8", valueStart);

        position += payload;
        return true;
    }

    const std::uint8_t* bytes;
    std::size_t end;
    const StateBlobLimits& limits;
    std::size_t position = 0;
    int trees = 0;
    std::int64_t properties = 0;
};
} // namespace

juce::Result scanStateBlob (const void* data, std::size_t size, const StateBlobLimits& limits)
{
    if (data == nullptr || size == 0)
        return juce::Result::fail ("State data is empty");

    // Refused before the walk starts, so an oversized blob costs nothing to scan.
    if (size > limits.maxBlobBytes)
        return juce::Result::fail ("State data is larger than " + juce::String ((juce::uint64) limits.maxBlobBytes) + " bytes");

    StateBlobScanner scanner (static_cast<const std::uint8_t*> (data), size, limits);

    if (scanner.scan())
        return juce::Result::ok();

    // Example: "State data holds a negative count at byte 12".
    return juce::Result::fail ("State data holds " + juce::String (scanner.fault.what) + " at byte "
                               + juce::String ((juce::uint64) scanner.fault.offset));
}

juce::Result readStateTreeBounded (const void* data, std::size_t size, juce::ValueTree& out,
                                   const StateBlobLimits& limits)
{
    try
    {
        const auto scanned = scanStateBlob (data, size, limits);
        if (scanned.failed())
            return scanned;

        // false: the stream reads the caller's bytes in place without copying them.
        juce::MemoryInputStream input (data, size, false);
        auto tree = juce::ValueTree::readFromStream (input);

        // Even after a clean scan, an invalid result is refused rather than handed out.
        if (! tree.isValid())
            return juce::Result::fail ("State data holds no tree");

        // Assigned only here, so `out` keeps its old tree on every failure.
        out = std::move (tree);
        return juce::Result::ok();
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while reading the saved state");
    }
    catch (...)
    {
        // Every other exception also becomes a failure, so the function never throws.
        return juce::Result::fail ("Unexpected failure while reading the saved state");
    }
}
} // namespace vdr
