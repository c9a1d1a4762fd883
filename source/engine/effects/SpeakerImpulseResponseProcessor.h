#pragma once

#include "engine/effects/ImpulseResponse.h"
#include "engine/effects/ResponseHead.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace vdr
{
/** One response loaded twice, once for the near and once for the far path, so that each path
    keeps its own convolution history. Each path works in two sections that add up to the whole
    response with no latency: the head (the first ResponseHead::length samples) sample by sample,
    and the tail (the convolutions, from the head's length on) in blocks of the head's length,
    whose block delay the head covers exactly. */
struct IrSlot
{
    explicit IrSlot (juce::dsp::ConvolutionMessageQueue& queue)
        : nearConvolution (juce::dsp::Convolution::Latency { ResponseHead::length }, queue),
          farConvolution (juce::dsp::Convolution::Latency { ResponseHead::length }, queue)
    {
    }

    juce::String id;
    juce::String displayName;
    juce::dsp::Convolution nearConvolution;
    juce::dsp::Convolution farConvolution;
    ResponseHead nearHead, farHead;
    bool hasTail = false; ///< the response is longer than the head
};

/** The loudspeaker stage: convolves the signal with a near and a far response, mixes the two by
    distance and blends the result with the dry signal. Changing a response cross-fades from the
    old convolution to the new one over 20 ms; wet and distance move in 20 ms ramps, one step per
    sample frame shared by both channels. Position 0 is always the identity response, which
    leaves the sound uncoloured: it bypasses its engine and passes the dry signal exactly.

    The stage has no latency and the cost of a call follows its length, not the host's announced
    maximum: each response's head is convolved sample by sample and its tail in blocks of the
    head's length, whose block delay the head covers. Longer host blocks are fed in pieces of at
    most that length.

    Threading: setImpulseResponses(), prepare() and destruction run on the message thread (or in
    prepareToPlay) on an object the audio thread does not see; process() and reset() run on the
    audio thread and never allocate, lock or throw. Responses are turned into convolution engines
    on the message queue's background thread; prepare() waits for the responses given before it.
*/
class SpeakerImpulseResponseProcessor
{
public:
    /** The longest piece the convolutions get in one call, whatever the host announces. */
    static constexpr int maximumChunkLength = ResponseHead::length;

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

    /** Time passing over silence the engines have long turned into silence: the ramps and any
        cross-fade move on as process() would move them, without running the engines, whose
        histories hold only silence. The caller leaves the block as it is (silent). */
    void advanceSilently (int numSamples, int nearIndex, int farIndex, float distance, float wet) noexcept;

    /** 0: the heads cover the block delay of the tail convolutions. */
    int getLatencySamples() const noexcept;

    const ImpulseResponseList& getImpulseResponses() const noexcept { return impulseResponses; }
    int getNumSlots() const noexcept { return static_cast<int> (slots.size()); }
    const IrSlot& getSlot (int index) const noexcept { return *slots[(size_t) index]; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }

    SpeakerImpulseResponseProcessor (const SpeakerImpulseResponseProcessor&) = delete;
    SpeakerImpulseResponseProcessor& operator= (const SpeakerImpulseResponseProcessor&) = delete;

private:
    /** Clamps the indices, sets the ramp targets and starts a cross-fade on each idle side asked
        for another slot; false when there is nothing to process. */
    bool steer (int nearIndex, int farIndex, float distance, float wet) noexcept;
    void convolveSide (ResponseHead& head, juce::dsp::Convolution& tail, bool hasTail, juce::AudioBuffer<float>& scratch,
                       int numChannels, int numSamples) noexcept;

    ImpulseResponseList impulseResponses;
    // Declared before the slots: the convolutions refer to the queue, so it must outlive them.
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> messageQueue;
    std::vector<std::unique_ptr<IrSlot>> slots;
    juce::AudioBuffer<float> dryBuffer, nearBuffer, nearIncomingBuffer, farBuffer, farIncomingBuffer, headBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wet, distance;
    int nearCurrent = 0, nearIncoming = 0, nearFadeCounter = 0;
    bool nearCrossfading = false;
    int farCurrent = 0, farIncoming = 0, farFadeCounter = 0;
    bool farCrossfading = false;
    int crossfadeLength = 1;
};
} // namespace vdr
