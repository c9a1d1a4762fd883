#pragma once

#include <cstdint>
#include <vector>

namespace vdr
{
/** One project image compiled into the plug-in. The bytes live in the binary's read-only data
    for the whole life of the process, so holders keep them by pointer. */
struct BuiltinProjectResource
{
    const char* resourceName = nullptr;
    const std::uint8_t* data = nullptr;
    std::uint64_t bytes = 0;
};

/** The project images embedded in the plug-in, in registration order. Any thread. */
std::vector<BuiltinProjectResource> getBuiltinProjectResources();
} // namespace vdr
