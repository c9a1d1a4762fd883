// Saving and restoring the plug-in state: the host's getStateInformation and setStateInformation.
#include "core/PluginProcessor.h"
#include "core/ReducerRate.h"

#include "core/HostParameterView.h"
#include "core/ParameterTree.h"
#include "core/ParameterTreeMigration.h"
#include "core/PresetJsonText.h"
#include "core/SavedState.h"
#include "core/StateBlobScan.h"
#include "core/StateTreeFormat.h"
#include "core/StateTreeWriter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace
{
const juce::Identifier irIndexId { "irIndex" };
const juce::Identifier farIrIndexId { "farIrIndex" };
const juce::Identifier reducerSampleRateId { "reducerSampleRateHz" };

/** Hands the previous blob back; a copy that cannot be made leaves the destination empty. */
void copyCachedState (const juce::MemoryBlock& cached, juce::MemoryBlock& destData) noexcept
{
    try
    {
        destData = cached;
    }
    catch (...)
    {
        destData.reset();
    }
}

/** A saved speaker position that no saved id places, beyond the program's responses, becomes the
    last of them: the slot it plays once the program's responses are in place, and so the value the
    host reads at once. Positions within the list keep their saved value and bytes. */
void limitUnplacedSpeakerPosition (const vdr::PresetLibrary& library, int libraryIndex, juce::ValueTree& savedTree,
                                   const juce::Identifier& parameterId)
{
    auto child = vdr::findParameterChild (savedTree, parameterId);
    if (! child.isValid())
        return;

    const auto saved = vdr::readSpeakerIndex (savedTree, parameterId);
    const auto last = library.indexOfSpeakerIrId (libraryIndex, library.getSpeakerIrIdOfProgram (libraryIndex, saved));
    if (last >= 0 && saved > last)
        child.setProperty (vdr::stateTree::parameterValueProperty, static_cast<double> (last), nullptr);
}

/** How a saved program was found in the library. */
struct RestoredProgram
{
    int libraryIndex = -1;
    bool foundById = false;
    juce::String projectId;
};
} // namespace

void VelnoraDravoKeysAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A program change never blocks a host save and is never saved half applied.
    if (transactionActive.load())
    {
        copyCachedState (cachedState, destData);
        return;
    }

    const juce::ScopedLock sl (stateLock);

    try
    {
        vdr::StateTreeValues values;
        values.currentProgram = currentProgram.load();
        values.currentHostProgram = currentHostProgram.load();
        values.hostProgramCount = hostProgramCount;
        values.currentProgramId = presetLibrary.getProgramInfo (values.currentProgram).programId;

        auto parameterCopy = parameters.copyState();
        vdr::recordHeldValues (parameters, parameterCopy);

        // The tuning is recorded as the sync leaves it: a state whose three pitch values disagree
        // would come back unchanged and then be changed by the next sync, after the host had read
        // the restored values. The parameters themselves follow on the message thread, where the
        // sync (already woken by the change) tells the host.
        for (const auto& write : dependentValueWrites())
            vdr::findParameterChild (parameterCopy, write.parameter->paramID)
                .setProperty (vdr::stateTree::parameterValueProperty,
                              static_cast<double> (write.parameter->convertFrom0to1 (write.normalisedValue)), nullptr);

        vdr::SpeakerIdSources speakers;
        speakers.nearIndex = vdr::readSpeakerIndex (parameterCopy, irIndexId);
        speakers.farIndex = vdr::readSpeakerIndex (parameterCopy, farIrIndexId);

        {
            const juce::ScopedLock il (idsLock);
            values.activePresetId = activePresetId;
            values.activeProjectId = activeProjectId;
            values.requestedProjectId = requestedProjectId;
            values.activeProjectSourceRevision = activeProjectSourceRevision;
            values.requestedBankId = requestedBankId;
            values.loadedBankId = sampleBankRegistry.currentBankId();
            values.requestedMappingJson = activeMappingJson;
            values.activePresetJson = activePresetJson;
            speakers.projectSwitchPending = requestedProjectId.isNotEmpty() && requestedProjectId != activeProjectId;
            speakers.requestedNearId = requestedSpeakerIrId;
            speakers.requestedFarId = requestedFarSpeakerIrId;
        }

        // While a switch is pending the stage still holds the old project's responses; the ids the
        // next selection will install are the library's for the program.
        if (speakers.projectSwitchPending)
        {
            speakers.libraryNearId = presetLibrary.getSpeakerIrIdOfProgram (values.currentProgram, speakers.nearIndex);
            speakers.libraryFarId = presetLibrary.getSpeakerIrIdOfProgram (values.currentProgram, speakers.farIndex);
        }
        else
        {
            speakers.activeIds = activeImpulseResponseIds;
        }

        const auto selected = vdr::selectSavedSpeakerIds (speakers);
        values.selectedSpeakerIrId = selected.nearId;
        values.selectedFarSpeakerIrId = selected.farId;

        juce::MemoryBlock written;
        if (vdr::writeStateBlob (vdr::buildStateTree (values, parameterCopy), written).failed())
        {
            copyCachedState (cachedState, destData);
            return;
        }

        destData = written;
        cachedState = std::move (written);
    }
    catch (...)
    {
        copyCachedState (cachedState, destData);
    }
}

void VelnoraDravoKeysAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 1 || static_cast<std::size_t> (sizeInBytes) > vdr::stateTree::maxBlobBytes)
        return;

    const auto size = static_cast<std::size_t> (sizeInBytes);

    try
    {
        // The framework's tree reader trusts every count and recurses once per level; only a blob
        // that passed the bounded scan reaches it.
        juce::ValueTree root;
        if (vdr::readStateTreeBounded (data, size, root).failed())
            return;

        vdr::SavedStateFields fields;
        if (vdr::readSavedStateFields (root, parameters.state.getType(), fields).failed())
            return;

        const auto currentTree = parameters.copyState();
        auto& savedTree = fields.parameterTree;
        if (! vdr::migrateParameterTree (savedTree, currentTree, fields.version))
            return;

        if (! vdr::isValidParameterTree (savedTree, parameters))
            return;

        juce::MemoryBlock inputCopy (data, size);

        // A program selection on the message thread holds the state lock for the whole of its
        // transaction: the restore waits for it to end rather than being lost, and the host's
        // values read after this call are the restored ones. Only a transaction of this thread's
        // own (a restore from inside a selection) makes it give up.
        const juce::ScopedLock sl (stateLock);
        if (transactionActive.load())
            return;

        RestoredProgram program;
        const auto idIndex = presetLibrary.indexOfProgramId (fields.programId.isNotEmpty() ? fields.programId : fields.presetId);
        const auto programCount = presetLibrary.getNumPrograms();

        if (idIndex >= 0
            && (fields.savedProjectId.isEmpty() || fields.savedProjectId == presetLibrary.getProgramInfo (idIndex).projectId))
        {
            program.libraryIndex = idIndex;
            program.foundById = true;
        }
        else if (fields.programId.isEmpty() && fields.savedProgramNumber >= 0 && fields.savedProgramNumber < programCount)
        {
            program.libraryIndex = fields.savedProgramNumber;
        }

        const auto programProjectId = program.libraryIndex >= 0 ? presetLibrary.getProgramInfo (program.libraryIndex).projectId
                                                                : juce::String();

        program.projectId = fields.savedProjectId;
        if (program.projectId.isEmpty() && program.foundById)
            program.projectId = programProjectId;

        // A program found only by its number belongs to the saved project only when the state
        // names that project.
        const bool matched = program.libraryIndex >= 0 && programProjectId.isNotEmpty()
                             && (program.foundById
                                 || (fields.savedProjectId.isNotEmpty() && fields.savedProjectId == programProjectId));

        if (matched)
        {
            // The saved positions belong to the slots of the instance that saved them; the saved
            // ids say which responses were meant, so the positions are taken from the program's
            // own list.
            const std::pair<const juce::String*, const juce::Identifier*> speakers[] {
                { &fields.nearSpeakerIrId, &irIndexId },
                { &fields.farSpeakerIrId, &farIrIndexId },
            };

            for (const auto& [speakerId, parameterId] : speakers)
            {
                if (speakerId->isEmpty())
                {
                    limitUnplacedSpeakerPosition (presetLibrary, program.libraryIndex, savedTree, *parameterId);
                    continue;
                }

                const auto position = presetLibrary.indexOfSpeakerIrId (program.libraryIndex, *speakerId);
                auto child = vdr::findParameterChild (savedTree, *parameterId);
                if (position < 0 || ! child.isValid())
                    return;

                // Stored as the parameter state stores every value (a double), so that an unchanged
                // position leaves the saved value, and the bytes of the next save, as they were.
                child.setProperty (vdr::stateTree::parameterValueProperty, static_cast<double> (position), nullptr);
            }
        }

        // A state that names no program of the library leaves the instance on the program it
        // plays, with the state's values. While the ids describe that program they stay, so that
        // the next save names the program, bank, mapping and speaker responses that play.
        const bool keepsPlayingIds = program.libraryIndex < 0 && idsDescribeWhatPlays();
        if (keepsPlayingIds)
            fields.followsHost = reducerFollowsHost.load();

        if (fields.followsHost)
        {
            if (const auto hostRate = vdr::hostRateForReducerParameter (currentSampleRate, getSampleRate()))
            {
                auto child = vdr::findParameterChild (savedTree, reducerSampleRateId);
                if (! child.isValid())
                    return;

                child.setProperty (vdr::stateTree::parameterValueProperty, static_cast<double> (*hostRate), nullptr);
            }
        }

        // A state is taken only when its next saves can be taken back: the one at once, and the
        // one after the program selection, which saves the program's own text when it does not
        // keep the state's.
        juce::String selectedPresetJson;
        if (matched)
        {
            const auto info = presetLibrary.getProgramInfo (program.libraryIndex);
            vdr::ProgramActivation activation;
            if (presetLibrary.createActivation (program.libraryIndex, info.projectId, info.sourceRevision, activation).wasOk()
                && ! vdr::keepsRestoredPresetText (fields.presetJson, fields.mapping, activation.program.sampleMapping))
                selectedPresetJson = vdr::presetJsonText (activation.program);
        }

        if (vdr::checkNextSaveFits (fields, selectedPresetJson).failed())
            return;

        // Everything the commit writes is copied now, so that the commit below only moves values.
        std::optional<vdr::PendingStateRestore> restore;
        if (matched)
            restore.emplace (vdr::PendingStateRestore { {}, fields.nearSpeakerIrId, fields.farSpeakerIrId, fields.presetJson,
                                                        fields.mapping, fields.mappingJson });

        auto nearId = fields.nearSpeakerIrId;
        auto farId = fields.farSpeakerIrId;

        const auto generation = supersedeProgramRequests();
        cancelPendingUpdate();
        sampleBankLoader.cancelPending();
        pendingRestore.reset();
        pendingRestoreGeneration = 0;

        {
            auto transaction = beginParameterTransaction();
            if (! transaction.isEngaged())
                return;

            // The audio thread plays its last complete snapshot while every parameter changes.
            // The parameter state adopts the tree itself and writes its own converted values into
            // it, so the values to install are taken from a copy made first.
            const auto savedValues = savedTree.createCopy();
            parameters.replaceState (savedTree);
            vdr::installSavedValues (parameters, savedValues);

            // A state saved with its tuning unsettled (by an older version, or edited) is settled
            // here, so that the host reads the values it will keep, never ones the sync changes later.
            // The speaker positions are settled below, once the ids say which responses they
            // play (those of a program the restore selects were limited to its list above).
            settleTargets (standardPitchTargets (vdr::readParameterSnapshot (parameterSources)));

            reducerFollowsHost.store (fields.followsHost, std::memory_order_release);
        }

        const auto snapshot = vdr::readParameterSnapshot (parameters);

        if (keepsPlayingIds)
        {
            const juce::ScopedLock il (idsLock);
            ++bankRequestSerial;
        }
        else
        {
            const juce::ScopedLock il (idsLock);
            activePresetId = std::move (fields.presetId);
            activeProjectId.clear();
            activeProjectSourceRevision = 0;
            requestedProjectId = std::move (program.projectId);
            requestedSpeakerIrId = std::move (nearId);
            requestedFarSpeakerIrId = std::move (farId);
            requestedBankId = std::move (fields.bankId);
            activePresetJson = std::move (fields.presetJson);
            activeSampleMapping = std::move (fields.mapping);
            activeMappingJson = std::move (fields.mappingJson);
            ++bankRequestSerial;
        }

        if (program.libraryIndex >= 0)
        {
            setCurrentProgramIndex (program.libraryIndex);

            const auto& hosts = hostPrograms;
            const bool isHostProgram = std::find (hosts.begin(), hosts.end(), program.libraryIndex) != hosts.end();
            if (! isHostProgram && fields.savedHostProgram >= 0 && fields.savedHostProgram < hostProgramCount)
                currentHostProgram.store (fields.savedHostProgram);
        }

        // The program's project and bank are loaded by the update; the selection then keeps the
        // values installed here in place of the preset's.
        if (restore.has_value() && programRequests.isCurrent (generation))
        {
            restore->parameters = snapshot;
            pendingRestore = std::move (restore);
            pendingRestoreGeneration = generation;
            programRequests.postWithGeneration (program.libraryIndex, generation);
        }

        // Positions beyond the responses that stay in place read as the slot they play.
        settleTargets (speakerPositionTargets (snapshot));

        cachedState = std::move (inputCopy);

        // The input names ids that no longer describe the instance: what a save during a later
        // transaction hands out is the instance's own save.
        if (keepsPlayingIds)
        {
            juce::MemoryBlock playing;
            getStateInformation (playing);
        }

        triggerAsyncUpdate();
    }
    catch (...)
    {
        // A state that cannot be read in full is ignored as a whole; nothing reaches the host.
    }
}

bool VelnoraDravoKeysAudioProcessor::idsDescribeWhatPlays() const
{
    const auto program = presetLibrary.getProgramInfo (currentProgram.load());
    const auto loadedBankId = sampleBankRegistry.currentBankId();

    const juce::ScopedLock il (idsLock);
    return activeProjectId.isNotEmpty() && requestedProjectId == activeProjectId && program.projectId == activeProjectId
           && program.programId == activePresetId && program.sourceRevision == activeProjectSourceRevision
           && loadedBankId == requestedBankId;
}
