#pragma once

#include <cstdint>

namespace vdr
{
/** The bounds of every project read, decode, validation and write. Every caller uses the
    defaults; tests shrink single fields to reach a limit without building huge files. */
struct ProjectDecodeLimits
{
    std::uint64_t maxFileBytes = 536870912;          ///< 512 MiB: the whole project file
    std::uint64_t maxCatalogBytes = 1048576;         ///< 1 MiB: the catalog text
    std::uint64_t maxComboBytes = 402653184;         ///< 384 MiB: the embedded sample-bank container
    std::uint64_t maxDecodedComboBytes = 268435456;  ///< 256 MiB: the decoded bank in memory
    std::uint64_t maxIrPayloadBytes = 67108864;      ///< 64 MiB: the speaker-response PCM
    std::uint64_t maxWorkingSetBytes = 805306368;    ///< 768 MiB: peak memory of a decode or a write
    std::uint64_t maxPresets = 256;
    std::uint64_t maxSampleGroups = 256;
    std::uint64_t maxModelResources = 256;
};
} // namespace vdr
