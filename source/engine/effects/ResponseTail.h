#pragma once

#include "engine/effects/RealSpectrumTransform.h"
#include "engine/effects/ResponseHead.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace vdr
{
/** Everything of a loudspeaker response after its head, convolved by transforms with no latency.

    The taps are cut into sections whose partitions grow with their distance from the start: 256
    samples from tap 256, 1024 from tap 2048 and 4096 from tap 8192, each larger section used
    only where it costs less per sample than carrying on with smaller partitions (a response of a
    few thousand taps runs in 256-sample partitions throughout). A section of partition size B
    starts where its result is due: the 256-sample section works out each block as soon as the
    block is in, so its output is one block late, which its first tap allows; the larger sections
    spread the work of each block over the following block's calls, so their output is two blocks
    late, which their first taps allow. The cost of a call thus follows its length, a long
    response costs per sample about what its first few thousand taps would cost in 256-sample
    partitions, and a large partition's block of work is shared out over many small calls, one
    channel's transform or product at a time, instead of landing on one.

    Threading: setResponse(), shareResponseOf() and destruction while the audio thread does not use
    the object; reset() and addTo() on the audio thread, where nothing allocates, locks or throws.
*/
class ResponseTail
{
public:
    ResponseTail();
    ~ResponseTail();

    /** Takes the taps from ResponseHead::length on (a mono response serves both channels) for a
        stage of numChannels (1 or 2), and clears the history. May throw std::bad_alloc. */
    void setResponse (const juce::AudioBuffer<float>& response, int numChannels);

    /** Plays the same response as `other`, sharing its spectra, with a history of its own. Its
        spread work runs half a transform out of step with other's, so that two paths fed the
        same blocks (a slot's near and far paths) never both transform in the same call. */
    void shareResponseOf (const ResponseTail& other);

    /** Forgets the input history, and with it every result still due. */
    void reset() noexcept;

    /** output += the taps from ResponseHead::length on, convolved with input; any number of
        samples, up to the channels given to setResponse(). */
    void addTo (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    /** Once the last getSettleSamples() inputs were all silent, everything the convolution holds
        is zero: the next input then starts every section at the beginning of its block, as after
        reset(), so that what follows a silence sounds the same whatever the silence's length and
        wherever a host's blocks cut it. */
    void startAfresh() noexcept;

    /** Silent inputs after which everything the convolution holds is zero. */
    int getSettleSamples() const noexcept;

    /** Frames of the whole response given, head included. */
    int getCurrentIRSize() const noexcept { return responseLength; }

    /** False when the response ends within the head, so that there is nothing to add. */
    bool hasTaps() const noexcept { return ! sections.empty(); }

    ResponseTail (const ResponseTail&) = delete;
    ResponseTail& operator= (const ResponseTail&) = delete;

private:
    struct Spectra;
    class Section;

    void build (int numChannels);

    std::shared_ptr<const Spectra> spectra;
    std::vector<std::unique_ptr<Section>> sections;
    int responseLength = 0;
    int numChannels = 1;
    bool late = false;
};
} // namespace vdr
