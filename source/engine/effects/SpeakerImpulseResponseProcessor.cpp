#include "engine/effects/SpeakerImpulseResponseProcessor.h"

#include "engine/effects/EffectTiming.h"

#include <algorithm>
#include <array>
#include <new>

namespace vdr
{
namespace
{
constexpr int messageQueueEntries = 64;

/** The slot of the built-in identity response, which prepare() always puts first. */
constexpr int identitySlot = 0;

void convolveInPlace (juce::dsp::Convolution& convolution, juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> context (block);
    convolution.process (context);
}

void copyChunk (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numChannels, int offset, int numSamples) noexcept
{
    // copyFrom turns a source marked clear into silence.
    for (int ch = 0; ch < numChannels; ++ch)
        destination.copyFrom (ch, 0, source, ch, offset, numSamples);
}

/** Starts a cross-fade on one side when that side is idle and asked for another slot. A request
    that arrives during a cross-fade waits for it to finish and is taken up by a later block. */
void startCrossfadeIfIdle (int requested, int current, int& incoming, int& counter, bool& crossfading, juce::dsp::Convolution& incomingConvolution) noexcept
{
    if (crossfading || requested == current)
        return;

    incoming = requested;
    incomingConvolution.reset();
    counter = 0;
    crossfading = true;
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

SpeakerImpulseResponseProcessor::SpeakerImpulseResponseProcessor()
    : messageQueue (std::make_unique<juce::dsp::ConvolutionMessageQueue> (messageQueueEntries))
{
}

SpeakerImpulseResponseProcessor::~SpeakerImpulseResponseProcessor()
{
    // The convolutions post their clean-up to the queue, so they go before it; the queue's
    // destructor then waits for its background thread without a time limit.
    dryBuffer.setSize (0, 0);
    nearBuffer.setSize (0, 0);
    nearIncomingBuffer.setSize (0, 0);
    farBuffer.setSize (0, 0);
    farIncomingBuffer.setSize (0, 0);
    slots.clear();
    messageQueue.reset();
}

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
    // The engines' cost per call follows the block they are prepared for, not the samples they get:
    // prepared for a host's large maximum, every small call would pay for the large transforms.
    // Longer host blocks are fed to them in pieces of this bounded length instead.
    const auto blockSize = std::min (std::max (maximumBlockSize, 0), maximumChunkLength);
    slots.clear();

    const juce::dsp::ProcessSpec spec { sampleRate,
                                        (juce::uint32) std::max (blockSize, 1),
                                        (juce::uint32) channels };

    for (const auto& response : impulseResponses)
    {
        auto slot = std::make_unique<IrSlot> (*messageQueue);
        slot->id = response.id;
        slot->displayName = response.displayName;

        for (auto* convolution : { &slot->nearConvolution, &slot->farConvolution })
        {
            // Loaded before it is prepared, the response is live from the first block on.
            juce::AudioBuffer<float> copy (response.buffer);
            convolution->loadImpulseResponse (std::move (copy),
                                              response.sampleRate,
                                              juce::dsp::Convolution::Stereo::yes,
                                              juce::dsp::Convolution::Trim::no,
                                              juce::dsp::Convolution::Normalise::no);
            convolution->prepare (spec);
        }

        slots.push_back (std::move (slot));
    }

    for (auto* scratch : { &dryBuffer, &nearBuffer, &nearIncomingBuffer, &farBuffer, &farIncomingBuffer })
        scratch->setSize (channels, blockSize);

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
    }

    for (auto* scratch : { &dryBuffer, &nearBuffer, &nearIncomingBuffer, &farBuffer, &farIncomingBuffer })
        scratch->clear();

    nearIncoming = nearCurrent;
    farIncoming = farCurrent;
    nearFadeCounter = farFadeCounter = 0;
    nearCrossfading = farCrossfading = false;
}

int SpeakerImpulseResponseProcessor::getLatencySamples() const noexcept
{
    if (slots.empty())
        return 0;

    return std::max (slots[(size_t) nearCurrent]->nearConvolution.getLatency(),
                     slots[(size_t) farCurrent]->farConvolution.getLatency());
}

void SpeakerImpulseResponseProcessor::process (juce::AudioBuffer<float>& buffer, int nearIndex, int farIndex, float distanceAmount, float wetAmount) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (dryBuffer.getNumChannels(), buffer.getNumChannels());
    const auto chunkLength = dryBuffer.getNumSamples();

    if (slots.empty() || numSamples <= 0 || numChannels < 1 || chunkLength < 1)
        return;

    const auto lastSlot = static_cast<int> (slots.size()) - 1;
    nearIndex = std::clamp (nearIndex, 0, lastSlot);
    farIndex = std::clamp (farIndex, 0, lastSlot);
    wet.setTargetValue (std::clamp (wetAmount, 0.0f, 1.0f));
    distance.setTargetValue (std::clamp (distanceAmount, 0.0f, 1.0f));

    startCrossfadeIfIdle (nearIndex, nearCurrent, nearIncoming, nearFadeCounter, nearCrossfading,
                          slots[(size_t) nearIndex]->nearConvolution);
    startCrossfadeIfIdle (farIndex, farCurrent, farIncoming, farFadeCounter, farCrossfading,
                          slots[(size_t) farIndex]->farConvolution);

    const auto fadeLength = static_cast<float> (crossfadeLength);

    struct ChannelPointers
    {
        float* output;
        const float *dry, *nearNow, *nearNext, *farNow, *farNext;
    };

    std::array<ChannelPointers, 2> channelOutputs {};

    for (int offset = 0; offset < numSamples; offset += chunkLength)
    {
        const auto n = std::min (chunkLength, numSamples - offset);

        copyChunk (dryBuffer, buffer, numChannels, offset, n);
        copyChunk (nearBuffer, buffer, numChannels, offset, n);
        copyChunk (farBuffer, buffer, numChannels, offset, n);

        if (nearCrossfading)
            copyChunk (nearIncomingBuffer, buffer, numChannels, offset, n);

        if (farCrossfading)
            copyChunk (farIncomingBuffer, buffer, numChannels, offset, n);

        // The identity's engine would only turn the copy of the dry signal through a transform and
        // back: its copy already is the exact result.
        if (nearCurrent != identitySlot)
            convolveInPlace (slots[(size_t) nearCurrent]->nearConvolution, nearBuffer, numChannels, n);

        if (farCurrent != identitySlot)
            convolveInPlace (slots[(size_t) farCurrent]->farConvolution, farBuffer, numChannels, n);

        if (nearCrossfading && nearIncoming != identitySlot)
            convolveInPlace (slots[(size_t) nearIncoming]->nearConvolution, nearIncomingBuffer, numChannels, n);

        if (farCrossfading && farIncoming != identitySlot)
            convolveInPlace (slots[(size_t) farIncoming]->farConvolution, farIncomingBuffer, numChannels, n);

        for (int ch = 0; ch < numChannels; ++ch)
            channelOutputs[(size_t) ch] = { buffer.getWritePointer (ch, offset),
                                            dryBuffer.getReadPointer (ch),
                                            nearBuffer.getReadPointer (ch),
                                            nearIncomingBuffer.getReadPointer (ch),
                                            farBuffer.getReadPointer (ch),
                                            farIncomingBuffer.getReadPointer (ch) };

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
} // namespace vdr
