#pragma once

// Header-only helpers for tests of the saved plug-in state: realistic values, a parameter state
// over the real layout, and blobs written the way the processor writes them.

#include "parameters/ParameterLayout.h"
#include "core/StateTreeWriter.h"
#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"
#include "support/ParameterHost.h"

namespace vdr::test
{
/** A parameter state over the instrument's real 66-parameter layout. */
class RealParameterHost : public ParameterHost
{
public:
    RealParameterHost() : ParameterHost (createParameterLayout()) {}
};

/** The values of a processor playing the first built-in program. */
inline StateTreeValues makeStateValues()
{
    const auto preset = presets::makeBuiltInPresets().front();

    StateTreeValues values;
    values.currentProgram = 0;
    values.currentHostProgram = 0;
    values.hostProgramCount = 3;
    values.currentProgramId = preset.id;
    values.activePresetId = preset.id;
    values.requestedBankId = preset.sampleMapping.encryptedBankId;
    values.loadedBankId = preset.sampleMapping.encryptedBankId;
    values.activeSampleMapping = preset.sampleMapping;
    values.activePresetJson = juce::JSON::toString (presets::writePreset (preset), false, 15);
    values.selectedSpeakerIrId = "identity";
    values.selectedFarSpeakerIrId = "identity";
    return values;
}

inline juce::MemoryBlock writeBlob (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;
    const auto written = writeStateBlob (tree, blob);
    jassert (written.wasOk());
    juce::ignoreUnused (written);
    return blob;
}

/** A state tree of the current schema over the parameter state's own copy. */
inline juce::ValueTree makeStateTree (juce::AudioProcessorValueTreeState& parameters,
                                      const StateTreeValues& values = makeStateValues())
{
    return buildStateTree (values, parameters.copyState());
}
} // namespace vdr::test
