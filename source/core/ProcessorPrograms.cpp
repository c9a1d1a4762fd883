// Host programs and program requests of the processor.
#include "core/PluginProcessor.h"

#include "core/PresetJsonText.h"

#include <new>

namespace
{
juce::AudioProcessorListener::ChangeDetails programChanged()
{
    return juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true);
}
} // namespace

void VelnoraDravoKeysAudioProcessor::buildHostProgramList()
{
    hostPrograms.clear();
    const auto count = presetLibrary.getNumPrograms();
    for (int i = 0; i < count; ++i)
        if (presetLibrary.getProgramInfo (i).projectId.isNotEmpty())
            hostPrograms.push_back (i);

    // A host needs at least one program: without any project it sees the silent init program.
    if (hostPrograms.empty())
        hostPrograms.push_back (0);

    hostProgramCount = static_cast<int> (hostPrograms.size());
}

void VelnoraDravoKeysAudioProcessor::recordInitialProgram()
{
    // The silent init program becomes the active one without touching the parameters, which
    // already hold its values (the defaults).
    vdr::ProgramActivation activation;
    if (presetLibrary.createActivation (0, activation).failed())
        return;

    const auto& record = activation.program;
    {
        const juce::ScopedLock il (idsLock);
        activePresetId = record.id;
        requestedBankId = record.sampleMapping.encryptedBankId;
        activeSampleMapping = record.sampleMapping;
        activePresetJson = vdr::presetJsonText (record);
        activeMappingJson.clear();
    }
    lastGoodSnapshot = record.audio;
    reducerFollowsHost.store (record.reducerSampleRateFollowsHost);
    setCurrentProgramIndex (0);
}

void VelnoraDravoKeysAudioProcessor::postFirstProjectProgram()
{
    for (int hostIndex = 0; hostIndex < hostProgramCount; ++hostIndex)
    {
        if (presetLibrary.getProgramInfo (hostPrograms[(size_t) hostIndex]).projectId.isNotEmpty())
        {
            requestProgram (hostIndex);
            return;
        }
    }
}

int VelnoraDravoKeysAudioProcessor::getNumPrograms() { return hostProgramCount; }

int VelnoraDravoKeysAudioProcessor::getCurrentProgram()
{
    const auto hostProgram = currentHostProgram.load();
    if (hostProgramCount < 1 || hostProgram < 0)
        return 0;
    return juce::jmin (hostProgramCount - 1, hostProgram);
}

void VelnoraDravoKeysAudioProcessor::setCurrentProgram (int index)
{
    // A host treats its program change as done when this call returns: whatever it does next (a
    // restore, the values it pushes, a save) must come after the change, not be overwritten by it
    // later. The change is therefore served here, on the host's thread. Only on the audio thread,
    // which must never wait for a project to load, does it wait for the message thread.
    if (index < 0 || index >= hostProgramCount)
        return;

    if (! audioThreadMark.mayWakeMessageThread())
    {
        requestProgram (index);
        return;
    }

    const auto generation = programRequests.post (hostPrograms[(size_t) index]);

    // A transaction (of this thread's own, or the window's) leaves the request to the update.
    if (! transactionActive.load())
    {
        try
        {
            serveProgramRequest();
        }
        catch (...)
        {
            // Every path below maps its own failures into the status; nothing leaves the host's call.
        }

        // The message thread may have taken the request first: its answer is waited for too.
        waitUntilHandled (generation);
    }

    if (programRequests.isPending())
        wakeForPendingWork (*this);
}

bool VelnoraDravoKeysAudioProcessor::requestProgram (int index)
{
    // Any thread, the host's audio thread included: one counter increment and one
    // compare-exchange loop, then a wake-up of the update that serves it (a poll from the audio thread).
    if (index < 0 || index >= hostProgramCount)
        return false;

    programRequests.post (hostPrograms[(size_t) index]);
    wakeForPendingWork (*this);
    return true;
}

std::optional<vdr::ProgramRequestWord::Request> VelnoraDravoKeysAudioProcessor::takeProgramRequest()
{
    const juce::SpinLock::ScopedLockType handoff (requestHandoff);
    auto request = programRequests.take();
    if (request.has_value())
        servingGeneration = request->generation;
    return request;
}

void VelnoraDravoKeysAudioProcessor::finishServing()
{
    {
        const juce::SpinLock::ScopedLockType handoff (requestHandoff);
        servingGeneration = 0;
    }
    requestHandled.signal();
}

void VelnoraDravoKeysAudioProcessor::waitUntilHandled (std::uint32_t generation)
{
    const auto isWaiting = [this, generation] {
        const juce::SpinLock::ScopedLockType handoff (requestHandoff);
        return servingGeneration == generation || programRequests.pendingGeneration() == generation;
    };

    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) hostProgramWaitLimitMs;
    while (isWaiting() && juce::Time::getMillisecondCounter() < giveUpAt)
        requestHandled.wait (20);
}

const juce::String VelnoraDravoKeysAudioProcessor::getProgramName (int index)
{
    if (index >= 0 && index < hostProgramCount)
    {
        const auto name = presetLibrary.getProgramInfo (hostPrograms[(size_t) index]).displayName;
        if (name.isNotEmpty())
            return name;
    }
    return "Unavailable";
}

void VelnoraDravoKeysAudioProcessor::setCurrentProgramIndex (int libraryIndex)
{
    currentProgram.store (libraryIndex);

    for (std::size_t position = 0; position < hostPrograms.size(); ++position)
    {
        if (hostPrograms[position] == libraryIndex)
        {
            currentHostProgram.store (static_cast<int> (position));
            return;
        }
    }
}

void VelnoraDravoKeysAudioProcessor::handleAsyncUpdate()
{
    try
    {
        // Never select inside another transaction; come back once it has ended. The request
        // word stays as it is. The fast poll posts the update again: posting it from here
        // would keep the message queue busy forever, because the framework's Linux loop drains
        // its queue until it is empty before it returns.
        if (transactionActive.load())
        {
            deferUpdate();
            return;
        }

        if (serveProgramRequest())
            return;

        serveBankRequest();
    }
    catch (...)
    {
        // Every path below maps its own failures; nothing may leave the message loop's callback.
    }
}

bool VelnoraDravoKeysAudioProcessor::serveProgramRequest()
{
    const auto request = takeProgramRequest();
    if (! request.has_value())
        return false;

    // Whoever waits for this request hears of it however serving ends.
    struct Finish
    {
        VelnoraDravoKeysAudioProcessor& processor;
        ~Finish() { processor.finishServing(); }
    } const finish { *this };

    const auto generation = request->generation;
    std::optional<vdr::PendingStateRestore> restore;
    {
        const juce::ScopedLock sl (stateLock);

        if (! programRequests.isCurrent (generation))
        {
            if (pendingRestoreGeneration == generation)
            {
                pendingRestore.reset();
                pendingRestoreGeneration = 0;
            }
            if (programRequests.isPending())
                triggerAsyncUpdate();
            return false;
        }

        if (pendingRestoreGeneration == generation)
        {
            if (pendingRestore.has_value())
            {
                restore = std::move (pendingRestore);
                pendingRestore.reset();
            }
            pendingRestoreGeneration = 0;
        }
    }

    const bool notifyHost = ! restore.has_value();
    const auto result = selectProgramNow (request->libraryIndex, notifyHost, restore.has_value() ? &*restore : nullptr, generation);

    const juce::ScopedLock sl (stateLock);
    if (result.failed() && programRequests.isCurrent (generation))
    {
        setStatus (vdr::SampleBankLoadStatus::notResolved, "Program selection failed: " + result.getErrorMessage());
        // The host already shows the program it asked for; make it read the current one again.
        if (notifyHost)
            updateHostDisplay (programChanged());
    }

    if (programRequests.isPending())
        triggerAsyncUpdate();

    return true;
}

juce::Result VelnoraDravoKeysAudioProcessor::prepareActivation (int libraryIndex, vdr::ProgramActivation& activation)
{
    juce::String projectId;
    std::uint64_t sourceRevision = 0;
    vdr::SampleMapping mapping;
    {
        const juce::ScopedLock il (idsLock);
        projectId = activeProjectId;
        sourceRevision = activeProjectSourceRevision;
        try
        {
            mapping = activeSampleMapping;
        }
        catch (...)
        {
            return juce::Result::fail ("Out of memory while staging the active sample mapping");
        }
    }

    return presetLibrary.createActivation (libraryIndex, projectId, sourceRevision, &mapping, activation);
}

juce::Result VelnoraDravoKeysAudioProcessor::selectProgramNow (int libraryIndex, bool notifyHost,
                                                                const vdr::PendingStateRestore* restore,
                                                                std::uint32_t generation)
{
    if (transactionActive.load())
        return juce::Result::fail (vdr::parameterTransactionInProgressMessage);

    try
    {
        // A request of its own is decoded before the state lock is taken: a newer request (a
        // host's change on its own thread, a restore) need not wait for a decode that it makes
        // pointless, and this one then finds itself superseded. The ids it was prepared for are
        // the active ones unless a selection committed meanwhile, which only a newer request does.
        vdr::ProgramActivation activation;
        std::optional<juce::ScopedLock> sl;
        if (generation == 0)
            sl.emplace (stateLock);

        if (auto created = prepareActivation (libraryIndex, activation); created.failed())
            return created;

        if (! sl.has_value())
            sl.emplace (stateLock);

        auto result = runProgramSelection (std::move (activation), libraryIndex, notifyHost, restore, generation);
        if (result.wasOk() && notifyHost)
            updateHostDisplay (programChanged());
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while selecting the program");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while selecting the program");
    }
}

void VelnoraDravoKeysAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (index < 0 || index >= hostProgramCount || transactionActive.load())
        return;

    try
    {
        const auto libraryIndex = hostPrograms[(size_t) index];
        const juce::ScopedLock sl (stateLock);
        supersedeProgramRequests();

        const auto info = presetLibrary.getProgramInfo (libraryIndex);
        if (info.programId.isEmpty())
            return;

        if (auto renamed = presetLibrary.renameProgram (info.programId, newName); renamed.failed())
        {
            setStatus (vdr::SampleBankLoadStatus::notResolved, "Program rename failed: " + renamed.getErrorMessage());
            return;
        }

        // The rename gave the project a new source revision; adopting it keeps the next selection
        // of the same project free of decoding.
        const auto fresh = presetLibrary.getProgramInfo (libraryIndex);
        juce::String projectId;
        std::uint64_t sourceRevision = 0;
        {
            const juce::ScopedLock il (idsLock);
            if (activeProjectId.isNotEmpty() && activeProjectId == fresh.projectId)
                activeProjectSourceRevision = fresh.sourceRevision;
            projectId = activeProjectId;
            sourceRevision = activeProjectSourceRevision;
        }

        if (libraryIndex == currentProgram.load())
        {
            vdr::ProgramActivation activation;
            if (presetLibrary.createActivation (libraryIndex, projectId, sourceRevision, activation).wasOk())
            {
                auto json = vdr::presetJsonText (activation.program);
                const juce::ScopedLock il (idsLock);
                // The mapping stays the active one: a mapping the old text gave is saved beside
                // the new text unless the new one gives the same.
                if (activeMappingJson.isEmpty() && ! vdr::sampleMappingEquals (activeSampleMapping, activation.program.sampleMapping))
                    activeMappingJson = vdr::sampleMappingJsonText (activeSampleMapping);
                activePresetJson = std::move (json);
            }
        }
    }
    catch (...)
    {
        // A rename that cannot finish leaves the library's own result in place; the host is not
        // told about renames.
    }
}

vdr::SpeakerResponseIds VelnoraDravoKeysAudioProcessor::getActiveImpulseResponseIds() const
{
    const juce::ScopedLock sl (stateLock);
    return activeImpulseResponseIds;
}

std::optional<vdr::ProcessorStatus> VelnoraDravoKeysAudioProcessor::getLastStatus() const
{
    const juce::ScopedLock il (idsLock);
    return lastStatus;
}

juce::String VelnoraDravoKeysAudioProcessor::getActivePresetId() const
{
    const juce::ScopedLock il (idsLock);
    return activePresetId;
}

juce::String VelnoraDravoKeysAudioProcessor::getActiveProjectId() const
{
    const juce::ScopedLock il (idsLock);
    return activeProjectId;
}

juce::String VelnoraDravoKeysAudioProcessor::getRequestedBankId() const
{
    const juce::ScopedLock il (idsLock);
    return requestedBankId;
}
