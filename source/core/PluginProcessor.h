#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ActiveSpeakerResponses.h"
#include "core/AudioThreadMark.h"
#include "core/BankRequest.h"
#include "core/KeyStateTracker.h"
#include "core/MessageThreadCall.h"
#include "core/ParameterChangeWatch.h"
#include "parameters/ParameterSnapshot.h"
#include "core/PendingStateRestore.h"
#include "core/SilentChainGate.h"
#include "core/SteadyChainRest.h"
#include "core/ProcessorStatus.h"
#include "core/ProgramChangeFade.h"
#include "core/ProgramRequestWord.h"
#include "core/UiNoteQueue.h"
#include "engine/voice/VoiceTelemetry.h"
#include "data/presets/PresetLibrary.h"
#include "data/presets/ProgramActivation.h"
#include "data/wmc/AsyncSampleBankLoader.h"
#include "engine/bank/SampleBankRegistry.h"
#include "engine/effects/DacDegradationProcessor.h"
#include "engine/effects/ReverbProcessor.h"
#include "engine/effects/SaturationProcessor.h"
#include "engine/effects/SpeakerImpulseResponseProcessor.h"
#include "engine/voice/VoiceEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/** The object the host loads.

    Threading: constructed and destroyed on the message thread; prepared and released under stateLock
    on whatever thread the host uses (a VST3 host on Linux calls from its own thread while the
    plug-in's message thread serves program requests); processBlock runs
    on the host's audio thread and takes no lock of its own (the framework holds the callback lock
    around it). stateLock is taken first by every message-thread path that reads or changes program
    state; idsLock only inside it (or alone by the bank-request path), held for copies and commits.
    Inside stateLock the ids lock, the audio callback lock (only for the commit of a project
    switch) and the parameter state's own lock are taken one at a time, never together.

    Programs: the host sees the library's programs that belong to a project. A program change from
    any source becomes one request word, and only the newest request is served. The host's own
    change (setCurrentProgram) is served inside its call, on any thread but the audio thread, so
    that what the host does next comes after it; the window's requests, the first program and
    changes from the audio thread are served by the asynchronous update on the message thread.

    Message-thread work (the standard-pitch sync and program requests) is driven by the change that
    needs it: a request or a change of a tuning parameter wakes the message thread at once, unless
    it comes from the audio thread, which must not post messages. A timer polls for those at a low
    rate, and runs fast only while work waits for a transaction or another thread's save or restore
    to end. An idle instance therefore wakes a few times a second, not two hundred.
*/
class VelnoraDravoKeysAudioProcessor : public juce::AudioProcessor,
                                       private juce::AsyncUpdater,
                                       private juce::Timer
{
public:
    VelnoraDravoKeysAudioProcessor();

    /** The instrument with these embedded projects in place of its own (tests and tools). The
        images must outlive the processor. */
    explicit VelnoraDravoKeysAudioProcessor (const std::vector<vdr::BuiltinProjectResource>& builtinProjects);
    ~VelnoraDravoKeysAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;

    // The editor's channels to the audio thread (single producer, single consumer each).
    vdr::KeyStateTracker& getKeyStateTracker() noexcept { return keyStateTracker; }
    vdr::UiNoteQueue& getUiNoteQueue() noexcept { return uiNoteQueue; }
    vdr::VoiceTelemetry& getVoiceTelemetry() noexcept { return voiceTelemetry; }

    vdr::SampleBankRegistry& getSampleBankRegistry() noexcept { return sampleBankRegistry; }

    /** The speaker stage in use. A project switch replaces it whole under the audio callback
        lock; use it on the message thread while no block runs (a new list of responses given to
        it takes effect at the next prepareToPlay). */
    vdr::SpeakerImpulseResponseProcessor* getSpeakerStage() noexcept { return speakerStage.get(); }

    /** Whether the active program makes the DAC degradation stage run at the host's rate. Written
        by program selection and state restore, read by the audio thread. */
    void setReducerFollowsHost (bool shouldFollow) noexcept { reducerFollowsHost.store (shouldFollow); }
    bool isReducerFollowingHost() const noexcept { return reducerFollowsHost.load(); }

    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    bool isPrepared() const noexcept { return prepared; }

    /** The program list; its own lock makes every call safe from any thread. */
    vdr::PresetLibrary& getPresetLibrary() noexcept { return presetLibrary; }

    /** Library index of each host program, in library order; fixed after construction. */
    const std::vector<int>& getHostPrograms() const noexcept { return hostPrograms; }

    /** Library index of the active program. */
    int getCurrentLibraryProgram() const noexcept { return currentProgram.load(); }

    /** Posts a request for a host program without serving it: the asynchronous update serves it
        on the message thread (the window's way of changing programs). Ignores indices outside the
        host's list and returns false for them. Any thread; wait-free on the audio thread. */
    bool requestProgram (int hostProgramIndex);

    /** Makes every pending program request stale and returns the new generation. Any thread. */
    std::uint32_t supersedeProgramRequests() noexcept { return programRequests.supersede(); }

    /** Selects a library program now, inside the caller's call: the entry into the selection
        transaction for the serving of a request and for callers that hold no request of their
        own (generation 0 makes every earlier request stale first). Takes the state lock; a
        request's project is decoded before it. Message thread, or a host's thread serving its
        own program change. */
    juce::Result selectProgramNow (int libraryIndex, bool notifyHost, const vdr::PendingStateRestore* restore,
                                   std::uint32_t generation);

    /** Makes the prepared program the active one: keeps the active project and bank (same
        project), applies a program without a project and requests its bank by id, or installs a
        decoded project's bank and speaker responses together with the program. Nothing changes
        on failure. Message thread; takes the state lock; consumes the activation. */
    juce::Result runProgramSelection (vdr::ProgramActivation activation, int libraryIndex, bool notifyHost,
                                      const vdr::PendingStateRestore* restore, std::uint32_t generation);

    /** Slots in the speaker stage of the standard pair responses "1", "1f", "2" and "2f" (near
        and far of the first and second pair), counted as the speaker index parameters count them
        (slot 0 is the pass-through response, prepared or not); -1 for a missing one. Takes the
        state lock, so a project switch never swaps the list under the lookup. Message thread. */
    std::array<int, 4> findStandardSpeakerPairPositions() const;

    /** Ids of the speaker stage's slots in slot order ("identity" first). Message thread. */
    vdr::SpeakerResponseIds getActiveImpulseResponseIds() const;

    /** The last status recorded about bank and program requests, if any. Any thread. */
    std::optional<vdr::ProcessorStatus> getLastStatus() const;

    /** Id of the active program's preset, of its project and its bank as requested. Any thread. */
    juce::String getActivePresetId() const;
    juce::String getActiveProjectId() const;
    juce::String getRequestedBankId() const;

    /** Runs the asynchronous update in the caller's call, as the message loop would. For tests
        that need to look at the state between two updates; message thread. */
    void runAsyncUpdateNowForTesting() { handleAsyncUpdate(); }

    /** Whether silence lets the effect stages rest (on unless a test compares against the full
        chain), and whether they rested in the latest piece. Set while no block runs. */
    void setStagesRestInSilenceForTesting (bool shouldRest) noexcept { stagesRestInSilence = shouldRest; }
    bool didStagesRestInLastPieceForTesting() const noexcept { return stagesRested; }
    /** Off: a resting chain checks and passes over every stage in every piece, as it once did. */
    void setSteadyChainRestForTesting (bool allowed) noexcept { steadyChainRestAllowed = allowed; }
    bool didChainRestSteadilyInLastPieceForTesting() const noexcept { return restedSteadily; }
    /** The voices as the latest block left them. Audio thread, or while no block runs. */
    const vdr::VoiceEngine& getVoiceEngineForTesting() const noexcept { return voiceEngine; }

    /** The set the audio thread falls back on while a transaction runs. Message thread, while no
        block runs. */
    vdr::ParameterSnapshot getLastGoodSnapshotForTesting() const { return lastGoodSnapshot; }

    /** Starts a parameter transaction on the message thread; check isEngaged() before writing
        parameters. The returned guard ends the transaction when it goes out of scope. */
    vdr::ParameterTransactionGuard beginParameterTransaction() noexcept;

    /** Brings the values that depend on others to what plays: the three standard-pitch parameters
        spell the same tuning (the two of the inactive input modes follow the active one), and the
        speaker positions name slots the speaker stage has. Does nothing and returns false while a
        parameter transaction runs or while another thread holds stateLock (a host's restore or
        save); the processor then tries again shortly. Message thread; runs after every change of
        one of those parameters and after a new speaker stage is in place. A save and a restore
        settle the values the same way themselves. */
    bool runValueSettling();

    /** How often the message-thread work is polled while nothing is known to be pending, and while
        it waits for a transaction or a lock. */
    static constexpr int idlePollIntervalMs = 250;
    static constexpr int retryIntervalMs = 5;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    /** A value the settling brings a parameter to, and how close counts as there. */
    struct ParameterTarget
    {
        const char* parameterId = nullptr;
        float value = 0.0f;
        float tolerance = 0.0f;
    };
    /** A value the settling sets, as the normalised value it writes. */
    struct ParameterWrite
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float normalisedValue = 0.0f;
    };
    /** The values that settle the tuning of these values, for the parameters that follow the
        active mode. */
    std::vector<ParameterTarget> standardPitchTargets (const vdr::ParameterSnapshot& snapshot);
    /** The slot a speaker position beyond the stage's slots plays (the last one); none while
        another project's responses are on their way, whose selection brings the positions into
        its own range. With stateLock held. */
    std::vector<ParameterTarget> speakerPositionTargets (const vdr::ParameterSnapshot& snapshot);
    /** Both of the above, for the values the parameters hold now. */
    std::vector<ParameterTarget> dependentValueTargets();
    /** The writes that settle the dependent values now: none when they are settled. */
    std::vector<ParameterWrite> dependentValueWrites();
    /** The write that brings a parameter to the target, unless it is within the tolerance already
        or the write would leave it holding what it holds. */
    std::optional<ParameterWrite> writeIfDifferent (juce::StringRef parameterId, float target, float tolerance);
    /** Makes that write, if any, notifying the host (without a change gesture). */
    void setParameterIfDifferent (juce::StringRef parameterId, float target, float tolerance);
    /** Makes the settling writes, notifying the host; with stateLock held and no transaction in
        the way (or inside the caller's own transaction). */
    void settleDependentValues();
    void settleTargets (const std::vector<ParameterTarget>& targets);

    /** Runs whatever message-thread work is pending, then sets the poll rate. Timer and wake-ups. */
    void serveMessageThreadWork();
    /** Wakes the message thread for a new request or a value to settle, unless called on the audio
        thread (the poll finds the work then). Any thread; wait-free on the audio thread. */
    void wakeForPendingWork (juce::AsyncUpdater& work) noexcept;
    /** The asynchronous update met a transaction: try again from the fast poll. Message thread. */
    void deferUpdate();
    std::vector<juce::AudioProcessorParameter*> settledValueSources();

    // Host programs and requests.
    void buildHostProgramList();
    void recordInitialProgram();
    void postFirstProjectProgram();
    void setCurrentProgramIndex (int libraryIndex);
    bool serveProgramRequest();
    /** Prepares a library program for selection against the active project, decoding its project
        when it differs. Any thread; takes only the ids lock (and the library's own). */
    juce::Result prepareActivation (int libraryIndex, vdr::ProgramActivation& activation);
    /** Takes the pending request and marks it as being served. */
    std::optional<vdr::ProgramRequestWord::Request> takeProgramRequest();
    /** Marks the request taken last as served and wakes whoever waits for it. */
    void finishServing();
    /** Returns once the request of this generation has been served, superseded or dropped, or after
        hostProgramWaitLimitMs. Not on the audio thread. */
    void waitUntilHandled (std::uint32_t generation);

    // Selection roads.
    struct StagedProgramIds;
    juce::Result checkSupersession (std::uint32_t generation);
    bool isSupersededByNewerRequest (std::uint32_t generation) const noexcept;
    juce::Result selectWithinActiveProject (vdr::ProgramActivation& activation, int libraryIndex, bool notifyHost,
                                            const vdr::PendingStateRestore* restore, std::uint32_t generation);
    juce::Result selectWithoutProject (vdr::ProgramActivation& activation, int libraryIndex, bool notifyHost,
                                       const vdr::PendingStateRestore* restore, std::uint32_t generation);
    juce::Result switchProject (vdr::ProgramActivation& activation, int libraryIndex, bool notifyHost,
                                const vdr::PendingStateRestore* restore, std::uint32_t generation);
    juce::Result applyProgramRecord (const vdr::ProgramRecord& record, bool notifyHost, std::uint32_t generation,
                                     const vdr::PendingStateRestore* restore);
    void applyHostRateToReducer (vdr::ProgramRecord& record) const;
    void revertParameters (const vdr::ProgramRecord& record, const vdr::ParameterSnapshot& previous);
    /** Inside the caller's parameter transaction: writes the record's values unless a restored
        state supplies them, and when a newer request arrived meanwhile puts the previous values
        back and fails with the supersession message. */
    juce::Result applyUnlessSuperseded (const vdr::ProgramRecord& record, bool notifyHost,
                                        const vdr::PendingStateRestore* restore, std::uint32_t generation,
                                        const vdr::ParameterSnapshot& previous);
    /** What a selection commits. The active preset's text is the record's, or a restored
        state's own text when there is one and the program plays the mapping the state restored:
        the record holds the restored values read back through the parameters with their float
        error, and the state's text (with its own mapping text, if any) keeps a state that is saved
        again unchanged byte for byte. The record's text holds its mapping, so none is saved beside
        it; a save thus holds only texts of the restored state or of the library. */
    StagedProgramIds stageProgramIds (const vdr::ProgramRecord& record, const juce::String& projectId,
                                      std::uint64_t sourceRevision, const vdr::PendingStateRestore* restore) const;
    /** What a committed selection does with the active project: the same project keeps it, a
        project switch adopts the new one, a program without a project clears it. */
    enum class ActiveProjectChange { keep, adopt, clear };
    void commitProgramIds (StagedProgramIds staged, ActiveProjectChange change);
    /** The commit of a selection that keeps the bank and the speaker stage: writes the values in
        one parameter transaction (checking for a newer request) and then commits the staged ids. */
    juce::Result applyAndCommitProgramIds (const vdr::ProgramRecord& record, bool notifyHost,
                                           const vdr::PendingStateRestore* restore, std::uint32_t generation,
                                           StagedProgramIds staged, ActiveProjectChange change);

    // Speaker responses.
    juce::Result resolvePresetImpulseResponses (vdr::ProgramRecord& record) const;
    juce::Result buildImpulseResponseProcessor (vdr::ImpulseResponseList responses,
                                                std::unique_ptr<vdr::SpeakerImpulseResponseProcessor>& stage,
                                                vdr::SpeakerResponseIds& ids) const;
    double raiseImpulseResponseTail (double seconds) noexcept;
    void setImpulseResponseTail (double seconds, double bound) noexcept;

    // State restore.
    /** Whether the ids describe what plays: a program of the active project, with its bank loaded
        and no other project on its way. A restore of a state that names no program of the library
        keeps them then, so that the next save reopens as the instance plays. With stateLock held. */
    bool idsDescribeWhatPlays() const;

    // Bank requests and status.
    void serveBankRequest();
    void activateSilentBank();
    void setStatus (vdr::SampleBankLoadStatus status, const juce::String& message);
    void prepareSpeakerStage (double sampleRate);
    /** Puts every stage that runs with these settings at them, with nothing ramping. */
    void startStagesWith (const vdr::ParameterSnapshot& snapshot) noexcept;
    /** Voices, telemetry, effect stages and master gain for at most the announced maximum of
        samples; firstSample is where the piece starts in the host's block. */
    void renderPiece (juce::AudioBuffer<float>& piece, juce::MidiBufferIterator firstEvent, juce::MidiBufferIterator lastEvent,
                      int firstSample, const vdr::ParameterSnapshot& snapshot, const vdr::VoiceEngineSettings& settings,
                      float reducerRateHz, double nowMs) noexcept;
    /** A piece rendered under the set being played, scaled by the program-change fade. */
    void renderSpan (juce::AudioBuffer<float>& piece, juce::MidiBufferIterator firstEvent, juce::MidiBufferIterator lastEvent,
                     int firstSample, double nowMs) noexcept;
    /** With resting set, the stages after the reducer only let the time pass (see SilentChainGate);
        a chain that rests steadily is left out after one comparison (see SteadyChainRest). */
    void runEffectStages (juce::AudioBuffer<float>& buffer, const vdr::ParameterSnapshot& snapshot, float reducerRateHz,
                          bool resting) noexcept;
    /** Every stage in turn, resting or not (see runEffectStages). */
    void runEveryStage (juce::AudioBuffer<float>& buffer, const vdr::ParameterSnapshot& snapshot, float reducerRateHz,
                        bool resting) noexcept;
    /** Whether a further resting piece with these settings would change no stage. */
    bool chainRestsSteadily (const vdr::ParameterSnapshot& snapshot, float reducerRateHz) const noexcept;
    /** The longest time the running stages can take to fall silent once the voices are. */
    double chainTailSeconds (const vdr::ParameterSnapshot& snapshot) const noexcept;

    vdr::KeyStateTracker keyStateTracker;
    vdr::VoiceTelemetry voiceTelemetry;
    vdr::SampleBankRegistry sampleBankRegistry;
    std::shared_ptr<vdr::IEncryptedSampleDecoder> sampleDecoder;
    vdr::AsyncSampleBankLoader sampleBankLoader;
    vdr::VoiceEngine voiceEngine;
    int telemetryCountdown = 0;
    vdr::UiNoteQueue uiNoteQueue;
    vdr::DacDegradationProcessor dacDegradation;
    vdr::ReverbProcessor reverb;
    std::unique_ptr<vdr::SpeakerImpulseResponseProcessor> speakerStage;
    vdr::SaturationProcessor saturation;
    juce::SmoothedValue<float> masterGain;
    vdr::SilentChainGate silentChain;
    vdr::SteadyChainRest steadyChainRest;
    bool steadyChainRestAllowed = true;
    bool restedSteadily = false;
    bool stagesRestInSilence = true;
    bool stagesRested = false;
    bool reducerWasActive = true;
    bool reverbWasActive = false;
    std::atomic<bool> reducerFollowsHost { false };
    bool speakerStageWasActive = true;
    bool saturationWasActive = true;

    juce::CriticalSection stateLock;
    juce::CriticalSection idsLock;

    // Guarded by idsLock.
    juce::String activePresetId { "unassigned" };
    juce::String activeProjectId;
    juce::String requestedProjectId;
    juce::String requestedSpeakerIrId;
    juce::String requestedFarSpeakerIrId;
    std::uint64_t activeProjectSourceRevision = 0;
    juce::String requestedBankId { vdr::silentBankId };
    vdr::SampleMapping activeSampleMapping;
    juce::String activePresetJson;
    /** The text a save stores as the sample mapping, as it came; empty when activePresetJson (or,
        without a readable preset, requestedBankId) gives activeSampleMapping. */
    juce::String activeMappingJson;
    vdr::BankRequestResolver bankRequestResolver;
    std::optional<vdr::ProcessorStatus> lastStatus;
    std::uint64_t bankRequestSerial = 0;

    bool prepared = false;
    std::atomic<std::uint64_t> parameterSequence { 0 };
    std::atomic<bool> transactionActive { false };
    juce::MemoryBlock cachedState;
    vdr::ParameterSnapshot lastGoodSnapshot;
    // The set the audio thread plays: the block's snapshot, except while a program-change fade
    // still holds the one played before it.
    vdr::ParameterSnapshot playingSnapshot;
    vdr::ProgramChangeFade programFade;
    // Whether the previous block was heard at all (above -100 dBFS); a change then fades.
    bool outputSounding = false;
    static constexpr float silenceThreshold = 1.0e-5f;
    const vdr::ParameterValueSources parameterSources { parameters };

    vdr::PresetLibrary presetLibrary { vdr::PresetLibrary::defaultMaxResidentSourceBytes };
    int hostProgramCount = 1;
    std::vector<int> hostPrograms;
    // The host may ask for the current program from its audio thread.
    std::atomic<int> currentHostProgram { 0 };
    std::atomic<int> currentProgram { 0 };
    vdr::ProgramRequestWord programRequests;
    // Who serves which request: a host's call waits for its own request, whichever thread took it.
    juce::SpinLock requestHandoff;
    std::uint32_t servingGeneration = 0;
    juce::WaitableEvent requestHandled;
    static constexpr int hostProgramWaitLimitMs = 10000;
    // An update that found a transaction running and waits for the fast poll.
    std::atomic<bool> updateDeferred { false };
    std::optional<vdr::PendingStateRestore> pendingRestore;
    std::uint32_t pendingRestoreGeneration = 0;
    vdr::SpeakerResponseIds activeImpulseResponseIds { vdr::identityImpulseResponseId };

    // Message-thread work and what wakes it. The watch is built last and destroyed first.
    vdr::AudioThreadMark audioThreadMark;
    std::atomic<bool> settlingPending { true };
    vdr::MessageThreadCall settlingCall { [this] { serveMessageThreadWork(); } };
    vdr::ParameterChangeWatch settlingWatch { settledValueSources(), [this] {
                                              settlingPending.store (true);
                                              wakeForPendingWork (settlingCall);
                                          } };

    // Read by the host's tail query on another thread.
    std::atomic<double> reverbTailSeconds { 0.0 };
    std::atomic<double> impulseResponseTailSeconds { 0.0 };
    double currentSampleRate = 44100.0;
    int maxBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnoraDravoKeysAudioProcessor)
};
