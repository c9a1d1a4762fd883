/*
 * Computes the byte size of one response and walks catalog records over the IR payload, using
 * overflow-checked arithmetic throughout so that no size or end offset can wrap.
 */
#include "data/project/IrPayloadLayout.h"

namespace vdr::project
{
std::optional<std::uint64_t> irPayloadBytesOf (std::int64_t channels, std::int64_t frames) noexcept
{
    if (channels < 0 || frames < 0)
        return std::nullopt;

    std::uint64_t values = 0, bytes = 0;
    // For example, 2 channels by 48000 frames gives 96000 values, or 384000 bytes.
    if (__builtin_mul_overflow (static_cast<std::uint64_t> (channels), static_cast<std::uint64_t> (frames), &values)
        || __builtin_mul_overflow (values, std::uint64_t { 4 }, &bytes))
        return std::nullopt;

    return bytes;
}

bool IrPayloadCursor::place (std::int64_t channels, std::int64_t frames, std::uint64_t offset,
                             std::uint64_t bytes) noexcept
{
    const auto expected = irPayloadBytesOf (channels, frames);
    // The offset must equal the running offset exactly, so both gaps and overlaps fail.
    if (! expected || *expected != bytes || offset != runningOffset)
        return false;

    std::uint64_t end = 0;
    if (__builtin_add_overflow (runningOffset, bytes, &end) || end > payloadBytes)
        return false;

    runningOffset = end;
    return true;
}
} // namespace vdr::project
