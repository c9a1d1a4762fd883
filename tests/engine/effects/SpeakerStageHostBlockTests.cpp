// The speaker stage against the way it used to run: every engine prepared for the host's whole
// announced maximum and the identity sent through its engine like any other response. Feeding the
// engines in bounded pieces and passing the identity around its engine must not change the sound.

#include "engine/effects/EffectTiming.h"
#include "engine/effects/SpeakerImpulseResponseProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace vdr
{
namespace
{
/** A copy of the stage as it ran before: engines and scratch sized by the announced maximum, the
    identity convolved like every other slot. Kept only to compare against. */
class UnboundedReferenceStage
{
public:
    // Builds one slot per response, with an identity response put first, so slot 0 is the identity
    // and slots 1 onward follow the list in order: the same numbering the stage under test
    // receives. Each slot's two engines are loaded with the untrimmed, unnormalised response and
    // prepared for the announced maximum. The scratch buffers get that many samples, and that
    // length becomes the chunk length process() walks the host buffer in.
    UnboundedReferenceStage (const ImpulseResponseList& list, double rate, int maximumBlockSize)
        : messageQueue (std::make_unique<juce::dsp::ConvolutionMessageQueue> (64))
    {
        ImpulseResponseList responses { makeIdentityImpulseResponse (rate) };
        responses.insert (responses.end(), list.begin(), list.end());

        // The spec never announces fewer than one sample per block, while the scratch buffers
        // below keep the raw maximum; a maximum of zero therefore leaves them empty, and process()
        // then returns early.
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) std::max (maximumBlockSize, 1), 2 };

        for (const auto& response : responses)
        {
            auto slot = std::make_unique<Slot> (*messageQueue);

            for (auto* convolution : { &slot->nearConvolution, &slot->farConvolution })
            {
                juce::AudioBuffer<float> copy (response.buffer);
                convolution->loadImpulseResponse (std::move (copy), response.sampleRate, juce::dsp::Convolution::Stereo::yes,
                                                  juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
                convolution->prepare (spec);
            }

            slots.push_back (std::move (slot));
        }

        for (auto* scratch : { &dry, &nearNow, &nearNext, &farNow, &farNext })
            scratch->setSize (2, maximumBlockSize);

        // The fade length and ramp steps come from the same timing helpers the stage includes, so
        // both count the same number of samples for a switch and for a change of wet or distance.
        crossfadeLength = twentyMillisecondCrossfadeSamples (rate);

        for (auto* ramp : { &wet, &distance })
        {
            ramp->reset (twentyMillisecondRampSteps (rate));
            ramp->setCurrentAndTargetValue (0.0f);
        }

        for (auto& slot : slots)
        {
            slot->nearConvolution.reset();
            slot->farConvolution.reset();
        }
    }

    ~UnboundedReferenceStage()
    {
        slots.clear();
        messageQueue.reset();
    }

    // Switches are started at the top of the call, and the buffer is then walked in chunks no
    // longer than the scratch buffers. Each chunk is copied into all five scratch buffers. Each
    // side's current engine, and its incoming engine while that side fades, convolves its copy in
    // place. Each sample then mixes dry against a near-to-far blend of the crossfaded sides, and
    // fades end only between chunks.
    void process (juce::AudioBuffer<float>& buffer, int nearIndex, int farIndex, float distanceAmount, float wetAmount)
    {
        const auto numSamples = buffer.getNumSamples();
        const auto chunkLength = dry.getNumSamples();

        if (numSamples <= 0 || chunkLength < 1)
            return;

        const auto lastSlot = (int) slots.size() - 1;
        // Indices outside the slots are pulled to the nearest end: with three slots, 5 becomes 2
        // and -1 becomes 0.
        nearIndex = std::clamp (nearIndex, 0, lastSlot);
        farIndex = std::clamp (farIndex, 0, lastSlot);
        wet.setTargetValue (std::clamp (wetAmount, 0.0f, 1.0f));
        distance.setTargetValue (std::clamp (distanceAmount, 0.0f, 1.0f));
        // A request made while that side is already fading is dropped for this call; it takes
        // effect on a later call, once the running fade has finished.
        near.start (nearIndex, slots[(size_t) nearIndex]->nearConvolution);
        far.start (farIndex, slots[(size_t) farIndex]->farConvolution);

        for (int offset = 0; offset < numSamples; offset += chunkLength)
        {
            const auto n = std::min (chunkLength, numSamples - offset);

            for (auto* scratch : { &dry, &nearNow, &nearNext, &farNow, &farNext })
                for (int ch = 0; ch < 2; ++ch)
                    scratch->copyFrom (ch, 0, buffer, ch, offset, n);

            // Only the current engine, and during a fade the incoming one, see the signal; other
            // slots sit idle, which is why start() clears the engine it brings in.
            convolve (slots[(size_t) near.current]->nearConvolution, nearNow, n);
            convolve (slots[(size_t) far.current]->farConvolution, farNow, n);
            if (near.fading)
                convolve (slots[(size_t) near.incoming]->nearConvolution, nearNext, n);
            if (far.fading)
                convolve (slots[(size_t) far.incoming]->farConvolution, farNext, n);

            for (int i = 0; i < n; ++i)
            {
                // Fade position is counter over fade length, clamped to 1: with a length of 960, a
                // counter of 480 gives an even blend of outgoing and incoming.
                const auto tn = near.fading ? std::clamp ((float) near.counter / (float) crossfadeLength, 0.0f, 1.0f) : 0.0f;
                const auto tf = far.fading ? std::clamp ((float) far.counter / (float) crossfadeLength, 0.0f, 1.0f) : 0.0f;
                const auto w = wet.getNextValue();
                const auto d = distance.getNextValue();

                for (int ch = 0; ch < 2; ++ch)
                {
                    auto nearSample = nearNow.getSample (ch, i);
                    auto farSample = farNow.getSample (ch, i);
                    if (near.fading)
                        nearSample += (nearNext.getSample (ch, i) - nearSample) * tn;
                    if (far.fading)
                        farSample += (farNext.getSample (ch, i) - farSample) * tf;
                    // Output is dry weighted by 1 - w, plus w times near moved toward far by d.
                    // For example, w 0.6, d 0.4, dry 1, near 0.5 and far 0 give 0.4 + 0.6 x 0.3 =
                    // 0.58.
                    buffer.setSample (ch, offset + i, (1.0f - w) * dry.getSample (ch, i) + w * (nearSample + (farSample - nearSample) * d));
                }

                if (near.fading)
                    ++near.counter;
                if (far.fading)
                    ++far.counter;
            }

            // Checked once per chunk, so a chunk longer than the remaining fade keeps mixing past
            // the fade length, with the incoming engine at full weight, until the swap.
            near.finish (crossfadeLength);
            far.finish (crossfadeLength);
        }
    }

private:
    /** Both engines with no latency, each convolving the whole response. */
    struct Slot
    {
        explicit Slot (juce::dsp::ConvolutionMessageQueue& queue) : nearConvolution (queue), farConvolution (queue) {}

        juce::dsp::Convolution nearConvolution, farConvolution;
    };

    struct Side
    {
        int current = 0, incoming = 0, counter = 0;
        bool fading = false;

        // Ignores the request while a fade runs or when it names the slot already sounding;
        // otherwise it clears the incoming engine's history and starts counting from zero.
        void start (int requested, juce::dsp::Convolution& engine)
        {
            if (fading || requested == current)
                return;
            incoming = requested;
            engine.reset();
            counter = 0;
            fading = true;
        }

        void finish (int length)
        {
            if (fading && counter >= length)
            {
                current = incoming;
                fading = false;
            }
        }
    };

    static void convolve (juce::dsp::Convolution& engine, juce::AudioBuffer<float>& scratch, int n)
    {
        juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), 2, (size_t) n);
        juce::dsp::ProcessContextReplacing<float> context (block);
        engine.process (context);
    }

    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> messageQueue;
    std::vector<std::unique_ptr<Slot>> slots;
    juce::AudioBuffer<float> dry, nearNow, nearNext, farNow, farNext;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wet, distance;
    Side near, far;
    int crossfadeLength = 1;
};

/** Two seconds of a changing test signal: a chord of sines under a little noise. */
juce::AudioBuffer<float> programme (int numSamples, double rate)
{
    // A fixed seed gives the same noise on every call, so the stage and the reference are fed
    // identical samples. The left channel carries 220 Hz and the right 270 Hz, both with 1375 Hz,
    // and peaks stay within ±0.525.
    juce::AudioBuffer<float> signal (2, numSamples);
    juce::Random random (11);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / rate;
            const auto value = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 50.0 * ch) * t)
                               + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t)
                               + 0.05 * (random.nextDouble() - 0.5);
            signal.setSample (ch, i, (float) value);
        }

    return signal;
}

/** Near and far slots over time: steady, both sides fading, identity involved on either end. */
struct Selection
{
    int nearIndex, farIndex;
};

Selection selectionAt (int sample, double rate)
{
    // Each step lasts a tenth of a second of samples, and the six steps repeat. At 48 kHz a step
    // is 4800 samples, so sample 10000 falls in step 2 and selects near 1, far 2.
    static constexpr std::array<Selection, 6> steps { { { 0, 0 }, { 1, 0 }, { 1, 2 }, { 2, 2 }, { 0, 1 }, { 2, 0 } } };
    const auto step = (size_t) (sample / (int) (rate * 0.1)) % steps.size();
    return steps[step];
}

struct HostBlockCase
{
    int announced;
    std::vector<int> hostBlocks; // cycled through; 0 is a call without samples
};

/** Plays `seconds` of the test programme through the stage and through the reference, in the
    case's host blocks, with the slots changing as selectionAt() says. */
void expectSameAsReference (const ImpulseResponseList& responses, double rate, double seconds, const std::vector<HostBlockCase>& cases)
{
    const auto total = (int) (rate * seconds);
    const auto input = programme (total, rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("announced " + juce::String (c.announced));

        SpeakerImpulseResponseProcessor stage;
        ASSERT_TRUE (stage.setImpulseResponses (responses).wasOk());
        stage.prepare (rate, c.announced, 2);
        ASSERT_EQ (stage.getLatencySamples(), 0);
        UnboundedReferenceStage reference (responses, rate, c.announced);

        auto output = input, expected = input;
        size_t blockIndex = 0;

        for (int start = 0; start < total;)
        {
            // Block sizes cycle through the case's list and are cut to what is left, so the final
            // block may be shorter and a 0 entry makes a call with no samples.
            const auto n = std::min (c.hostBlocks[blockIndex++ % c.hostBlocks.size()], total - start);
            const auto selection = selectionAt (start, rate);
            const auto wet = start < total / 2 ? 1.0f : 0.6f;
            juce::AudioBuffer<float> a (output.getArrayOfWritePointers(), 2, start, n);
            juce::AudioBuffer<float> b (expected.getArrayOfWritePointers(), 2, start, n);
            stage.process (a, selection.nearIndex, selection.farIndex, 0.4f, wet);
            reference.process (b, selection.nearIndex, selection.farIndex, 0.4f, wet);
            start += n;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_NEAR (output.getSample (ch, i), expected.getSample (ch, i), 1e-6) << "channel " << ch << ", sample " << i;
    }
}

TEST (SpeakerStageHostBlocks, SoundsAsWhenEveryEngineWasPreparedForTheWholeMaximum)
{
    constexpr double rate = 48000.0;
    // With the identity first, selection index 1 is the 48 kHz response and 2 the 44.1 kHz one,
    // which the engines resample to the 48 kHz processing rate on loading.
    const ImpulseResponseList responses { vdr::test::makeDecayingImpulseResponse ("near", rate, 0.05, 4),
                                          vdr::test::makeDecayingImpulseResponse ("far", 44100.0, 0.08, 5) };

    expectSameAsReference (responses, rate, 0.7,
                           {
                               { 512, { 512 } },              // the prepared maximum
                               { 512, { 1, 0, 7, 511, 64, 65 } },
                               { 4096, { 37, 4096, 1, 333 } },
                               { 8192, { 8192, 3, 0, 129 } },
                               { 33, { 33, 1, 17 } },         // a maximum below the bounded piece
                           });
}

TEST (SpeakerStageHostBlocks, LongRoomResponsesAtHighRatesSoundAsBefore)
{
    // A quarter and half a second at 96 kHz: tens of thousands of taps, well into the longest
    // partitions, one of them resampled on loading.
    constexpr double rate = 96000.0;
    const ImpulseResponseList responses { vdr::test::makeDecayingImpulseResponse ("room", rate, 0.25, 6),
                                          vdr::test::makeDecayingImpulseResponse ("hall", 44100.0, 0.5, 7) };

    expectSameAsReference (responses, rate, 1.3,
                           {
                               { 32, { 32, 1, 7 } },
                               { 8192, { 8192, 3, 4095, 0, 64 } },
                           });
}

TEST (SpeakerStageHostBlocks, TheIdentityPassesTheDrySignalExactly)
{
    constexpr double rate = 44100.0;
    SpeakerImpulseResponseProcessor stage;
    ASSERT_TRUE (stage.setImpulseResponses ({ vdr::test::makeDecayingImpulseResponse ("cab", rate, 0.02, 3) }).wasOk());
    stage.prepare (rate, 1024, 2);

    // The ramps reach full wet while the signal is still silent.
    juce::AudioBuffer<float> silence (2, 2048);
    silence.clear();
    stage.process (silence, 0, 0, 0.5f, 1.0f);

    const auto input = programme (5000, rate);
    auto output = input;

    // Block sizes start at 1 and grow by 13 until they pass 700, then wrap: 1, 14, 27, ... 690,
    // 703, 16, 29 ... Every block therefore stays under the announced 1024.
    for (int start = 0, n = 1; start < output.getNumSamples(); start += n, n = n % 700 + 13)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (n, output.getNumSamples() - start));
        stage.process (block, 0, 0, 0.5f, 1.0f);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (SpeakerStageHostBlocks, AHostBlockFarPastTheMaximumNeitherAllocatesNorLocks)
{
    constexpr double rate = 48000.0;
    SpeakerImpulseResponseProcessor stage;
    ASSERT_TRUE (stage.setImpulseResponses ({ vdr::test::makeDecayingImpulseResponse ("cab", rate, 0.1, 8) }).wasOk());
    stage.prepare (rate, 4096, 2);
    // 8195 samples, more than twice the announced 4096, with a unit impulse at the start of the
    // left channel.
    juce::AudioBuffer<float> block (2, 2 * 4096 + 3);
    block.clear();
    block.setSample (0, 0, 1.0f);

    vdr::test::ScopedAllocationCounter counter;
    stage.process (block, 1, 0, 0.5f, 1.0f);
    stage.process (block, 0, 1, 0.5f, 1.0f);
    EXPECT_EQ (counter.allocations(), 0);
    if (vdr::test::ScopedAllocationCounter::lockingIsObserved())
        EXPECT_EQ (counter.locks(), 0);
}
} // namespace
} // namespace vdr
