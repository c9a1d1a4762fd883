#include "engine/effects/SpeakerImpulseResponseProcessor.h"

#include "engine/effects/EffectTiming.h"
#include "engine/effects/SilentRun.h"

#include "engine/voice/WideClones.h"

#include <algorithm>
#include <array>
#include <new>

namespace vdr
{
namespace
{
/** The slot of the built-in identity response, which prepare() always puts first. */
constexpr int identitySlot = 0;

/** The response at the host rate: at most two channels, resampled when its rate differs, and
    scaled by the rate ratio so that its loudness does not follow the rate (no normalisation). */
juce::AudioBuffer<float> responseAtHostRate (const ImpulseResponse& response, double hostRate)
{
    const auto channels = std::min (response.buffer.getNumChannels(), 2);
    const auto frames = response.buffer.getNumSamples();
    juce::AudioBuffer<float> result (std::max (channels, 1), std::max (frames, 1));
    result.clear();

    if (channels < 1 || frames < 1)
        result.setSample (0, 0, 1.0f);
    else
        for (int ch = 0; ch < channels; ++ch)
            result.copyFrom (ch, 0, response.buffer, ch, 0, frames);

    if (response.sampleRate != hostRate)
    {
        const auto factorReading = response.sampleRate / hostRate;
        juce::AudioBuffer<float> original (result);
        juce::MemoryAudioSource memorySource (original, false);
        juce::ResamplingAudioSource resamplingSource (&memorySource, false, original.getNumChannels());
        const auto finalSize = juce::roundToInt (std::max (1.0, original.getNumSamples() / factorReading));
        resamplingSource.setResamplingRatio (factorReading);
        resamplingSource.prepareToPlay (finalSize, response.sampleRate);
        result.setSize (original.getNumChannels(), finalSize);
        resamplingSource.getNextAudioBlock ({ &result, 0, result.getNumSamples() });
    }

    result.applyGain (static_cast<float> (response.sampleRate / hostRate));
    return result;
}

void copyChunk (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numChannels, int offset, int numSamples) noexcept
{
    // copyFrom turns a source marked clear into silence.
    for (int ch = 0; ch < numChannels; ++ch)
        destination.copyFrom (ch, 0, source, ch, offset, numSamples);
}

/** Starts a cross-fade on one side when that side is idle and asked for another slot. A request
    that arrives during a cross-fade waits for it to finish and is taken up by a later block. */
void startCrossfadeIfIdle (int requested, int current, int& incoming, int& counter, bool& crossfading,
                           ResponseTail& incomingTail, ResponseHead& incomingHead) noexcept
{
    if (crossfading || requested == current)
        return;

    incoming = requested;
    incomingTail.reset();
    incomingHead.reset();
    counter = 0;
    crossfading = true;
}

/** The wet mix of one channel while neither side cross-fades. */
VDR_WIDE_EXACT_CLONES
void mixSides (float* output, const float* dry, const float* nearSide, const float* farSide, const float* wet,
               const float* distance, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = (1.0f - wet[i]) * dry[i] + wet[i] * (nearSide[i] + (farSide[i] - nearSide[i]) * distance[i]);
}

/** One channel of the steady mix: the dry part, the blended heads and each side's tail. */
VDR_WIDE_EXACT_CLONES
void mixBlend (float* output, const float* dry, const float* heads, const float* nearTail, const float* farTail, float dryWeight,
               float nearWeight, float farWeight, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = (dryWeight * dry[i] + heads[i]) + (nearWeight * nearTail[i] + farWeight * farTail[i]);
}

void finishCrossfadeIfDone (int& current, int incoming, int counter, bool& crossfading, int length) noexcept
{
    if (crossfading && counter >= length)
    {
        current = incoming;
        crossfading = false;
    }
}
} // namespace

SpeakerImpulseResponseProcessor::SpeakerImpulseResponseProcessor() = default;
SpeakerImpulseResponseProcessor::~SpeakerImpulseResponseProcessor() = default;

juce::Result SpeakerImpulseResponseProcessor::setImpulseResponses (ImpulseResponseList responses)
{
    try
    {
        auto check = validateImpulseResponses (responses);

        if (check.failed())
            return check;

        removeInvalidImpulseResponses (responses);

        const auto limit = ! responses.empty() && responses.front().id == identityImpulseResponseId
                               ? maxImpulseResponsesWithIdentity
                               : maxImpulseResponsesWithIdentity - 1;

        if (responses.size() > limit)
            responses.erase (responses.begin() + (std::ptrdiff_t) limit, responses.end());

        impulseResponses = std::move (responses);
        return juce::Result::ok();
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while setting the speaker impulse responses");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while setting the speaker impulse responses");
    }
}

void SpeakerImpulseResponseProcessor::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    // The identity is rebuilt at this rate every time: made at another rate, the convolution would
    // resample and rescale it, and position 0 would no longer pass the sound through unchanged.
    if (impulseResponses.empty() || impulseResponses.front().id != identityImpulseResponseId)
        impulseResponses.insert (impulseResponses.begin(), makeIdentityImpulseResponse (sampleRate));
    else
        impulseResponses.front() = makeIdentityImpulseResponse (sampleRate);

    const auto channels = std::clamp (numChannels, 1, 2);
    // The pieces fed to the convolutions are bounded by the head's length whatever the host
    // announces; the tails take any length, so their cost follows the samples they get.
    const auto blockSize = std::min (std::max (maximumBlockSize, 0), maximumChunkLength);
    slots.clear();
    blend.nearSlot = blend.farSlot = -1; // the slots' responses may have changed

    for (const auto& response : impulseResponses)
    {
        auto slot = std::make_unique<IrSlot>();
        slot->id = response.id;
        slot->displayName = response.displayName;

        // The identity never reaches its engines (process() passes the dry signal for it); they
        // hold it all the same, so that every slot reports the response it plays.
        const auto isIdentity = slots.empty();
        const auto atHostRate = isIdentity ? response.buffer : responseAtHostRate (response, sampleRate);

        for (auto* head : { &slot->nearHead, &slot->farHead })
            head->setResponse (atHostRate);

        slot->nearConvolution.setResponse (atHostRate, channels);
        slot->farConvolution.shareResponseOf (slot->nearConvolution);
        slots.push_back (std::move (slot));
    }

    for (auto* scratch : { &dryBuffer, &nearBuffer, &nearIncomingBuffer, &farBuffer, &farIncomingBuffer })
        scratch->setSize (channels, blockSize);

    settleSamples = ResponseHead::length;
    for (const auto& slot : slots)
        settleSamples = std::max (settleSamples, slot->nearConvolution.getSettleSamples());

    crossfadeLength = twentyMillisecondCrossfadeSamples (sampleRate);

    const auto rampSteps = twentyMillisecondRampSteps (sampleRate);

    for (auto* ramp : { &wet, &distance })
    {
        ramp->reset (rampSteps);
        ramp->setCurrentAndTargetValue (0.0f);
    }

    nearCurrent = nearIncoming = nearFadeCounter = 0;
    farCurrent = farIncoming = farFadeCounter = 0;
    nearCrossfading = farCrossfading = false;

    reset();
}

void SpeakerImpulseResponseProcessor::reset() noexcept
{
    for (auto& slot : slots)
    {
        slot->nearConvolution.reset();
        slot->farConvolution.reset();
        slot->nearHead.reset();
        slot->farHead.reset();
    }

    for (auto* scratch : { &dryBuffer, &nearBuffer, &nearIncomingBuffer, &farBuffer, &farIncomingBuffer })
        scratch->clear();

    nearIncoming = nearCurrent;
    farIncoming = farCurrent;
    nearFadeCounter = farFadeCounter = 0;
    nearCrossfading = farCrossfading = false;
    silentInput = settleSamples; // every engine holds only zeros
    // Every engine starts its blocks afresh: the places the rest would have moved are gone.
    rest.clear();
}

void SpeakerImpulseResponseProcessor::startWith (int nearIndex, int farIndex, float distanceAmount, float wetAmount) noexcept
{
    const auto lastSlot = std::max (static_cast<int> (slots.size()) - 1, 0);
    nearCurrent = nearRequested = std::clamp (nearIndex, 0, lastSlot);
    farCurrent = farRequested = std::clamp (farIndex, 0, lastSlot);
    wet.setCurrentAndTargetValue (std::clamp (wetAmount, 0.0f, 1.0f));
    distance.setCurrentAndTargetValue (std::clamp (distanceAmount, 0.0f, 1.0f));
    reset();
}

int SpeakerImpulseResponseProcessor::getLatencySamples() const noexcept
{
    return 0;
}

const juce::AudioBuffer<float>& SpeakerImpulseResponseProcessor::convolveSide (int slotIndex, bool nearSide, juce::AudioBuffer<float>& result,
                                                                                int numChannels, int numSamples) noexcept
{
    // The identity's engine would only turn the dry signal through a transform and back: the dry
    // signal already is the exact result.
    if (slotIndex == identitySlot)
        return dryBuffer;

    auto& slot = *slots[(size_t) slotIndex];
    const auto* const* input = dryBuffer.getArrayOfReadPointers();
    auto* const* output = result.getArrayOfWritePointers();
    (nearSide ? slot.nearHead : slot.farHead).process (input, output, numChannels, numSamples);
    (nearSide ? slot.nearConvolution : slot.farConvolution).addTo (input, output, numChannels, numSamples);
    return result;
}

bool SpeakerImpulseResponseProcessor::steer (int nearIndex, int farIndex, float distanceAmount, float wetAmount) noexcept
{
    if (slots.empty() || dryBuffer.getNumChannels() < 1 || dryBuffer.getNumSamples() < 1)
        return false;

    const auto lastSlot = static_cast<int> (slots.size()) - 1;
    nearIndex = std::clamp (nearIndex, 0, lastSlot);
    farIndex = std::clamp (farIndex, 0, lastSlot);
    nearRequested = nearIndex;
    farRequested = farIndex;
    wet.setTargetValue (std::clamp (wetAmount, 0.0f, 1.0f));
    distance.setTargetValue (std::clamp (distanceAmount, 0.0f, 1.0f));

    startCrossfadeIfIdle (nearIndex, nearCurrent, nearIncoming, nearFadeCounter, nearCrossfading,
                          slots[(size_t) nearIndex]->nearConvolution, slots[(size_t) nearIndex]->nearHead);
    startCrossfadeIfIdle (farIndex, farCurrent, farIncoming, farFadeCounter, farCrossfading,
                          slots[(size_t) farIndex]->farConvolution, slots[(size_t) farIndex]->farHead);
    return true;
}

void SpeakerImpulseResponseProcessor::advanceSilently (int numSamples, int nearIndex, int farIndex, float distanceAmount, float wetAmount) noexcept
{
    catchUpRest();
    rest.allow (false);

    if (numSamples <= 0 || ! steer (nearIndex, farIndex, distanceAmount, wetAmount))
        return;

    passRest (numSamples);

    // Silence with the same settings from here on moves the ramps, the fades and the places as
    // one longer pass would, unless a fade is running while its side waits for yet another slot:
    // that request starts its own fade in the first block after this one ends.
    rest.allow ((! nearCrossfading || nearIncoming == nearRequested) && (! farCrossfading || farIncoming == farRequested));
}

void SpeakerImpulseResponseProcessor::passRest (int numSamples) noexcept
{
    // Engines that hold only zeros pass the silence over as process() would.
    if (silentInput >= settleSamples)
    {
        passSilence (numSamples);
        return;
    }

    stepRampOver (wet, numSamples);
    stepRampOver (distance, numSamples);

    // Counters stop at the length: a fade that has reached it is over either way.
    if (nearCrossfading)
        nearFadeCounter = std::min (crossfadeLength, nearFadeCounter + std::min (numSamples, crossfadeLength));

    if (farCrossfading)
        farFadeCounter = std::min (crossfadeLength, farFadeCounter + std::min (numSamples, crossfadeLength));

    finishCrossfadeIfDone (nearCurrent, nearIncoming, nearFadeCounter, nearCrossfading, crossfadeLength);
    finishCrossfadeIfDone (farCurrent, farIncoming, farFadeCounter, farCrossfading, crossfadeLength);
}

void SpeakerImpulseResponseProcessor::process (juce::AudioBuffer<float>& buffer, int nearIndex, int farIndex, float distanceAmount, float wetAmount) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (dryBuffer.getNumChannels(), buffer.getNumChannels());
    const auto chunkLength = dryBuffer.getNumSamples();

    catchUpRest();
    rest.allow (false);

    if (numSamples <= 0 || numChannels < 1 || ! steer (nearIndex, farIndex, distanceAmount, wetAmount))
        return;

    const auto fadeLength = static_cast<float> (crossfadeLength);

    struct ChannelPointers
    {
        float* output;
        const float *dry, *nearNow, *nearNext, *farNow, *farNext;
    };

    std::array<ChannelPointers, 2> channelOutputs {};

    for (int offset = 0, n = 0; offset < numSamples; offset += n)
    {
        n = std::min (chunkLength, numSamples - offset);

        if (silentInput >= settleSamples)
        {
            // Engines that hold only zeros pass the silence before the sound over, so that the
            // sound starts them afresh wherever it falls in the host's block.
            const auto lead = leadingSilence (buffer, numChannels, offset, n);
            if (lead > 0)
            {
                passSilence (lead);
                n = lead;
                continue;
            }
        }
        else
        {
            // A silence that lets the engines settle is convolved only up to where they do, and the
            // rest of it passed over as above, so that the next sound starts them afresh wherever
            // the chunks end.
            const auto lead = leadingSilence (buffer, numChannels, offset, n);
            if (silentInput + lead > settleSamples)
                n = settleSamples - silentInput;
        }

        copyChunk (dryBuffer, buffer, numChannels, offset, n);

        // The silence is counted from the chunk's last sound, not from its end: where a chunk
        // ends depends on the host's blocks, and the count decides whether the next sound starts
        // the engines afresh.
        const auto trailing = trailingSilence (dryBuffer, numChannels, 0, n);
        silentInput = std::min (trailing == n ? silentInput + n : trailing, settleSamples);

        // A head that came in with a fade has heard the input since the fade began; only a fade at
        // least as long as the head guarantees it the same history as the other side's.
        if (! nearCrossfading && ! farCrossfading && ! wet.isSmoothing() && ! distance.isSmoothing()
            && nearCurrent != identitySlot && farCurrent != identitySlot && crossfadeLength >= ResponseHead::length)
        {
            playSteadyBlend (buffer, offset, numChannels, n);
            continue;
        }

        const auto& nearNow = convolveSide (nearCurrent, true, nearBuffer, numChannels, n);
        const auto& farNow = convolveSide (farCurrent, false, farBuffer, numChannels, n);
        // An idle side's incoming result is never read.
        const auto& nearNext = nearCrossfading ? convolveSide (nearIncoming, true, nearIncomingBuffer, numChannels, n) : nearNow;
        const auto& farNext = farCrossfading ? convolveSide (farIncoming, false, farIncomingBuffer, numChannels, n) : farNow;

        for (int ch = 0; ch < numChannels; ++ch)
            channelOutputs[(size_t) ch] = { buffer.getWritePointer (ch, offset),
                                            dryBuffer.getReadPointer (ch),
                                            nearNow.getReadPointer (ch),
                                            nearNext.getReadPointer (ch),
                                            farNow.getReadPointer (ch),
                                            farNext.getReadPointer (ch) };

        if (! nearCrossfading && ! farCrossfading)
        {
            // One step of each ramp per frame, shared by both channels, written out first so that
            // the mix runs over each channel as one loop.
            std::array<float, maximumChunkLength> w, d;
            for (int i = 0; i < n; ++i)
            {
                w[(size_t) i] = wet.getNextValue();
                d[(size_t) i] = distance.getNextValue();
            }

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto& p = channelOutputs[(size_t) ch];
                mixSides (p.output, p.dry, p.nearNow, p.farNow, w.data(), d.data(), n);
            }

            continue;
        }

        for (int i = 0; i < n; ++i)
        {
            const auto tn = nearCrossfading ? std::clamp (static_cast<float> (nearFadeCounter) / fadeLength, 0.0f, 1.0f) : 0.0f;
            const auto tf = farCrossfading ? std::clamp (static_cast<float> (farFadeCounter) / fadeLength, 0.0f, 1.0f) : 0.0f;

            // One step of each ramp per frame, shared by both channels.
            const auto w = wet.getNextValue();
            const auto d = distance.getNextValue();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto& p = channelOutputs[(size_t) ch];
                auto nearSample = p.nearNow[i];
                auto farSample = p.farNow[i];

                if (nearCrossfading)
                    nearSample += (p.nearNext[i] - nearSample) * tn;

                if (farCrossfading)
                    farSample += (p.farNext[i] - farSample) * tf;

                p.output[i] = (1.0f - w) * p.dry[i] + w * (nearSample + (farSample - nearSample) * d);
            }

            if (nearCrossfading)
                ++nearFadeCounter;

            if (farCrossfading)
                ++farFadeCounter;
        }

        finishCrossfadeIfDone (nearCurrent, nearIncoming, nearFadeCounter, nearCrossfading, crossfadeLength);
        finishCrossfadeIfDone (farCurrent, farIncoming, farFadeCounter, farCrossfading, crossfadeLength);
    }
}

void SpeakerImpulseResponseProcessor::playSteadyBlend (juce::AudioBuffer<float>& buffer, int offset, int numChannels, int n) noexcept
{
    // out = (1 - w) dry + w (1 - d) near + w d far, and the two heads' histories are the same
    // input: one head convolves the blend of both responses' first taps and the other only keeps
    // its history. (Each side's incoming head starts from silence, so this waits for the fades.)
    const auto w = wet.getTargetValue();
    const auto d = distance.getTargetValue();
    const auto nearWeight = w * (1.0f - d), farWeight = w * d;
    auto& nearSlot = *slots[(size_t) nearCurrent];
    auto& farSlot = *slots[(size_t) farCurrent];

    if (blend.nearSlot != nearCurrent || blend.farSlot != farCurrent || blend.nearWeight != nearWeight || blend.farWeight != farWeight)
    {
        const auto& nearTaps = nearSlot.nearHead.getReversedTaps();
        const auto& farTaps = farSlot.farHead.getReversedTaps();

        for (size_t ch = 0; ch < blend.taps.size(); ++ch)
            for (size_t k = 0; k < blend.taps[ch].size(); ++k)
                blend.taps[ch][k] = nearWeight * nearTaps[ch][k] + farWeight * farTaps[ch][k];

        blend.nearSlot = nearCurrent;
        blend.farSlot = farCurrent;
        blend.nearWeight = nearWeight;
        blend.farWeight = farWeight;
    }

    const auto* const* input = dryBuffer.getArrayOfReadPointers();
    nearSlot.nearHead.processWith (blend.taps, input, nearIncomingBuffer.getArrayOfWritePointers(), numChannels, n);
    farSlot.farHead.take (input, numChannels, n);

    for (auto* tail : { &nearBuffer, &farBuffer })
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (tail->getWritePointer (ch), n);

    nearSlot.nearConvolution.addTo (input, nearBuffer.getArrayOfWritePointers(), numChannels, n);
    farSlot.farConvolution.addTo (input, farBuffer.getArrayOfWritePointers(), numChannels, n);

    for (int ch = 0; ch < numChannels; ++ch)
        mixBlend (buffer.getWritePointer (ch, offset), dryBuffer.getReadPointer (ch), nearIncomingBuffer.getReadPointer (ch),
                  nearBuffer.getReadPointer (ch), farBuffer.getReadPointer (ch), 1.0f - w, nearWeight, farWeight, n);
}

bool SpeakerImpulseResponseProcessor::restFor (int numSamples) noexcept
{
    return rest.count (numSamples);
}

void SpeakerImpulseResponseProcessor::catchUpRest() noexcept
{
    // One pass over the whole rest lands where the passes block by block would: the ramps take
    // the same steps one by one, a fade's counter reaches its end in the same sample, and engines
    // that hold only zeros start afresh either way. (An engine a fade left behind may keep
    // counting; it starts afresh when a fade brings it back.)
    rest.passOver ([this] (int n) { passRest (n); });
}

void SpeakerImpulseResponseProcessor::passSilence (int numSamples) noexcept
{
    stepRampOver (wet, numSamples);
    stepRampOver (distance, numSamples);

    // The engines in use meet the next sound at the start of their blocks, as freshly reset ones
    // would: where a block's transform cuts the sound decides how its sums round, and that must not
    // depend on how long the silence lasted (a host's export may start after any amount of it).
    // The identity has no blocks.
    const auto startAfresh = [this] (int slot, bool nearSide)
    {
        if (slot != identitySlot)
            (nearSide ? slots[(size_t) slot]->nearConvolution : slots[(size_t) slot]->farConvolution).startAfresh();
    };

    startAfresh (nearCurrent, true);
    startAfresh (farCurrent, false);
    if (nearCrossfading)
        startAfresh (nearIncoming, true);
    if (farCrossfading)
        startAfresh (farIncoming, false);

    if (nearCrossfading)
        nearFadeCounter += numSamples;
    if (farCrossfading)
        farFadeCounter += numSamples;

    finishCrossfadeIfDone (nearCurrent, nearIncoming, nearFadeCounter, nearCrossfading, crossfadeLength);
    finishCrossfadeIfDone (farCurrent, farIncoming, farFadeCounter, farCrossfading, crossfadeLength);
}
} // namespace vdr
