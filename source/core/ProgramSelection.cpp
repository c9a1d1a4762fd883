// The program-selection transaction: the three roads by which a prepared program becomes the
// active one.
#include "core/PluginProcessor.h"
#include "core/ReducerRate.h"

#include "core/PresetJsonText.h"
#include "core/StagedSampleBank.h"
#include "data/presets/ApplyProgram.h"
#include "data/presets/PresetJson.h"
#include "data/project/ProjectValidation.h"

#include <cmath>
#include <new>

namespace
{
// Failure text shared by checkSupersession and by each later generation check in the three roads.
// It lets a selection dropped for a newer request be told apart from the other failures.
const char* const supersededMessage = "Program selection was superseded";

juce::Result fail (const juce::String& message)
{
    return juce::Result::fail (message);
}

juce::Result transactionInProgress()
{
    return fail (vdr::parameterTransactionInProgressMessage);
}

/** Near and far speaker positions clamped into a list of `count` ids (at least one). */
void clampSpeakerIndices (vdr::ParameterSnapshot& audio, int count)
{
    // jmax keeps last at 0 for an empty list, so both indices then become 0. With three ids, an
    // index of 5 becomes 2 and an index of -1 becomes 0.
    const auto last = juce::jmax (count, 1) - 1;
    audio.irIndex = juce::jlimit (0, last, audio.irIndex);
    audio.farIrIndex = juce::jlimit (0, last, audio.farIrIndex);
}
} // namespace

/** Copies of everything a selection writes under the ids lock, made before any lock the audio
    thread could wait on, so that the commit itself only moves values. */
struct VelnoraDravoKeysAudioProcessor::StagedProgramIds
{
    juce::String presetId;
    juce::String projectId;
    // Stays 0 for a program without a project, which applyProgramRecord stages with an empty
    // project id.
    std::uint64_t sourceRevision = 0;
    juce::String speakerIrId;
    juce::String farSpeakerIrId;
    juce::String bankId;
    vdr::SampleMapping mapping;
    // Holds either the restored text kept as it was, or text rebuilt from the record. In the
    // second case mappingJson stays empty.
    juce::String presetJson;
    juce::String mappingJson;
};

VelnoraDravoKeysAudioProcessor::StagedProgramIds
VelnoraDravoKeysAudioProcessor::stageProgramIds (const vdr::ProgramRecord& record, const juce::String& projectId,
                                                 std::uint64_t sourceRevision, const vdr::PendingStateRestore* restore) const
{
    StagedProgramIds staged;
    staged.presetId = record.id;
    staged.projectId = projectId;
    staged.sourceRevision = sourceRevision;
    staged.speakerIrId = record.speakerIrId;
    staged.farSpeakerIrId = record.farSpeakerIrId;
    staged.bankId = record.sampleMapping.encryptedBankId;
    staged.mapping = record.sampleMapping;
    // Restored preset and mapping texts are kept only when keepsRestoredPresetText accepts them
    // for this record's mapping. Otherwise the preset text is written anew from the record, so any
    // host rate or restored values already put into the record are in it.
    if (restore != nullptr && vdr::keepsRestoredPresetText (restore->presetJson, restore->mapping, record.sampleMapping))
    {
        staged.presetJson = restore->presetJson;
        staged.mappingJson = restore->mappingJson;
    }
    else
    {
        staged.presetJson = vdr::presetJsonText (record);
    }
    return staged;
}

void VelnoraDravoKeysAudioProcessor::commitProgramIds (StagedProgramIds staged, ActiveProjectChange change)
{
    // Everything below runs under idsLock alone. staged is taken by value, so its strings can be
    // moved rather than copied while the lock is held.
    const juce::ScopedLock il (idsLock);
    activePresetId = std::move (staged.presetId);

    // adopt makes the staged project and revision active. keep leaves the active project as it is
    // but still replaces the requested ids, mapping and texts below.
    if (change == ActiveProjectChange::adopt)
    {
        activeProjectId = staged.projectId;
        activeProjectSourceRevision = staged.sourceRevision;
    }
    else if (change == ActiveProjectChange::clear)
    {
        // A program without a project asks for no project and no speaker responses of its own.
        activeProjectId.clear();
        activeProjectSourceRevision = 0;
        // Clearing the staged copies makes the requested project and speaker ids written below
        // empty as well.
        staged.projectId.clear();
        staged.speakerIrId.clear();
        staged.farSpeakerIrId.clear();
    }

    requestedProjectId = std::move (staged.projectId);
    requestedSpeakerIrId = std::move (staged.speakerIrId);
    requestedFarSpeakerIrId = std::move (staged.farSpeakerIrId);
    requestedBankId = std::move (staged.bankId);
    activeSampleMapping = std::move (staged.mapping);
    activePresetJson = std::move (staged.presetJson);
    activeMappingJson = std::move (staged.mappingJson);

    // The bank of a program without a project is still to be requested; its status comes then.
    if (change != ActiveProjectChange::clear)
        lastStatus.reset();

    // Raised on every commit, whichever change was made and even when the bank id stayed the same.
    ++bankRequestSerial;
}

juce::Result VelnoraDravoKeysAudioProcessor::checkSupersession (std::uint32_t generation)
{
    // A caller without a request of its own makes every earlier request stale instead.
    if (generation == 0)
    {
        // ProgramRequestWord never hands out generation 0, so 0 marks a caller without a request
        // of its own. Such a caller always passes, after making every pending and earlier request
        // stale.
        supersedeProgramRequests();
        return juce::Result::ok();
    }
    // A numbered request stays valid only while no later generation has been taken. For example,
    // post 7 and then post 8: a check of 7 now fails.
    return programRequests.isCurrent (generation) ? juce::Result::ok() : fail (supersededMessage);
}

bool VelnoraDravoKeysAudioProcessor::isSupersededByNewerRequest (std::uint32_t generation) const noexcept
{
    // Unlike checkSupersession this only reads. Generation 0 is never superseded here, so a caller
    // without a request runs to the end once it has passed the first check.
    return generation != 0 && ! programRequests.isCurrent (generation);
}

void VelnoraDravoKeysAudioProcessor::applyHostRateToReducer (vdr::ProgramRecord& record) const
{
    // Only programs that follow the host get their reducer rate replaced. When the host rate is
    // not finite or is under 4000 Hz, the preset's own value stays.
    if (! record.reducerSampleRateFollowsHost)
        return;

    if (const auto hostRate = vdr::hostRateForReducerParameter (currentSampleRate, getSampleRate()))
        record.audio.reducerSampleRateHz = *hostRate;
}

void VelnoraDravoKeysAudioProcessor::revertParameters (const vdr::ProgramRecord& record, const vdr::ParameterSnapshot& previous)
{
    // Keeps everything of the record except its audio values, which go back to those read before
    // the apply. The host is not notified of the revert.
    auto reverted = record;
    reverted.audio = previous;
    vdr::applyProgramToParameters (reverted, parameters, false);
}

juce::Result VelnoraDravoKeysAudioProcessor::applyUnlessSuperseded (const vdr::ProgramRecord& record, bool notifyHost,
                                                                    const vdr::PendingStateRestore* restore,
                                                                    std::uint32_t generation,
                                                                    const vdr::ParameterSnapshot& previous)
{
    // A restored state has already put its own values in place; the preset's are not written.
    if (restore == nullptr)
        if (auto applied = vdr::applyProgramToParameters (record, parameters, notifyHost); applied.failed())
            return applied;

    // Checked again after the write: a request posted while the values were being written makes
    // this selection stale. When the preset's values were written, they are then undone.
    if (isSupersededByNewerRequest (generation))
    {
        if (restore == nullptr)
            revertParameters (record, previous);
        return fail (supersededMessage);
    }
    return juce::Result::ok();
}

juce::Result VelnoraDravoKeysAudioProcessor::applyAndCommitProgramIds (const vdr::ProgramRecord& record, bool notifyHost,
                                                                       const vdr::PendingStateRestore* restore,
                                                                       std::uint32_t generation, StagedProgramIds staged,
                                                                       ActiveProjectChange change)
{
    cancelPendingUpdate();
    sampleBankLoader.cancelPending();

    // Read before the transaction begins, so a superseded apply can go back to exactly these
    // values.
    const auto previous = vdr::readParameterSnapshot (parameters);
    auto transaction = beginParameterTransaction();
    // A transaction already engaged fails the selection before any parameter has been touched.
    if (! transaction.isEngaged())
        return transactionInProgress();

    if (auto applied = applyUnlessSuperseded (record, notifyHost, restore, generation, previous); applied.failed())
        return applied;

    // Stored before end(), while the transaction is still open, so the flag changes together with
    // the parameter set it belongs to.
    reducerFollowsHost.store (record.reducerSampleRateFollowsHost, std::memory_order_release);
    transaction.end();

    // Ids are committed only after the parameters were written and no newer request arrived. Any
    // failure above leaves the active ids as they were.
    commitProgramIds (std::move (staged), change);
    return juce::Result::ok();
}

juce::Result VelnoraDravoKeysAudioProcessor::runProgramSelection (vdr::ProgramActivation activation, int libraryIndex,
                                                                   bool notifyHost, const vdr::PendingStateRestore* restore,
                                                                   std::uint32_t generation)
{
    // Early refusal while a parameter transaction runs. The roads check again when they apply:
    // applyProgramRecord through the same flag, the others when their transaction fails to engage.
    if (transactionActive.load())
        return transactionInProgress();

    // Three roads. The same project and revision keeps the loaded project and bank. No project
    // applies the record alone and leaves the bank to a later update. Anything else switches the
    // whole project, bank and speaker stage included.
    if (activation.sameProjectRevision)
        return selectWithinActiveProject (activation, libraryIndex, notifyHost, restore, generation);

    if (activation.project == nullptr)
        return selectWithoutProject (activation, libraryIndex, notifyHost, restore, generation);

    return switchProject (activation, libraryIndex, notifyHost, restore, generation);
}

juce::Result VelnoraDravoKeysAudioProcessor::selectWithinActiveProject (vdr::ProgramActivation& activation, int libraryIndex,
                                                                         bool notifyHost, const vdr::PendingStateRestore* restore,
                                                                         std::uint32_t generation)
{
    try
    {
        // stateLock is held for the whole selection. The supersession check comes first under it,
        // so a stale request does no further work.
        const juce::ScopedLock sl (stateLock);
        if (auto current = checkSupersession (generation); current.failed())
            return current;

        {
            const juce::ScopedLock il (idsLock);
            // The activation is checked against what may have changed since it was prepared: the
            // active project and revision, the library's source and the loaded bank. An activation
            // that names no project fails even when no project is active.
            if (activation.projectId.isEmpty() || activation.projectId != activeProjectId
                || activation.sourceRevision != activeProjectSourceRevision)
                return fail ("Active project changed before preset activation");
        }

        if (! presetLibrary.isActivationCurrent (activation))
            return fail ("Preset project source changed before activation");

        if (sampleBankRegistry.currentBankId() != activation.program.sampleMapping.encryptedBankId)
            return fail ("Active project bank no longer matches the selected preset");

        auto record = activation.program;
        if (restore == nullptr)
        {
            if (auto resolved = resolvePresetImpulseResponses (record); resolved.failed())
                return resolved;
        }
        else
        {
            // The restore already put its values into the parameters; the record follows them.
            record.audio = vdr::readParameterSnapshot (parameters);
            // The indices come from the parameters the restore wrote. They are clamped to the
            // active id list before ids are read from it: irIndex 4 with two ids reads id 1.
            clampSpeakerIndices (record.audio, static_cast<int> (activeImpulseResponseIds.size()));
            record.speakerIrId = activeImpulseResponseIds[(size_t) record.audio.irIndex];
            record.farSpeakerIrId = activeImpulseResponseIds[(size_t) record.audio.farIrIndex];
            // Validated here because the record now carries restored values and ids rather than
            // the preset's.
            if (auto valid = vdr::presets::validatePreset (record); valid.failed())
                return valid;
        }

        // Applied before staging, so a preset text rebuilt from the record holds the host's rate.
        applyHostRateToReducer (record);
        auto staged = stageProgramIds (record, activation.projectId, activation.sourceRevision, restore);

        if (auto applied = applyAndCommitProgramIds (record, notifyHost, restore, generation, std::move (staged),
                                                     ActiveProjectChange::keep);
            applied.failed())
            return applied;

        // The program index moves only after the commit succeeded.
        setCurrentProgramIndex (libraryIndex);
        return juce::Result::ok();
    }
    catch (const std::bad_alloc&)
    {
        // Every exception is turned into a failed Result, so no throw leaves a selection.
        return fail ("Out of memory while switching the project preset");
    }
    catch (...)
    {
        return fail ("Unexpected failure while switching the project preset");
    }
}

juce::Result VelnoraDravoKeysAudioProcessor::selectWithoutProject (vdr::ProgramActivation& activation, int libraryIndex,
                                                                    bool notifyHost, const vdr::PendingStateRestore* restore,
                                                                    std::uint32_t generation)
{
    auto result = juce::Result::ok();
    if (restore != nullptr)
    {
        auto record = activation.program;
        // With a restore, the record takes the restored parameter values. It takes each speaker id
        // only when the restore saved one; an empty id keeps the preset's.
        record.audio = restore->parameters;
        if (restore->speakerIrId.isNotEmpty())
            record.speakerIrId = restore->speakerIrId;
        if (restore->farSpeakerIrId.isNotEmpty())
            record.farSpeakerIrId = restore->farSpeakerIrId;
        result = applyProgramRecord (record, notifyHost, generation, restore);
    }
    else
    {
        result = applyProgramRecord (activation.program, notifyHost, generation, nullptr);
    }

    if (result.failed())
        return result;

    setCurrentProgramIndex (libraryIndex);
    return juce::Result::ok();
}

juce::Result VelnoraDravoKeysAudioProcessor::applyProgramRecord (const vdr::ProgramRecord& record, bool notifyHost,
                                                                  std::uint32_t generation, const vdr::PendingStateRestore* restore)
{
    if (transactionActive.load())
        return transactionInProgress();

    // Validated before stateLock is taken, so an invalid record does not wait for the lock.
    if (auto valid = vdr::presets::validatePreset (record); valid.failed())
        return valid;

    const juce::ScopedLock sl (stateLock);
    if (auto current = checkSupersession (generation); current.failed())
        return current;

    // The ids are resolved and the rate adjusted on a copy, leaving the caller's record untouched.
    auto copy = record;
    if (auto resolved = resolvePresetImpulseResponses (copy); resolved.failed())
        return resolved;

    applyHostRateToReducer (copy);

    StagedProgramIds staged;
    try
    {
        // Staged with no project id and revision 0, since this program has no project. Only the
        // staging is caught here; the caller's own handlers are not involved.
        staged = stageProgramIds (copy, {}, 0, restore);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("Out of memory while staging preset metadata");
    }
    catch (...)
    {
        return fail ("Unexpected failure while staging preset metadata");
    }

    // nullptr for the restore: restored values already travel in the record, so
    // applyUnlessSuperseded writes them into the parameters as it would a preset's. The restore
    // was still used above for staging the texts.
    if (auto applied = applyAndCommitProgramIds (copy, notifyHost, nullptr, generation, std::move (staged),
                                                 ActiveProjectChange::clear);
        applied.failed())
        return applied;

    // The library index is looked up by program id. A program missing from the library (index
    // below 0) leaves the current index as it is.
    if (const auto index = presetLibrary.indexOfProgramId (copy.id); index >= 0)
        setCurrentProgramIndex (index);

    // The program names its bank only by id: the bank request is served by the next update.
    triggerAsyncUpdate();
    return juce::Result::ok();
}

juce::Result VelnoraDravoKeysAudioProcessor::switchProject (vdr::ProgramActivation& activation, int libraryIndex,
                                                             bool notifyHost, const vdr::PendingStateRestore* restore,
                                                             std::uint32_t generation)
{
    try
    {
        // A reference into the activation. Its bank and response data are moved out below, so
        // after this call the activation's project no longer holds them.
        auto& project = *activation.project;
        if (project.combo.bank == nullptr)
            return fail ("Program project does not contain a sample bank");

        if (auto valid = vdr::project::validateProjectNoThrow (project, vdr::ProjectDecodeLimits {}); valid.failed())
            return valid;

        vdr::ImpulseResponseList responses;
        // Responses are moved into the list the new stage is built from, before stateLock is
        // taken.
        responses.reserve (project.impulseResponses.size());
        for (auto& source : project.impulseResponses)
        {
            vdr::ImpulseResponse response;
            response.id = std::move (source.id);
            response.displayName = std::move (source.displayName);
            response.buffer = std::move (source.samples);
            response.sampleRate = source.sampleRate;
            responses.push_back (std::move (response));
        }

        const juce::ScopedLock sl (stateLock);
        if (auto current = checkSupersession (generation); current.failed())
            return current;

        // Everything slow happens here, before any lock the audio thread could wait on.
        std::unique_ptr<vdr::SpeakerImpulseResponseProcessor> newStage;
        vdr::SpeakerResponseIds newIds;
        if (auto built = buildImpulseResponseProcessor (std::move (responses), newStage, newIds); built.failed())
            return built;

        // A newer request (a host's change waiting for this lock) ends a switch it made pointless
        // before the next slow step.
        if (isSupersededByNewerRequest (generation))
            return fail (supersededMessage);

        auto record = activation.program;
        if (restore != nullptr)
        {
            record.audio = vdr::readParameterSnapshot (parameters);
            clampSpeakerIndices (record.audio, static_cast<int> (newIds.size()));
            record.speakerIrId = newIds[(size_t) record.audio.irIndex];
            record.farSpeakerIrId = newIds[(size_t) record.audio.farIrIndex];
        }

        // Ids are turned into indices in the new list. An id the project lacks fails the switch
        // before anything is published.
        const auto nearIndex = vdr::indexOfSpeakerResponseId (newIds, record.speakerIrId);
        if (nearIndex < 0)
            return fail ("Project preset references unavailable speakerIrId: " + record.speakerIrId);
        record.audio.irIndex = nearIndex;

        const auto farIndex = vdr::indexOfSpeakerResponseId (newIds, record.farSpeakerIrId);
        if (farIndex < 0)
            return fail ("Project preset references unavailable farSpeakerIrId: " + record.farSpeakerIrId);
        record.audio.farIrIndex = farIndex;

        applyHostRateToReducer (record);
        if (auto valid = vdr::presets::validatePreset (record); valid.failed())
            return valid;

        juce::String lookupError;
        if (! vdr::SampleBank::prepareLookup (*project.combo.bank, lookupError))
            return fail ("Project sample bank cannot be prepared: " + lookupError);

        // Checked again after each slow step (building the stage, preparing the bank lookup and
        // staging the bank), so a stale switch stops before the next one.
        if (isSupersededByNewerRequest (generation))
            return fail (supersededMessage);

        // Read from the new stage while it is still owned here, before it is moved into place.
        const auto tailSeconds = vdr::longestImpulseResponseSeconds (newStage->getImpulseResponses());
        const auto latencySamples = newStage->getLatencySamples();
        auto staged = stageProgramIds (record, activation.projectId, activation.sourceRevision, restore);

        cancelPendingUpdate();
        sampleBankLoader.cancelPending();
        sampleBankRegistry.collectGarbage();

        // Released on every way out below unless the commit made it current.
        vdr::StagedSampleBank stagedBank (sampleBankRegistry);
        // Staging fails within the default budget before any parameter is touched.
        if (auto stagedOk = stagedBank.stage (std::move (project.combo.bank), vdr::SampleBankBudget {}); stagedOk.failed())
            return stagedOk;

        if (isSupersededByNewerRequest (generation))
            return fail (supersededMessage);

        if (! presetLibrary.isActivationCurrent (activation))
            return fail ("Preset project source changed before publication");

        const auto previous = vdr::readParameterSnapshot (parameters);
        auto transaction = beginParameterTransaction();
        if (! transaction.isEngaged())
            return transactionInProgress();

        if (auto applied = applyUnlessSuperseded (record, notifyHost, restore, generation, previous); applied.failed())
            return applied;

        // The values the parameters now hold, not the preset's raw ones: applying a preset maps
        // legacy interpolation modes and rounds the reducer rate, and the audio thread must play
        // what the parameters say.
        const auto committedSnapshot = vdr::readParameterSnapshot (parameters);
        // The tail is raised before the swap. Its earlier value is handed to
        // setImpulseResponseTail once the new stage is in place.
        const auto previousTail = raiseImpulseResponseTail (tailSeconds);
        std::unique_ptr<vdr::SpeakerImpulseResponseProcessor> oldStage;
        {
            // The bank, stage, ids, snapshot and follow flag all change under the callback lock.
            // The audio callback therefore never sees the new bank with the old stage or ids.
            const juce::ScopedLock cl (getCallbackLock());
            stagedBank.commit();
            // The old stage is held here past the lock, so it is not destroyed inside it.
            oldStage = std::move (speakerStage);
            speakerStage = std::move (newStage);
            activeImpulseResponseIds.swap (newIds);
            lastGoodSnapshot = committedSnapshot;
            reducerFollowsHost.store (record.reducerSampleRateFollowsHost, std::memory_order_release);
        }
        // The transaction ends only after the callback-side state has been swapped.
        transaction.end();

        sampleBankRegistry.collectGarbage();
        setLatencySamples (latencySamples);
        setImpulseResponseTail (tailSeconds, previousTail);

        // A restored position beyond the new stage's slots reads as the slot that plays.
        settlingPending.store (true);
        // Settling is flagged before the ids commit, and the pending-work wake is raised with it.
        wakeForPendingWork (settlingCall);

        // adopt: the project and revision of this activation become the active ones.
        commitProgramIds (std::move (staged), ActiveProjectChange::adopt);

        setCurrentProgramIndex (libraryIndex);

        // Its destructor stops the convolution loader thread: outside the callback lock.
        oldStage.reset();
        return juce::Result::ok();
    }
    catch (const std::bad_alloc&)
    {
        return fail ("Out of memory while activating the preset project");
    }
    catch (...)
    {
        return fail ("Unexpected failure while activating the preset project");
    }
}
