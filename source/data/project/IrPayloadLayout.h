#pragma once

#include <cstdint>
#include <optional>

namespace vdr::project
{
/** Bytes of one response in the IR payload: channels x frames 32-bit floats, or nothing when a
    dimension is negative or the product does not fit in 64 bits. */
std::optional<std::uint64_t> irPayloadBytesOf (std::int64_t channels, std::int64_t frames) noexcept;

/** Lays catalog records one after another over an IR payload of a known size: each must start
    where the previous one ended, have exactly its dimensions' size and end inside the payload. */
class IrPayloadCursor
{
public:
    explicit IrPayloadCursor (std::uint64_t payloadBytes) noexcept : payloadBytes (payloadBytes) {}

    /** False, without advancing, when the record does not fit at the running offset. */
    bool place (std::int64_t channels, std::int64_t frames, std::uint64_t offset, std::uint64_t bytes) noexcept;

    /** True once the placed records end exactly at the end of the payload. */
    bool coversPayload() const noexcept { return runningOffset == payloadBytes; }

private:
    std::uint64_t payloadBytes;
    std::uint64_t runningOffset = 0;
};
} // namespace vdr::project
