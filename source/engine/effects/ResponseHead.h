#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vdr
{
/** The first samples of a loudspeaker response, convolved sample by sample. The rest of the
    response runs in a block convolution that needs a head start of exactly this many samples;
    together they convolve with no latency, and the work of a call follows its length.

    Threading: setResponse() while the audio thread does not use the object; reset() and process()
    on the audio thread, where nothing here allocates, locks or throws.
*/
class ResponseHead
{
public:
    /** Taps convolved directly; also the longest piece process() takes. */
    static constexpr int length = 256;

    /** Takes the first `length` samples of each channel (a mono response serves both channels;
        a shorter response is padded with silence) and clears the history. */
    void setResponse (const juce::AudioBuffer<float>& response) noexcept;

    /** Forgets the input history. */
    void reset() noexcept;

    /** output = the head of the response convolved with input, for up to two channels and at most
        `length` samples; input and output must not overlap. */
    void process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    /** Each channel's taps, last tap first. */
    using Taps = std::array<std::array<float, length>, 2>;
    const Taps& getReversedTaps() const noexcept { return reversedTaps; }

    /** As process(), with other taps (last first, as getReversedTaps() gives them) in place of its
        own: a head whose history another head shares can play a blend of both responses. */
    void processWith (const Taps& taps, const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    /** Takes the input into the history without convolving it, at most `length` samples. */
    void take (const float* const* input, int numChannels, int numSamples) noexcept;

private:
    // Taps in reverse order, so that an output is a dot product with the history in time order.
    Taps reversedTaps {};
    // The last length - 1 inputs, then room for one piece.
    std::array<std::array<float, 2 * length - 1>, 2> line {};
};
} // namespace vdr
