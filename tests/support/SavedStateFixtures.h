#pragma once

// Header-only helpers for tests of the saved plug-in state: realistic values, a parameter state
// over the real layout, and blobs written the way the processor writes them.

#include "parameters/ParameterLayout.h"
#include "core/ParameterTree.h"
#include "core/PresetJsonText.h"
#include "core/ParameterTreeMigration.h"
#include "core/SavedState.h"
#include "core/StateBlobScan.h"
#include "core/StateTreeWriter.h"
#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"
#include "data/presets/PresetText.h"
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

/** The values of a processor playing the first built-in program, with its mapping saved beside the
    preset text as well (as a state restored from an earlier save keeps it). */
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
    values.requestedMappingJson = juce::JSON::toString (presets::writeSampleMapping (preset.sampleMapping), false, 15);
    values.activePresetJson = presetJsonText (preset);
    values.selectedSpeakerIrId = "identity";
    values.selectedFarSpeakerIrId = "identity";
    return values;
}

/** The preset text with its mapping grown to `regionCount` regions, each a copy of the first one
    (or of a default region) naming its own sample by an id of `idBytes` bytes, written as the
    processor writes a preset. Empty when the text is not a preset. */
inline juce::String presetTextWithRegions (const juce::String& presetJson, int regionCount, int idBytes)
{
    ProgramRecord record;
    if (presets::readPresetText (presetJson, record).failed())
        return {};

    auto region = record.sampleMapping.regions.empty() ? SampleMappingRegion {} : record.sampleMapping.regions.front();
    record.sampleMapping.regions.clear();
    for (int i = 0; i < regionCount; ++i)
    {
        region.encryptedObjectId = (juce::String (i) + ".").paddedRight ('x', idBytes);
        record.sampleMapping.regions.push_back (region);
    }
    return presetJsonText (record);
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
           && isValidParameterTree (fields.parameterTree, parameters)
           && checkNextSaveFits (fields).wasOk();
}
} // namespace vdr::test
