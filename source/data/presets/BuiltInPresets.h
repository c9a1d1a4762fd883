#pragma once

#include "data/presets/ProgramRecord.h"

#include <vector>

namespace vdr::presets
{
/** The three programs compiled into the instrument, independent of any project file. Each
    plays one looped sample of its own bank over the whole keyboard. Allocation failure
    propagates as an exception (the caller catches it). */
std::vector<ProgramRecord> makeBuiltInPresets();
} // namespace vdr::presets
