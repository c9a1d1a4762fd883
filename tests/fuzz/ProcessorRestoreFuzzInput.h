#pragma once

// How an input of the processor restore fuzz target is laid out, shared by the target and the
// program that writes its seeds.

#include <cstdint>

namespace vdr::fuzz
{
/** The input's first byte chooses the mode. After an even byte the rest is a whole state blob.
    After an odd one the rest is a list of edits to one of the processor's own saves: byte mutations
    of a blob seldom change what kind of value a property holds (its size, marker and payload must
    change together), and edits do exactly that. */
inline constexpr std::uint8_t wholeStateMode = 0;
inline constexpr std::uint8_t stateEditMode = 1;

inline bool isStateEditInput (std::uint8_t modeByte) noexcept { return (modeByte & 1) != 0; }
} // namespace vdr::fuzz
