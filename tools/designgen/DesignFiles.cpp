/*
 * Maps each embedded design's file name to the function that builds it.
 */
#include "Designs.h"

namespace vdr::designgen
{
// Built on the first call; later calls return the same vector.
const std::vector<DesignFile>& designFiles()
{
    static const std::vector<DesignFile> files {
        { "VelnoraDravoKeysUI.vdrui", mainWindowDesign },
        { "ModelX1.vdrui", modelX1Design },
        { "ModelX2.vdrui", modelX2Design },
        { "ModelB.vdrui", modelBDesign },
        { "ClassicRackPiano.vdrui", classicRackDesign },
        { "KolvarLogo.vdrui", logoDesign },
    };
    return files;
}
} // namespace vdr::designgen
