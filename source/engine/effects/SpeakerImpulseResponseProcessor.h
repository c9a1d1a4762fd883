#pragma once

#include "engine/effects/ImpulseResponse.h"
#include "engine/effects/ResponseHead.h"
#include "engine/effects/ResponseTail.h"
#include "engine/effects/SilentRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace vdr
{
/** One response played by two paths, near and far, each with a history of its own. Each path
    works in two parts that add up to the whole response with no latency: the head (the first
    ResponseHead::length samples) sample by sample, and the tail (everything after) by transforms
    whose delay the head covers. The two tails share the response's spectra. */
struct IrSlot
{
    juce::String id;
    juce::String displayName;
    ResponseTail nearConvolution, farConvolution;
    ResponseHead nearHead, farHead;
};

/** The loudspeaker stage: convolves the signal with a near and a far response, mixes the two by
    distance and blends the result with the dry signal. Changing a response cross-fades from the
    old convolution to the new one over 20 ms; wet and distance move in 20 ms ramps, one step per
    sample frame shared by both channels. Position 0 is always the identity response, which
    leaves the sound uncoloured: it bypasses its engine and passes the dry signal exactly.

    The stage has no latency and the cost of a call follows its length, not the host's announced
    maximum: each response's head is convolved sample by sample and its tail by transforms whose
    delay the head covers. Longer host blocks are fed in pieces of at most the head's length.
    While the input has been silent for longer than every engine in use needs to fall silent, the
    engines wait for the next sound to start them afresh (so that it sounds the same however long
    the silence and wherever the host's blocks cut it) and the silent piece passes through
    untouched; a stage resting
    with the same settings only counts the silence and passes it over in one go when next needed.

    Threading: setImpulseResponses(), prepare() and destruction run on the message thread (or in
    prepareToPlay) on an object the audio thread does not see; process() and reset() run on the
    audio thread and never allocate, lock or throw.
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

    /** Builds one slot per response, the identity response first and made at this rate, turns
        every response into its convolution parts and sizes every buffer. May throw
        std::bad_alloc; the caller handles it. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** @param nearIndex, farIndex  slots, clamped to the slots that exist
        @param distance             0 (near only) .. 1 (far only)
        @param wet                  0 (dry) .. 1 (speaker only) */
    void process (juce::AudioBuffer<float>& buffer, int nearIndex, int farIndex, float distance, float wet) noexcept;

    /** Clears every convolution and ends any cross-fade; the wet and distance ramps carry on. */
    void reset() noexcept;

    /** As reset(), but steady on these slots with wet and distance at these values, as if they
        had long been set: no ramp or cross-fade runs. For a stage that plays with them from its
        first sample. Takes the same values as process(). */
    void startWith (int nearIndex, int farIndex, float distance, float wet) noexcept;

    /** Time passing over silence the engines have long turned into silence: the ramps and any
        cross-fade move on as process() would move them, without running the engines, whose
        histories hold only silence. The caller leaves the block as it is (silent). */
    void advanceSilently (int numSamples, int nearIndex, int farIndex, float distance, float wet) noexcept;

    /** Whether every engine in use holds only silence, after enough silent input: only then
        does advanceSilently() over silence leave the stage as process() would. */
    bool holdsOnlySilence() const noexcept { return silentInput >= settleSamples; }

    /** Whether further silence with the settings of the last advanceSilently() may be counted
        and passed over later in one go: so it may unless a cross-fade runs while its side waits
        for yet another slot. Anything else (process(), reset(), prepare()) ends it. */
    bool restsSteadily() const noexcept { return rest.isAllowed(); }

    /** Silence passing while the stage rests steadily and its settings stay those of the last
        advanceSilently(): only counted, in constant time. The next process() or
        advanceSilently() first passes all of it over at once (ramps stepped one by one, fades
        and places moved on), which lands exactly where passing it block by block would. Returns
        false, counting nothing, when the stage does not rest steadily; the caller then passes the
        block over as before. */
    bool restFor (int numSamples) noexcept;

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
    /** The dry piece through one side of a slot: `result`, or the dry piece itself for the
        identity. */
    const juce::AudioBuffer<float>& convolveSide (int slotIndex, bool nearSide, juce::AudioBuffer<float>& result,
                                                  int numChannels, int numSamples) noexcept;

    /** A piece of silent input once every engine in use holds only zeros: the ramps and the
        cross-fades move on, the engines wait to start afresh, the piece stays silent. */
    void passSilence (int numSamples) noexcept;
    /** Silence after steer(): passSilence() once the engines hold only zeros, else only the
        ramps and the fades move on. */
    void passRest (int numSamples) noexcept;
    /** Passes over the silence counted by restFor(). */
    void catchUpRest() noexcept;
    /** A piece while neither side fades, the ramps rest and both sides play responses: one head
        convolution with the blend of both heads instead of two. */
    void playSteadyBlend (juce::AudioBuffer<float>& buffer, int offset, int numChannels, int numSamples) noexcept;

    ImpulseResponseList impulseResponses;
    std::vector<std::unique_ptr<IrSlot>> slots;
    juce::AudioBuffer<float> dryBuffer, nearBuffer, nearIncomingBuffer, farBuffer, farIncomingBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wet, distance;
    int nearCurrent = 0, nearIncoming = 0, nearFadeCounter = 0;
    bool nearCrossfading = false;
    int farCurrent = 0, farIncoming = 0, farFadeCounter = 0;
    bool farCrossfading = false;
    int crossfadeLength = 1;
    // Silent input after which every engine holds only zeros, and the silent input seen so far
    // (counted up to that).
    int settleSamples = ResponseHead::length, silentInput = ResponseHead::length;
    CountedRest rest;
    // The slots the last call asked for, after clamping.
    int nearRequested = 0, farRequested = 0;

    /** The blended head taps and what they were made for; made again when any of it changes. */
    struct HeadBlend
    {
        int nearSlot = -1, farSlot = -1;
        float nearWeight = 0.0f, farWeight = 0.0f;
        ResponseHead::Taps taps {};
    } blend;
};
} // namespace vdr
