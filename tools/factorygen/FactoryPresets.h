#pragma once

#include "FactoryInstruments.h"
#include "data/presets/ProgramRecord.h"

#include <vector>

namespace vdr::factory
{
/** Ids of the library's speaker responses, in catalog order. */
struct SpeakerIds
{
    juce::String modelXNear, modelXFar, modelBNear, modelBFar;
};

/** The eleven presets in catalog order, each a complete program over one instrument's mapping:
    the Model X family, the Model X2, the Model B family and the rack piano. */
std::vector<ProgramRecord> makeFactoryPresets (const FactoryInstruments& instruments, const SpeakerIds& speakers);
} // namespace vdr::factory
