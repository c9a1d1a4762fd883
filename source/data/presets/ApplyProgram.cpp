/*
 * Validates the whole program as a preset before touching any parameter, so a rejected program
 * changes nothing; only the program's tone then reaches the parameter state.
 */
#include "data/presets/ApplyProgram.h"

#include "data/presets/PresetJson.h"
#include "data/wmc/ToneParameters.h"

namespace vdr
{
juce::Result applyProgramToParameters (const ProgramRecord& program, juce::AudioProcessorValueTreeState& parameters,
                                       bool withGestures)
{
    if (auto valid = presets::validatePreset (program); valid.failed())
        return valid;

    return applyToneToParameters (program.audio, parameters, withGestures);
}
} // namespace vdr
