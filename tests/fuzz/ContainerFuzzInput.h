#pragma once

// How an input of the container fuzz target is laid out, shared by the target and the program
// that writes its seeds.

#include <cstdint>

namespace vdr::fuzz
{
/** The key the target reads containers with, so that the writer's enciphered seeds decipher. */
inline constexpr std::uint64_t containerSeed = 0x0123456789abcdefull;

/** The input's first byte chooses the mode; an even byte means the rest is a whole container,
    an odd one that the rest is the catalog of a container the target builds around it. Every
    container starts with an odd byte, so the mode byte cannot be the container's own. */
inline constexpr std::uint8_t wholeContainerMode = 0;
inline constexpr std::uint8_t catalogMode = 1;

inline bool isCatalogInput (std::uint8_t modeByte) noexcept { return (modeByte & 1) != 0; }
} // namespace vdr::fuzz
