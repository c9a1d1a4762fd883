#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/KeyStateTracker.h"
#include "core/ParameterSnapshot.h"
#include "core/UiNoteQueue.h"
#include "core/VoiceTelemetry.h"
#include "engine/bank/SampleBankRegistry.h"
#include "engine/effects/DacDegradationProcessor.h"
#include "engine/effects/ReverbProcessor.h"
#include "engine/effects/SaturationProcessor.h"
#include "engine/effects/SpeakerImpulseResponseProcessor.h"
#include "engine/voice/VoiceEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The object the host loads.

    Threading: constructed, prepared, released and destroyed on the message thread; processBlock runs
    on the host's audio thread and takes no lock of its own (the framework holds the callback lock
    around it). stateLock is taken first by every message-thread path that reads or changes program
    state; idsLock only inside it (or alone by the bank-request path), held for copies and commits.
*/
class VelnoraDravoKeysAudioProcessor : public juce::AudioProcessor,
                                       private juce::AsyncUpdater,
                                       private juce::Timer
{
public:
    VelnoraDravoKeysAudioProcessor();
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

    /** The speaker stage; only to be changed on the message thread while no block runs, and it
        takes a new list of responses at the next prepareToPlay. */
    vdr::SpeakerImpulseResponseProcessor* getSpeakerStage() noexcept { return speakerStage.get(); }

    /** Whether the active program makes the DAC degradation stage run at the host's rate. Written
        by program selection and state restore, read by the audio thread. */
    void setReducerFollowsHost (bool shouldFollow) noexcept { reducerFollowsHost.store (shouldFollow); }
    bool isReducerFollowingHost() const noexcept { return reducerFollowsHost.load(); }

    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    bool isPrepared() const noexcept { return prepared; }

    /** Starts a parameter transaction on the message thread; check isEngaged() before writing
        parameters. The returned guard ends the transaction when it goes out of scope. */
    vdr::ParameterTransactionGuard beginParameterTransaction() noexcept;

    /** Keeps the three standard-pitch parameters spelling the same tuning: the two of the inactive
        input modes follow the active one. Does nothing while a parameter transaction runs.
        Message thread; the 5 ms timer calls it. */
    void runStandardPitchSync();

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void setParameterIfDifferent (juce::StringRef parameterId, float target, float tolerance);
    void prepareSpeakerStage (double sampleRate);
    void runEffectStages (juce::AudioBuffer<float>& buffer, const vdr::ParameterSnapshot& snapshot, float reducerRateHz) noexcept;

    vdr::KeyStateTracker keyStateTracker;
    vdr::VoiceTelemetry voiceTelemetry;
    vdr::SampleBankRegistry sampleBankRegistry;
    vdr::VoiceEngine voiceEngine;
    int telemetryCountdown = 0;
    vdr::UiNoteQueue uiNoteQueue;
    vdr::DacDegradationProcessor dacDegradation;
    vdr::ReverbProcessor reverb;
    std::unique_ptr<vdr::SpeakerImpulseResponseProcessor> speakerStage;
    vdr::SaturationProcessor saturation;
    juce::SmoothedValue<float> masterGain;
    bool reducerWasActive = true;
    bool reverbWasActive = false;
    std::atomic<bool> reducerFollowsHost { false };
    bool speakerStageWasActive = true;
    bool saturationWasActive = true;

    juce::CriticalSection stateLock;
    juce::CriticalSection idsLock;

    bool prepared = false;
    std::atomic<std::uint64_t> parameterSequence { 0 };
    std::atomic<bool> transactionActive { false };
    juce::MemoryBlock cachedState;
    vdr::ParameterSnapshot lastGoodSnapshot;
    const vdr::ParameterValueSources parameterSources { parameters };

    int hostProgramCount = 1;
    std::vector<int> hostPrograms;
    int currentHostProgram = 0;
    int currentProgram = 0;

    // Read by the host's tail query on another thread.
    std::atomic<double> reverbTailSeconds { 0.0 };
    std::atomic<double> impulseResponseTailSeconds { 0.0 };
    double currentSampleRate = 44100.0;
    int maxBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnoraDravoKeysAudioProcessor)
};
