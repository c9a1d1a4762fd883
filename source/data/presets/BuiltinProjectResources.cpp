#include "data/presets/BuiltinProjectResources.h"

#include <FactoryProjectData.h>

namespace vdr
{
std::vector<BuiltinProjectResource> getBuiltinProjectResources()
{
    // The binary data is emitted as chars; the image is read byte by byte, never as wider words,
    // so its alignment does not matter.
    return { { "ondrel_first_release_vdrproj",
               reinterpret_cast<const std::uint8_t*> (vdr_factory_binary::ondrel_first_release_vdrproj),
               static_cast<std::uint64_t> (vdr_factory_binary::ondrel_first_release_vdrprojSize) } };
}
} // namespace vdr
