#pragma once

#include "data/presets/SampleMapping.h"
#include "engine/bank/SampleBank.h"

namespace vdr::test
{
/** The sample mapping that a Combo bank's own regions imply: one mapping region per bank region,
    with the sample's root key and loop. A project whose current preset uses it passes the
    projection check of project validation. */
SampleMapping comboProjectionOf (const SampleBank& bank);
} // namespace vdr::test
