#include "core/SavedState.h"

#include "core/BankRequest.h"
#include "core/StateTreeFormat.h"
#include "data/presets/PresetText.h"

#include <cmath>
#include <limits>

namespace vdr
{
namespace
{
/** A saved whole number, clamped to the int range: doubles truncate toward zero and text counts
    by its leading digits, as the framework's own conversion reads them, but without its undefined
    behaviour for values outside the int range. NaN and a missing property read as the default. */
int readWholeNumber (const juce::ValueTree& tree, const juce::Identifier& property, int defaultValue)
{
    const auto* value = tree.getPropertyPointer (property);
    if (value == nullptr)
        return defaultValue;

    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();

    double number = 0.0;
    if (value->isInt())
        return (int) *value;
    if (value->isInt64())
        number = (double) value->operator juce::int64();
    else if (value->isString())
        number = (double) value->toString().getLargeIntValue();
    else
        number = (double) *value;

    if (std::isnan (number))
        return defaultValue;

    return (int) std::trunc (juce::jlimit (lowest, highest, number));
}

juce::String readText (const juce::ValueTree& tree, const juce::Identifier& property, const juce::String& defaultValue)
{
    if (const auto* value = tree.getPropertyPointer (property))
        return value->toString();

    return defaultValue;
}

/** The saved bank id, or the legacy one, or empty. */
juce::String readBankId (const juce::ValueTree& root)
{
    if (root.hasProperty (stateTree::requestedBankIdProperty))
        return readText (root, stateTree::requestedBankIdProperty, {});

    return readText (root, stateTree::legacyActiveBankIdProperty, {});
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
        const auto read = presets::readSampleMappingText (readText (root, stateTree::requestedMappingJsonProperty, {}),
                                                          fields.mapping);
        if (read.failed())
            return read;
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

    ProgramRecord preset;
    const auto presetRead = fields.presetJson.isNotEmpty()
                            && presets::readPresetText (fields.presetJson, preset).wasOk();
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
} // namespace vdr
