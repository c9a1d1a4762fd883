#pragma once

#include <cstdint>

namespace vdr
{
/** Where the four sections of a project file lie in the caller's bytes. Owns nothing: it is
    valid only as long as the bytes it was filled from. */
struct ProjectSectionView
{
    const std::uint8_t* file = nullptr;       ///< the fixed header, at the start of the file
    const std::uint8_t* catalog = nullptr;
    const std::uint8_t* combo = nullptr;
    const std::uint8_t* irPayload = nullptr;
    std::uint64_t fileBytes = 0;
    std::uint64_t catalogBytes = 0;
    std::uint64_t comboBytes = 0;
    std::uint64_t irPayloadBytes = 0;
};
} // namespace vdr
