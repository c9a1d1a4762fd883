#pragma once

#include <cstdint>

namespace vdr
{
/** Resident-memory limit over all banks a registry owns. When enforce is false nothing is checked. */
struct SampleBankBudget
{
    static constexpr std::uint64_t processorLimitBytes = 536870912; // 512 MiB

    std::uint64_t limitBytes = processorLimitBytes;
    bool enforce = true;
};
} // namespace vdr
