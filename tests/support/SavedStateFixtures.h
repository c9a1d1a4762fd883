#pragma once

// Header-only helpers for tests of the saved plug-in state: realistic values, a parameter state
// over the real layout, and blobs written the way the processor writes them.

#include "parameters/ParameterLayout.h"
#include "core/ParameterTree.h"
#include "core/ParameterTreeMigration.h"
#include "core/SavedState.h"
#include "core/StateBlobScan.h"
#include "core/StateTreeWriter.h"
#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"
#include "support/ParameterHost.h"

#include <limits>
#include <vector>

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

/** The names of the state's ids and JSON texts: everything the restore reads as text, the
    legacy bank id included. */
inline std::vector<const char*> savedTextProperties()
{
    return { "activePresetId", "requestedBankId", "activeBankId", "activePresetJson", "currentProgramId",
             "requestedProjectId", "activeProjectId", "selectedSpeakerIrId", "selectedFarSpeakerIrId",
             "requestedMappingJson" };
}

/** A stored value that is not text. */
struct NonTextValue
{
    const char* kind;
    juce::var value;
    /** Whether a blob may carry it: the blob scan refuses void, array and binary values whole. */
    bool passesBlobScan;
};

/** A value of every kind the framework's tree form stores, other than text (it has no objects). */
inline std::vector<NonTextValue> nonTextStateValues()
{
    juce::Array<juce::var> array;
    array.add ("red.one");
    return { { "NaN", std::numeric_limits<double>::quiet_NaN(), true },
             { "infinity", std::numeric_limits<double>::infinity(), true },
             { "double", 0.5, true },
             { "int", 7, true },
             { "int64", (juce::int64) 1 << 40, true },
             { "true", true, true },
             { "false", false, true },
             { "array", juce::var (array), false },
             { "binary", juce::var (juce::MemoryBlock ("red.one", 7)), false },
             { "void", juce::var(), false } };
}

/** A state tree of the current schema over the parameter state's own copy. */
inline juce::ValueTree makeStateTree (juce::AudioProcessorValueTreeState& parameters,
                                      const StateTreeValues& values = makeStateValues())
{
    return buildStateTree (values, parameters.copyState());
}

/** Whether a blob gets through every check of a restore that does not depend on the program
    library: what a restore into this parameter state may take. */
inline bool passesRestoreChecks (juce::AudioProcessorValueTreeState& parameters, const juce::MemoryBlock& blob)
{
    juce::ValueTree root;
    if (blob.isEmpty() || readStateTreeBounded (blob.getData(), blob.getSize(), root).failed())
        return false;

    SavedStateFields fields;
    return readSavedStateFields (root, parameters.state.getType(), fields).wasOk()
           && migrateParameterTree (fields.parameterTree, parameters.copyState(), fields.version)
           && isValidParameterTree (fields.parameterTree, parameters);
}
} // namespace vdr::test
