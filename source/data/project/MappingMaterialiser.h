#pragma once

#include "data/presets/SampleMapping.h"
#include "engine/bank/SampleBank.h"

#include <juce_core/juce_core.h>

namespace vdr::project
{
/** Turns a freshly decoded Combo bank into exactly the regions a preset's mapping asks for:
    the mapping is checked against the bank, one region per mapping region replaces the bank's
    regions, each named sample takes the region's root note and loop, and the lookup table is
    prepared again. Changes the bank in place; after a failure past the check the bank holds the
    new metadata without a prepared table and must be discarded. Never throws. Message thread,
    before the bank is shared. */
juce::Result materialiseSampleMapping (const SampleMapping& mapping, SampleBank& bank);
} // namespace vdr::project
