#include "core/PluginProcessor.h"

#include "core/KeyDisplayFeed.h"
#include "core/MasterGain.h"
#include "core/OnScreenNotes.h"
#include "parameters/ParameterLayout.h"
#include "core/ProgramChangeFade.h"
#include "core/ReducerRate.h"
#include "core/StageSwitch.h"
#include "parameters/StandardPitch.h"
#include "core/TelemetryPacing.h"
#include "engine/effects/SilentRun.h"
#include "engine/voice/VoiceEngineSettings.h"
#include "data/wmc/WmcEwmcSampleDecoder.h"
#include "core/PluginEditorFactory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
const juce::String pluginName { "Velnora Dravo Zazi" };
const juce::Identifier parametersType { "PARAMETERS" };
/** The reverb works on the sound only while it is on and mixed in at all. */
bool reverbRuns (const vdr::ParameterSnapshot& snapshot) noexcept
{
    return snapshot.reverbEnabled && snapshot.reverbDryWet > 0.0f;
}
} // namespace

VelnoraDravoKeysAudioProcessor::VelnoraDravoKeysAudioProcessor()
    : VelnoraDravoKeysAudioProcessor (vdr::getBuiltinProjectResources())
{
}

VelnoraDravoKeysAudioProcessor::VelnoraDravoKeysAudioProcessor (const std::vector<vdr::BuiltinProjectResource>& builtinProjects)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, parametersType, vdr::createParameterLayout()),
      sampleDecoder (std::make_shared<vdr::WmcEwmcSampleDecoder>()),
      sampleBankLoader (sampleDecoder, sampleBankRegistry),
      speakerStage (std::make_unique<vdr::SpeakerImpulseResponseProcessor>()),
      presetLibrary (vdr::PresetLibrary::defaultMaxResidentSourceBytes, builtinProjects)
{
    buildHostProgramList();

    // The audio thread must always find a bank, even before any program has been loaded.
    const auto silentBankPublished = sampleBankRegistry.publishOwned (vdr::SampleBank::makeSilent());
    jassert (silentBankPublished.wasOk());
    juce::ignoreUnused (silentBankPublished);

    recordInitialProgram();

    juce::MemoryBlock scratch;
    getStateInformation (scratch);

    startTimer (idlePollIntervalMs);

    // A fresh instance plays the first program that has a sound of its own.
    postFirstProjectProgram();
}

VelnoraDravoKeysAudioProcessor::~VelnoraDravoKeysAudioProcessor()
{
    stopTimer();
    cancelPendingUpdate();
    sampleBankLoader.cancelPending();
}

const juce::String VelnoraDravoKeysAudioProcessor::getName() const { return pluginName; }

void VelnoraDravoKeysAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (stateLock);

    keyStateTracker.releaseAll (juce::Time::getMillisecondCounterHiRes());
    uiNoteQueue.clear();

    currentSampleRate = sampleRate;
    maxBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 1);

    // Every stage is prepared with the stored block size: a host announcing 0 samples would
    // otherwise leave the speaker stage without scratch space, and it would silently stop working.
    voiceEngine.prepare (sampleRate, maxBlockSize);
    voiceEngine.adoptSampleBank (sampleBankRegistry.acquireCurrent());

    dacDegradation.prepare (sampleRate);
    reverb.prepare (sampleRate);
    prepareSpeakerStage (sampleRate);
    saturation.prepare (sampleRate);

    setLatencySamples (speakerStage != nullptr ? speakerStage->getLatencySamples() : 0);

    masterGain.reset (vdr::masterGainRampSteps (sampleRate));
    silentChain.prepare (sampleRate);
    steadyChainRest.forget();
    stagesRested = false;

    lastGoodSnapshot = vdr::readParameterSnapshot (parameterSources);
    const auto& snapshot = lastGoodSnapshot;

    reducerWasActive = snapshot.reducerEnabled;
    reverbWasActive = reverbRuns (snapshot);
    reverbTailSeconds = reverbWasActive ? vdr::ReverbProcessor::tailSeconds (snapshot.reverbRoomSize, snapshot.reverbFreeze) : 0.0;
    speakerStageWasActive = snapshot.irEnabled;
    saturationWasActive = snapshot.saturationEnabled;
    startStagesWith (snapshot);

    masterGain.setCurrentAndTargetValue (vdr::masterGainFromDecibels (snapshot.masterGainDb));

    playingSnapshot = snapshot;
    programFade.prepare (sampleRate, parameterSequence.load());
    outputSounding = false;

    prepared = true;
}

void VelnoraDravoKeysAudioProcessor::prepareSpeakerStage (double sampleRate)
{
    if (speakerStage == nullptr)
        return;

    try
    {
        speakerStage->prepare (sampleRate, maxBlockSize, 2);
    }
    catch (...)
    {
        // A half-prepared stage may hold slots and buffers that do not match; an unprepared one
        // has no slots and passes the sound through, so the instrument keeps playing uncoloured.
        speakerStage.reset();
        try
        {
            speakerStage = std::make_unique<vdr::SpeakerImpulseResponseProcessor>();
        }
        catch (...)
        {
        }
    }
}

void VelnoraDravoKeysAudioProcessor::startStagesWith (const vdr::ParameterSnapshot& snapshot) noexcept
{
    // Like the master gain, the stages that play from the first block start at the program's
    // settings: a chord struck on the first sample sounds as it does after any silence, instead of
    // fading in from neutral settings (and the reducer takes it as following silence, which it
    // does). A stage switched on later fades its settings in as before.
    if (snapshot.reducerEnabled)
        dacDegradation.startAfterSilence();

    if (reverbRuns (snapshot))
        reverb.startWith (snapshot.reverbDryWet, snapshot.reverbRoomSize, snapshot.reverbDamping, snapshot.reverbWidth,
                          snapshot.reverbFreeze);

    if (snapshot.irEnabled && speakerStage != nullptr)
        speakerStage->startWith (snapshot.irIndex, snapshot.farIrIndex, snapshot.irDistanceMix, snapshot.irWet);

    if (snapshot.saturationEnabled)
        saturation.startWith (snapshot.saturationDriveDb, snapshot.saturationMix, snapshot.saturationOutputDb);
}

void VelnoraDravoKeysAudioProcessor::releaseResources()
{
    // Hosts release from a thread of their choice, while a program selection on the message
    // thread may be building or swapping the speaker stage: the state lock keeps the two apart,
    // as it does for prepareToPlay.
    const juce::ScopedLock sl (stateLock);

    uiNoteQueue.clear();
    keyStateTracker.releaseAll (juce::Time::getMillisecondCounterHiRes());
    prepared = false;

    voiceEngine.reset();
    voiceEngine.setSampleBank (nullptr);
    dacDegradation.reset();
    reverb.reset();
    reverbTailSeconds = 0.0;
    if (speakerStage != nullptr)
        speakerStage->reset();
    saturation.reset();
    steadyChainRest.forget();
}

void VelnoraDravoKeysAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    audioThreadMark.mark();
    buffer.clear();

    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    vdr::feedKeyDisplay (keyStateTracker, midi, nowMs, currentSampleRate);

    // The sequence is read before the snapshot, so a set rewritten since the last block is seen
    // no later than its values are.
    const auto sequence = parameterSequence.load();
    const auto fresh = vdr::readSnapshotForBlock (parameterSources, parameterSequence, lastGoodSnapshot);
    const bool setChanged = ! vdr::holdSameValues (fresh, playingSnapshot);
    programFade.beginBlock (sequence, outputSounding, setChanged);
    if (setChanged)
        steadyChainRest.forget(); // whether the new set plays now or after a fade
    if (! programFade.holdsPrevious())
        playingSnapshot = fresh;

    voiceEngine.setPolyphony (playingSnapshot.polyphony);
    voiceEngine.adoptSampleBank (sampleBankRegistry.acquireCurrent());

    {
        const auto settings = vdr::VoiceEngineSettings::fromSnapshot (playingSnapshot);
        vdr::applyOnScreenNotes (uiNoteQueue, keyStateTracker, nowMs,
                                 [this, &settings] (int note, int velocity) { voiceEngine.handleUiNote (note, velocity, settings); });
    }

    // Every stage is sized for the announced maximum. A host that hands over more (JUCE asks
    // plug-ins to expect it) gets the block rendered in pieces of at most that size, each with the
    // MIDI of its own stretch, so no stage ever works past its buffers. A program change that
    // arrives while the instrument sounds also splits the block where its fade-out ends.
    const int numSamples = buffer.getNumSamples();
    float peak = 0.0f;

    if (numSamples <= maxBlockSize && ! programFade.holdsPrevious())
    {
        renderSpan (buffer, midi.cbegin(), midi.cend(), 0, nowMs);
        peak = buffer.getMagnitude (0, numSamples);
        outputSounding = peak > silenceThreshold;
        return;
    }

    // Events before the block's start play in the first piece and events past its end in the
    // last, as they do when the block is rendered whole; each piece starts where the last ended.
    auto first = midi.cbegin();

    for (int start = 0; start < numSamples;)
    {
        if (programFade.holdsPrevious() && programFade.samplesBeforeSwitch() == 0 && programFade.trySwitch (sequence))
        {
            // Nothing is heard here: the notes still sounding go on as the new program plays them.
            playingSnapshot = fresh;
            voiceEngine.adoptProgram (vdr::VoiceEngineSettings::fromSnapshot (playingSnapshot));
            dacDegradation.reset();
            steadyChainRest.forget();
        }

        int length = std::min (maxBlockSize, numSamples - start);
        if (programFade.holdsPrevious() && programFade.samplesBeforeSwitch() > 0)
            length = std::min (length, programFade.samplesBeforeSwitch());

        const bool lastPiece = start + length >= numSamples;
        const auto last = lastPiece ? midi.cend() : midi.findNextSamplePosition (start + length);

        // A view of the host's channels: for a stereo bus it keeps its channel list inside the object.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        renderSpan (piece, first, last, start, nowMs);
        peak = std::max (peak, piece.getMagnitude (0, length));
        first = last;
        start += length;
    }

    outputSounding = peak > silenceThreshold;

    // The pieces wrote through views; the host's buffer must not keep the mark of the clear above.
    buffer.setNotClear();
}

void VelnoraDravoKeysAudioProcessor::renderSpan (juce::AudioBuffer<float>& piece, juce::MidiBufferIterator firstEvent,
                                                 juce::MidiBufferIterator lastEvent, int firstSample, double nowMs) noexcept
{
    const auto& snapshot = playingSnapshot;
    const float reducerRateHz = vdr::reducerRateForBlock (reducerFollowsHost.load(), currentSampleRate,
                                                          getSampleRate(), snapshot.reducerSampleRateHz);
    voiceEngine.setPolyphony (snapshot.polyphony);
    const auto settings = vdr::VoiceEngineSettings::fromSnapshot (snapshot);

    renderPiece (piece, firstEvent, lastEvent, firstSample, snapshot, settings, reducerRateHz, nowMs);
    programFade.apply (piece);
}

void VelnoraDravoKeysAudioProcessor::renderPiece (juce::AudioBuffer<float>& piece, juce::MidiBufferIterator firstEvent,
                                                  juce::MidiBufferIterator lastEvent, int firstSample,
                                                  const vdr::ParameterSnapshot& snapshot, const vdr::VoiceEngineSettings& settings,
                                                  float reducerRateHz, double nowMs) noexcept
{
    voiceEngine.renderBlock (piece, firstEvent, lastEvent, firstSample, settings);

    if (vdr::advanceTelemetryCountdown (telemetryCountdown, piece.getNumSamples(), voiceTelemetry.isCaptureEnabled(), currentSampleRate))
        voiceTelemetry.publish (nowMs, [this, &settings] (vdr::VoiceTraceFrame& frame) { voiceEngine.fillVoiceTrace (frame, settings); });

    // A silent piece scans nothing: the voices leave the buffer marked clear when they add nothing.
    const int numSamples = piece.getNumSamples();
    const bool voicesSilent = piece.getMagnitude (0, numSamples) == 0.0f;
    stagesRested = stagesRestInSilence && silentChain.maySkip (voicesSilent, chainTailSeconds (snapshot));

    runEffectStages (piece, snapshot, reducerRateHz, stagesRested);

    const float stagesPeak = stagesRested || ! voicesSilent ? 0.0f : piece.getMagnitude (0, numSamples);
    silentChain.record (numSamples, voicesSilent, stagesPeak);

    vdr::applyMasterGain (masterGain, snapshot.masterGainDb, piece);
}

double VelnoraDravoKeysAudioProcessor::chainTailSeconds (const vdr::ParameterSnapshot& snapshot) const noexcept
{
    // The reducer's anti-alias filter, held-sample history and post filter, and the speaker's
    // 20 ms cross-fade, settle well within this margin; the reverb and the responses add theirs.
    // (A speaker whose longest partitions still hold a little goes on running while resting.)
    double seconds = 0.25;

    if (reverbRuns (snapshot))
        seconds += vdr::ReverbProcessor::tailSeconds (snapshot.reverbRoomSize, snapshot.reverbFreeze);

    if (snapshot.irEnabled)
        seconds += impulseResponseTailSeconds.load();

    return seconds;
}

void VelnoraDravoKeysAudioProcessor::runEffectStages (juce::AudioBuffer<float>& buffer, const vdr::ParameterSnapshot& snapshot,
                                                      float reducerRateHz, bool resting) noexcept
{
    // A chain found resting steadily under the same set of settings would pass the piece over with
    // nothing but ramps, fades and places moving on: the speaker and the saturation count the
    // time and catch up in one go when they next run. (A speaker stage swapped in since has not
    // been steered yet and refuses to count; the saturation settled with the chain cannot.)
    auto* speaker = speakerStage.get();
    restedSteadily = resting && steadyChainRest.holds (reducerRateHz)
                     && (! snapshot.irEnabled || speaker == nullptr || speaker->restFor (buffer.getNumSamples()));
    if (restedSteadily)
    {
        if (snapshot.saturationEnabled)
        {
            [[maybe_unused]] const auto counted = saturation.restFor (buffer.getNumSamples());
            jassert (counted);
        }
        return;
    }

    runEveryStage (buffer, snapshot, reducerRateHz, resting);

    if (resting && steadyChainRestAllowed && chainRestsSteadily (snapshot, reducerRateHz))
        steadyChainRest.settle (reducerRateHz);
    else
        steadyChainRest.forget();
}

bool VelnoraDravoKeysAudioProcessor::chainRestsSteadily (const vdr::ParameterSnapshot& snapshot, float reducerRateHz) const noexcept
{
    // Each stage as the next resting piece would find it: the reducer and the reverb pass silence
    // over, the speaker and the saturation can count it; a swapped speaker stage has not been
    // steered yet.
    const auto* speaker = speakerStage.get();
    return (! snapshot.reducerEnabled || dacDegradation.passesSilenceOver (reducerRateHz, snapshot.reducerPostFilterEnabled))
           && (! reverbRuns (snapshot)
               || reverb.passesSilenceOver (snapshot.reverbDryWet, snapshot.reverbRoomSize, snapshot.reverbDamping,
                                            snapshot.reverbWidth, snapshot.reverbFreeze))
           && (! snapshot.irEnabled || speaker == nullptr || speaker->restsSteadily())
           && (! snapshot.saturationEnabled || saturation.restsSteadily());
}

void VelnoraDravoKeysAudioProcessor::runEveryStage (juce::AudioBuffer<float>& buffer, const vdr::ParameterSnapshot& snapshot,
                                                    float reducerRateHz, bool resting) noexcept
{
    // Resting, every stage keeps its switching (and so its one reset) and its ramps; only the
    // work on silence is left out. The reducer runs until it waits for sound with its clocks
    // stopped, which it reaches on its own after a silence.
    if (vdr::stageRunsThisBlock (reducerWasActive, snapshot.reducerEnabled, [this] { dacDegradation.reset(); })
        && ! (resting && dacDegradation.passesSilenceOver (reducerRateHz, snapshot.reducerPostFilterEnabled)))
        dacDegradation.process (buffer, reducerRateHz, snapshot.reducerBitDepth, snapshot.reducerMode,
                                snapshot.reducerPostFilterEnabled, snapshot.reducerPostFilterCutoffPercent,
                                snapshot.reducerPostFilterSlope);

    if (vdr::stageRunsThisBlock (reverbWasActive, reverbRuns (snapshot), [this] { reverb.reset(); }))
    {
        // Resting, a reverb whose settings are still ramping runs on, so that a note meets it as
        // if it had never rested.
        if (! resting
            || ! reverb.passesSilenceOver (snapshot.reverbDryWet, snapshot.reverbRoomSize, snapshot.reverbDamping, snapshot.reverbWidth,
                                           snapshot.reverbFreeze))
            reverb.process (buffer, snapshot.reverbDryWet, snapshot.reverbRoomSize, snapshot.reverbDamping,
                            snapshot.reverbWidth, snapshot.reverbFreeze);
        reverbTailSeconds = vdr::ReverbProcessor::tailSeconds (snapshot.reverbRoomSize, snapshot.reverbFreeze);
    }
    else
    {
        reverbTailSeconds = 0.0;
    }

    // The speaker and the saturation pass a piece over only where running them would change
    // nothing: silence into engines that hold only silence. Until then they run, resting or not,
    // so that what they hold when the next note comes follows the samples alone and not the
    // piece in which the chain began to rest.
    auto* speaker = speakerStage.get();
    if (vdr::stageRunsThisBlock (speakerStageWasActive, snapshot.irEnabled, [speaker] { if (speaker != nullptr) speaker->reset(); })
        && speaker != nullptr)
    {
        if (resting && speaker->holdsOnlySilence() && vdr::isSilentRun (buffer))
            speaker->advanceSilently (buffer.getNumSamples(), snapshot.irIndex, snapshot.farIrIndex, snapshot.irDistanceMix, snapshot.irWet);
        else
            speaker->process (buffer, snapshot.irIndex, snapshot.farIrIndex, snapshot.irDistanceMix, snapshot.irWet);
    }

    // A silent piece only moves the saturation's ramps on, as resting would.
    if (vdr::stageRunsThisBlock (saturationWasActive, snapshot.saturationEnabled, [this] { saturation.reset(); }))
        saturation.process (buffer, snapshot.saturationDriveDb, snapshot.saturationMix, snapshot.saturationOutputDb);
}

double VelnoraDravoKeysAudioProcessor::getTailLengthSeconds() const
{
    double reverbTail = reverbTailSeconds.load();

    // The reverb's own figure counts as soon as the parameters switch it on, before any block ran.
    const auto* enabled = parameters.getRawParameterValue ("reverbEnabled");
    const auto* dryWet = parameters.getRawParameterValue ("reverbDryWet");
    const auto* roomSize = parameters.getRawParameterValue ("reverbRoomSize");
    const auto* freeze = parameters.getRawParameterValue ("reverbFreeze");

    if (enabled != nullptr && dryWet != nullptr && roomSize != nullptr && freeze != nullptr
        && enabled->load() >= 0.5f && dryWet->load() > 0.0f)
        reverbTail = juce::jmax (vdr::ReverbProcessor::tailSeconds (roomSize->load(), freeze->load() >= 0.5f), reverbTail);

    return juce::jmax (sampleBankRegistry.getMaxTailSeconds(), 10.0) + reverbTail + impulseResponseTailSeconds.load();
}

bool VelnoraDravoKeysAudioProcessor::acceptsMidi() const { return true; }
bool VelnoraDravoKeysAudioProcessor::producesMidi() const { return false; }
bool VelnoraDravoKeysAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VelnoraDravoKeysAudioProcessor::createEditor()
{
    return createPluginEditor (*this);
}

bool VelnoraDravoKeysAudioProcessor::hasEditor() const { return true; }

bool VelnoraDravoKeysAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().isDisabled()
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

vdr::ParameterTransactionGuard VelnoraDravoKeysAudioProcessor::beginParameterTransaction() noexcept
{
    return vdr::ParameterTransactionGuard (parameterSequence, transactionActive);
}

std::vector<juce::AudioProcessorParameter*> VelnoraDravoKeysAudioProcessor::settledValueSources()
{
    std::vector<juce::AudioProcessorParameter*> watched;
    for (const auto* id : { "standardPitchInputMode", "standardPitchCents", "standardPitchA4Hz", "standardPitchCrystalKHz", "irIndex", "farIrIndex" })
        watched.push_back (parameters.getParameter (id));
    return watched;
}

void VelnoraDravoKeysAudioProcessor::timerCallback()
{
    serveMessageThreadWork();
}

void VelnoraDravoKeysAudioProcessor::serveMessageThreadWork()
{
    if (settlingPending.exchange (false) && ! runValueSettling())
        settlingPending.store (true);

    // After the sync, and even while a transaction makes the sync stand aside, so that a request
    // (or an update put off by a transaction) is never stranded.
    if (updateDeferred.exchange (false) || programRequests.isPending())
        triggerAsyncUpdate();

    // The sync's own writes mark it pending once more; the quick second pass finds nothing to do.
    const bool waiting = settlingPending.load() || updateDeferred.load();
    const int interval = waiting ? retryIntervalMs : idlePollIntervalMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void VelnoraDravoKeysAudioProcessor::wakeForPendingWork (juce::AsyncUpdater& work) noexcept
{
    if (audioThreadMark.mayWakeMessageThread())
        work.triggerAsyncUpdate();
}

void VelnoraDravoKeysAudioProcessor::deferUpdate()
{
    updateDeferred.store (true);
    if (getTimerInterval() != retryIntervalMs)
        startTimer (retryIntervalMs);
}

bool VelnoraDravoKeysAudioProcessor::runValueSettling()
{
    // A host may restore or save from its own thread while this runs on the plug-in's message
    // thread. Without the lock a sync that read the values just before a restore would write its
    // stale result over the restored ones; while another path holds it, the sync tries again soon.
    const juce::ScopedTryLock sl (stateLock);
    if (! sl.isLocked() || transactionActive.load())
        return false;

    settleDependentValues();
    return true;
}

void VelnoraDravoKeysAudioProcessor::settleDependentValues()
{
    settleTargets (dependentValueTargets());
}

void VelnoraDravoKeysAudioProcessor::settleTargets (const std::vector<ParameterTarget>& targets)
{
    for (const auto& target : targets)
        setParameterIfDifferent (target.parameterId, target.value, target.tolerance);
}

std::vector<VelnoraDravoKeysAudioProcessor::ParameterTarget> VelnoraDravoKeysAudioProcessor::standardPitchTargets (const vdr::ParameterSnapshot& snapshot)
{
    float cents = 0.0f, a4Hz = 0.0f, crystalKHz = 0.0f;
    vdr::centsToStandardPitch (snapshot.effectiveStandardPitchCents, cents, a4Hz, crystalKHz);

    // The active mode's own parameter is the source and is left where the user put it. Recomputing
    // it through the single-precision offset cannot reproduce a crystal to 0.001 kHz, and writing
    // it back would walk the crystal by a few thousandths of a kHz over the following passes.
    const auto mode = snapshot.standardPitchInputMode;
    const bool a4IsSource = mode == static_cast<int> (vdr::StandardPitchInputMode::a4Frequency);
    const bool crystalIsSource = mode == static_cast<int> (vdr::StandardPitchInputMode::crystalFrequency);
    const bool centsAreSource = ! a4IsSource && ! crystalIsSource;

    // Tolerances: a quarter of each parameter's step.
    std::vector<ParameterTarget> targets;
    if (! centsAreSource)
        targets.push_back ({ "standardPitchCents", cents, 0.25f });
    if (! a4IsSource)
        targets.push_back ({ "standardPitchA4Hz", a4Hz, 0.0025f });
    if (! crystalIsSource)
        targets.push_back ({ "standardPitchCrystalKHz", crystalKHz, 0.00025f });
    return targets;
}

std::vector<VelnoraDravoKeysAudioProcessor::ParameterTarget> VelnoraDravoKeysAudioProcessor::speakerPositionTargets (const vdr::ParameterSnapshot& snapshot)
{
    {
        const juce::ScopedLock il (idsLock);
        if (requestedProjectId.isNotEmpty() && requestedProjectId != activeProjectId)
            return {};
    }

    // The stage plays a position beyond its slots from its last slot: the host reads that one.
    const auto lastSlot = static_cast<int> (activeImpulseResponseIds.size()) - 1;
    std::vector<ParameterTarget> targets;
    if (snapshot.irIndex > lastSlot)
        targets.push_back ({ "irIndex", static_cast<float> (lastSlot), 0.25f });
    if (snapshot.farIrIndex > lastSlot)
        targets.push_back ({ "farIrIndex", static_cast<float> (lastSlot), 0.25f });
    return targets;
}

std::vector<VelnoraDravoKeysAudioProcessor::ParameterTarget> VelnoraDravoKeysAudioProcessor::dependentValueTargets()
{
    const auto snapshot = vdr::readParameterSnapshot (parameterSources);
    auto targets = standardPitchTargets (snapshot);
    const auto speakers = speakerPositionTargets (snapshot);
    targets.insert (targets.end(), speakers.begin(), speakers.end());
    return targets;
}

std::vector<VelnoraDravoKeysAudioProcessor::ParameterWrite> VelnoraDravoKeysAudioProcessor::dependentValueWrites()
{
    std::vector<ParameterWrite> writes;
    for (const auto& target : dependentValueTargets())
        if (auto write = writeIfDifferent (target.parameterId, target.value, target.tolerance))
            writes.push_back (*write);
    return writes;
}

void VelnoraDravoKeysAudioProcessor::setParameterIfDifferent (juce::StringRef parameterId, float target, float tolerance)
{
    if (const auto write = writeIfDifferent (parameterId, target, tolerance))
        write->parameter->setValueNotifyingHost (write->normalisedValue);
}

std::optional<VelnoraDravoKeysAudioProcessor::ParameterWrite>
    VelnoraDravoKeysAudioProcessor::writeIfDifferent (juce::StringRef parameterId, float target, float tolerance)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return std::nullopt;

    const float current = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
    if (std::abs (current - target) <= tolerance)
        return std::nullopt;

    // A float cannot hold every step of a fine range (0.001 kHz near 64000 kHz is a quarter of its
    // resolution), so the value the parameter would actually hold after the write may be the one it
    // holds already. Writing it anyway would notify the host on every pass, forever.
    const float normalisedTarget = parameter->convertTo0to1 (target);
    const float readBackAfterWrite = parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalisedTarget)));
    if (readBackAfterWrite == current)
        return std::nullopt;

    return ParameterWrite { parameter, normalisedTarget };
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelnoraDravoKeysAudioProcessor();
}
