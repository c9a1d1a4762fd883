#pragma once

#include "parameters/ParameterSnapshot.h"
#include "data/presets/SampleMapping.h"
#include "data/project/DecodedProject.h"
#include "data/project/ProjectDecodeLimits.h"
#include "engine/bank/SampleBank.h"

#include <juce_core/juce_core.h>

namespace vdr::project
{
/** Decides whether a decoded project is a complete, self-consistent instrument that the engine
    can play and the writer can store again within the limits: model, Combo bank and its memory,
    presets, sample groups, speaker responses and their PCM, the size and working-set estimates
    of a write, every preset's mapping against the bank, and the Combo's agreement with the
    current preset. Reads only. Allocation failure propagates. Message thread. */
juce::Result validateProject (const DecodedProject& project, const ProjectDecodeLimits& limits);

/** validateProject with exceptions turned into messages, for the program transaction. */
juce::Result validateProjectNoThrow (const DecodedProject& project, const ProjectDecodeLimits& limits);

/** A valid mapping for this bank: same bank id, every region names a sample of the bank, loops
    end inside their sample, and all regions that share a sample agree on its root and loop.
    Never throws. */
juce::Result validateMappingAgainstBank (const SampleMapping& mapping, const SampleBank& bank);

/** True when the mapping is exactly the one the bank's own regions imply, region for region in
    the same order. */
bool comboProjectionMatchesMapping (const SampleMapping& mapping, const SampleBank& bank);

/** Every sound parameter equal (floats with ==) except the six reverb settings, which belong to
    the player rather than the sound, and the derived standard-pitch offset. */
bool audioSettingsEqual (const ParameterSnapshot& a, const ParameterSnapshot& b);
} // namespace vdr::project
