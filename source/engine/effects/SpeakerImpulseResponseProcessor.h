#pragma once

#include "engine/effects/ImpulseResponse.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace vdr
{
/** One response loaded twice, once for the near and once for the far path, so that each path
    keeps its own convolution history. */
struct IrSlot
{
    explicit IrSlot (juce::dsp::ConvolutionMessageQueue& queue)
        : nearConvolution (queue), farConvolution (queue)
    {
    }

    juce::String id;
    juce::String displayName;
    juce::dsp::Convolution nearConvolution;
    juce::dsp::Convolution farConvolution;
};

/** The loudspeaker stage: convolves the signal with a near and a far response, mixes the two by
    distance and blends the result with the dry signal. Changing a response cross-fades from the
    old convolution to the new one over 20 ms; wet and distance move in 20 ms ramps, one step per
    sample frame shared by both channels. Position 0 is always the identity response, which
    leaves the sound uncoloured: it bypasses its engine and passes the dry signal exactly.

    The engines run with no latency and are prepared for blocks of at most maximumChunkLength
    samples, so the cost of a call follows its length rather than the host's announced maximum.

    Threading: setImpulseResponses(), prepare() and destruction run on the message thread (or in
    prepareToPlay) on an object the audio thread does not see; process() and reset() run on the
    audio thread and never allocate, lock or throw. Responses are turned into convolution engines
    on the message queue's background thread; prepare() waits for the responses given before it.
*/
class SpeakerImpulseResponseProcessor
{
public:
    /** The longest piece the convolution engines get in one call, whatever the host announces. */
    static constexpr int maximumChunkLength = 64;

    SpeakerImpulseResponseProcessor();
    ~SpeakerImpulseResponseProcessor();

    /** Replaces the list when it passes validateImpulseResponses(); otherwise keeps the old list
        and returns the failure. Takes effect at the next prepare(). */
    juce::Result setImpulseResponses (ImpulseResponseList responses);

    /** Builds one slot per response, the identity response first and made at this rate, and
        sizes every buffer. May throw std::bad_alloc; the caller handles it. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** @param nearIndex, farIndex  slots, clamped to the slots that exist
        @param distance             0 (near only) .. 1 (far only)
        @param wet                  0 (dry) .. 1 (speaker only) */
    void process (juce::AudioBuffer<float>& buffer, int nearIndex, int farIndex, float distance, float wet) noexcept;

    /** Clears every convolution and ends any cross-fade; the wet and distance ramps carry on. */
    void reset() noexcept;

    int getLatencySamples() const noexcept;

    const ImpulseResponseList& getImpulseResponses() const noexcept { return impulseResponses; }
    int getNumSlots() const noexcept { return static_cast<int> (slots.size()); }
    const IrSlot& getSlot (int index) const noexcept { return *slots[(size_t) index]; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }

    SpeakerImpulseResponseProcessor (const SpeakerImpulseResponseProcessor&) = delete;
    SpeakerImpulseResponseProcessor& operator= (const SpeakerImpulseResponseProcessor&) = delete;

private:
    ImpulseResponseList impulseResponses;
    // Declared before the slots: the convolutions refer to the queue, so it must outlive them.
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> messageQueue;
    std::vector<std::unique_ptr<IrSlot>> slots;
    juce::AudioBuffer<float> dryBuffer, nearBuffer, nearIncomingBuffer, farBuffer, farIncomingBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wet, distance;
    int nearCurrent = 0, nearIncoming = 0, nearFadeCounter = 0;
    bool nearCrossfading = false;
    int farCurrent = 0, farIncoming = 0, farFadeCounter = 0;
    bool farCrossfading = false;
    int crossfadeLength = 1;
};
} // namespace vdr
