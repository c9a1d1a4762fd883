#include "data/presets/BuiltinProjectResources.h"

namespace vdr
{
std::vector<BuiltinProjectResource> getBuiltinProjectResources()
{
    // The factory library image is not embedded yet.
    return {};
}
} // namespace vdr
