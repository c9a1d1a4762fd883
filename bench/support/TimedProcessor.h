#pragma once

#include "support/WorstChain.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vdr::bench
{
/** The real processor playing blocks of one size, each block timed in CPU time of the calling
    thread. A benchmark's rig sets the processor up through processor() and play(), then measures
    with timedBlock(). With changeSpeakerResponses() the speaker responses are swept between the
    timed blocks, outside the measured time.

    Threading: everything runs on the benchmark's thread, which stands in for both the host's
    message thread and its audio thread. */
class TimedProcessor
{
public:
    TimedProcessor (double sampleRate, int blockSize);

    VelnoraDravoKeysAudioProcessor& processor() noexcept { return *audioProcessor; }

    /** Processes one block with these events. */
    void play (juce::MidiBuffer& events);

    /** Processes one block without events. */
    void processBlock();

    /** Sweeps the speaker responses from now on before every timed block. */
    void changeSpeakerResponses() noexcept { changesSpeakerResponses = true; }

    /** One block; returns the CPU time it took in seconds. */
    double timedBlock();

    const juce::AudioBuffer<float>& output() const noexcept { return buffer; }

private:
    // The processor's timer needs the framework's message machinery for as long as it lives.
    juce::ScopedJuceInitialiser_GUI runtime;
    std::unique_ptr<VelnoraDravoKeysAudioProcessor> audioProcessor;
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    bool changesSpeakerResponses = false;
    SpeakerResponseSweep responseSweep;
};
} // namespace vdr::bench
