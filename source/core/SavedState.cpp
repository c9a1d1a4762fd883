#include "core/SavedState.h"

#include "core/BankRequest.h"
#include "core/StateTreeFormat.h"
#include "core/StateTreeWriter.h"
#include "data/StoredWholeNumber.h"
#include "data/presets/PresetJson.h"
#include "data/presets/PresetText.h"

#include <limits>
#include <new>

namespace vdr
{
namespace
{
/** A saved whole number, clamped to the int range (see storedWholeNumber for what counts as one).
    NaN, a value of another type and a missing property read as the default. */
int readWholeNumber (const juce::ValueTree& tree, const juce::Identifier& property, int defaultValue)
{
    const auto* value = tree.getPropertyPointer (property);
    const auto number = value != nullptr ? storedWholeNumber (*value) : std::nullopt;
    if (! number.has_value())
        return defaultValue;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), *number);
}

/** The writer stores every id and JSON text as text; anything else is damage, which reads as if
    the property were missing (the framework's conversion of a NaN to text is not even defined). */
const juce::var* findText (const juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto* value = tree.getPropertyPointer (property);
    return value != nullptr && value->isString() ? value : nullptr;
}

juce::String readText (const juce::ValueTree& tree, const juce::Identifier& property, const juce::String& defaultValue)
{
    if (const auto* value = findText (tree, property))
        return value->toString();

    return defaultValue;
}

/** The saved bank id, or the legacy one, or empty. */
juce::String readBankId (const juce::ValueTree& root)
{
    return readText (root, stateTree::requestedBankIdProperty,
                     readText (root, stateTree::legacyActiveBankIdProperty, {}));
}

juce::String withoutDiagnosticBank (const juce::String& bankId)
{
    return bankId == diagnosticBankId ? juce::String (silentBankId) : bankId;
}

/** Fills the mapping from the saved mapping JSON, else from the saved preset, else names only the
    bank; then resolves the two bank ids against each other. */
juce::Result readMapping (const juce::ValueTree& root, const ProgramRecord* preset, SavedStateFields& fields)
{
    fields.mapping = {};

    if (root.hasProperty (stateTree::requestedMappingJsonProperty))
    {
        // A saved mapping that is not text is as unreadable as text that is not a mapping.
        const auto* text = findText (root, stateTree::requestedMappingJsonProperty);
        if (text == nullptr)
            return juce::Result::fail ("Saved sample mapping is not text");

        const auto read = presets::readSampleMappingText (text->toString(), fields.mapping);
        if (read.failed())
            return read;

        fields.mappingJson = text->toString();
    }
    else if (preset != nullptr)
    {
        fields.mapping = preset->sampleMapping;
    }
    else
    {
        fields.mapping.encryptedBankId = fields.bankId;
    }

    if (fields.bankId.isEmpty())
        fields.bankId = fields.mapping.encryptedBankId;
    if (fields.bankId.isEmpty())
        fields.bankId = silentBankId;
    fields.bankId = withoutDiagnosticBank (fields.bankId);

    if (fields.mapping.encryptedBankId.isEmpty())
        fields.mapping.encryptedBankId = fields.bankId;
    fields.mapping.encryptedBankId = withoutDiagnosticBank (fields.mapping.encryptedBankId);

    if (fields.mapping.encryptedBankId != fields.bankId)
        return juce::Result::fail ("Saved sample mapping plays bank " + fields.mapping.encryptedBankId
                                   + " but the state requests bank " + fields.bankId);

    return presets::validateSampleMapping (fields.mapping);
}

juce::Result findParameterTree (const juce::ValueTree& root, const juce::Identifier& parameterTreeType,
                                juce::ValueTree& out)
{
    juce::ValueTree found;

    for (const auto& child : root)
    {
        if (! child.hasType (parameterTreeType))
            continue;

        if (found.isValid())
            return juce::Result::fail ("Saved state holds more than one " + parameterTreeType.toString() + " tree");

        found = child;
    }

    if (! found.isValid())
        return juce::Result::fail ("Saved state holds no " + parameterTreeType.toString() + " tree");

    out = found.createCopy();
    return juce::Result::ok();
}
} // namespace

juce::Result readSavedStateFields (const juce::ValueTree& root, const juce::Identifier& parameterTreeType,
                                   SavedStateFields& out)
{
    if (! root.isValid() || ! root.hasType (stateTree::type))
        return juce::Result::fail ("Saved state is not a " + juce::String (stateTree::type) + " tree");

    SavedStateFields fields;
    fields.version = readWholeNumber (root, stateTree::schemaVersionProperty, 0);

    if (fields.version > stateTree::schemaVersion)
        return juce::Result::fail ("Saved state has the newer schema version " + juce::String (fields.version));

    fields.presetId = readText (root, stateTree::activePresetIdProperty, "unassigned");
    fields.bankId = readBankId (root);
    fields.presetJson = readText (root, stateTree::activePresetJsonProperty, {});
    fields.savedProgramNumber = readWholeNumber (root, stateTree::currentProgramProperty, -1);
    fields.savedHostProgram = readWholeNumber (root, stateTree::hostProgramProperty, 0);
    fields.programId = readText (root, stateTree::currentProgramIdProperty, {});
    fields.savedProjectId = readText (root, stateTree::requestedProjectIdProperty,
                                      readText (root, stateTree::activeProjectIdProperty, {}));
    fields.nearSpeakerIrId = readText (root, stateTree::selectedSpeakerIrIdProperty, {});
    fields.farSpeakerIrId = readText (root, stateTree::selectedFarSpeakerIrIdProperty, "identity");

    const auto presetValue = presets::parsePresetJsonText (fields.presetJson);
    if (! presetValue.isObject())
        fields.presetJson.clear();

    ProgramRecord preset;
    const auto presetRead = presetValue.isObject() && presets::readPreset (presetValue, preset).wasOk();
    fields.followsHost = presetRead && preset.reducerSampleRateFollowsHost;

    const auto mapping = readMapping (root, presetRead ? &preset : nullptr, fields);
    if (mapping.failed())
        return mapping;

    const auto parameters = findParameterTree (root, parameterTreeType, fields.parameterTree);
    if (parameters.failed())
        return parameters;

    out = std::move (fields);
    return juce::Result::ok();
}

std::size_t nextSaveAllowance (int parameterCount)
{
    // A property: its name and terminator, a size of up to five bytes, the kind and the text's
    // terminator. The longest name the state uses is under 32 bytes.
    constexpr std::size_t idProperty = 32 + 5 + 1 + (std::size_t) presets::maxIdBytes + 1;
    // currentProgramId, activeProjectId, requestedProjectId, loadedBankId, the two speaker ids, and
    // the preset and bank ids that a program selection puts in place of the state's.
    constexpr std::size_t ids = 8;
    constexpr std::size_t revisionDigits = 20;
    // A value stored as a whole number or a boolean takes up to eight more bytes as a double.
    constexpr std::size_t valueGrowth = 8;

    return ids * idProperty + revisionDigits + (std::size_t) juce::jmax (0, parameterCount) * valueGrowth;
}

std::size_t selectedPresetTextAllowance (int parameterCount)
{
    // A double written with 15 decimal places, its sign and its integer digits.
    constexpr std::size_t numberText = 24;
    return (std::size_t) juce::jmax (0, parameterCount) * numberText + 2 * (std::size_t) presets::maxIdBytes;
}

juce::Result checkNextSaveFits (const SavedStateFields& fields, const juce::String& selectedPresetJson)
{
    try
    {
        StateTreeValues kept;
        kept.activePresetId = fields.presetId;
        kept.requestedProjectId = fields.savedProjectId;
        kept.requestedBankId = fields.bankId;
        kept.requestedMappingJson = fields.mappingJson;
        kept.activePresetJson = fields.presetJson;
        kept.selectedSpeakerIrId = fields.nearSpeakerIrId;
        kept.selectedFarSpeakerIrId = fields.farSpeakerIrId;

        const auto parameterCount = fields.parameterTree.getNumChildren();
        const auto fits = [&] (std::size_t allowance) {
            juce::MemoryBlock written;
            if (const auto write = writeStateBlob (buildStateTree (kept, fields.parameterTree.createCopy()), written); write.failed())
                return write;

            if (written.getSize() + allowance > stateTree::maxBlobBytes)
                return juce::Result::fail ("Saved state leaves no room for its next save within "
                                           + juce::String ((juce::uint64) stateTree::maxBlobBytes) + " bytes");
            return juce::Result::ok();
        };

        if (const auto atOnce = fits (nextSaveAllowance (parameterCount)); atOnce.failed() || selectedPresetJson.isEmpty())
            return atOnce;

        kept.activePresetJson = selectedPresetJson;
        kept.requestedMappingJson.clear();
        return fits (nextSaveAllowance (parameterCount) + selectedPresetTextAllowance (parameterCount));
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while measuring the next save");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while measuring the next save");
    }
}
} // namespace vdr
