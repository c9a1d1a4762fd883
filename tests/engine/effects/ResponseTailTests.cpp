// The transform convolution of a response's tail against a direct convolution in double
// precision, and the real-signal transform it is built on against the textbook sums.

#include "engine/effects/RealSpectrumTransform.h"
#include "engine/effects/ResponseTail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vdr
{
namespace
{
std::vector<float> noise (int length, int seed)
{
    juce::Random random (seed);
    std::vector<float> values ((size_t) length);

    for (auto& v : values)
        v = random.nextFloat() - 0.5f;

    return values;
}

TEST (RealSpectrumTransform, MatchesTheDefiningSumsAndInvertsExactly)
{
    for (const auto order : { 2, 3, 6, 9 })
    {
        SCOPED_TRACE ("order " + juce::String (order));
        RealSpectrumTransform transform (order);
        const auto size = transform.getSize();
        ASSERT_EQ (size, 1 << order);
        ASSERT_EQ (transform.getNumBins(), size / 2 + 1);

        const auto input = noise (size, order);
        std::vector<float> real ((size_t) transform.getNumBins()), imaginary (real.size()), back ((size_t) size);
        transform.forward (input.data(), real.data(), imaginary.data());

        for (int k = 0; k < transform.getNumBins(); ++k)
        {
            double re = 0.0, im = 0.0;

            for (int n = 0; n < size; ++n)
            {
                const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) k * n / size;
                re += input[(size_t) n] * std::cos (angle);
                im += input[(size_t) n] * std::sin (angle);
            }

            ASSERT_NEAR (real[(size_t) k], re, 1e-4) << "bin " << k;
            ASSERT_NEAR (imaginary[(size_t) k], im, 1e-4) << "bin " << k;
        }

        transform.inverse (real.data(), imaginary.data(), back.data());

        for (int n = 0; n < size; ++n)
            ASSERT_NEAR (back[(size_t) n], input[(size_t) n], 1e-6) << "sample " << n;
    }
}

/** A response of `length` frames whose taps fall away like a room's, different on each channel. */
juce::AudioBuffer<float> decayingResponse (int channels, int length, int seed)
{
    juce::AudioBuffer<float> response (channels, length);
    juce::Random random (seed);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            response.setSample (ch, i, (random.nextFloat() - 0.5f) * (float) std::exp (-3.0 * i / length) * 0.1f);

    return response;
}

TEST (ResponseTail, AddsTheTapsAfterTheHeadWithNoLatencyForAnyCallLengths)
{
    struct Case
    {
        int responseChannels, stageChannels, length;
        std::vector<int> calls; // cycled through; 0 is a call without samples
    };

    // Lengths end inside and just past each section; the calls cross the sections' blocks in
    // every phase, from single samples to calls far longer than the largest block.
    const Case cases[] = {
        { 2, 2, 1, { 64 } },
        { 2, 2, 256, { 64 } },
        { 2, 2, 257, { 1, 0, 7 } },
        { 1, 2, 2048, { 33, 256 } },
        { 2, 2, 2049, { 511, 1, 5000 } },
        { 2, 2, 4352, { 64, 3 } },
        { 2, 2, 4353, { 64, 3 } },
        { 2, 1, 8193, { 32 } },
        { 2, 2, 20000, { 1, 37, 4096, 0, 333, 9000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + juce::String (c.length) + ", channels " + juce::String (c.responseChannels) + " -> "
                      + juce::String (c.stageChannels));

        const auto response = decayingResponse (c.responseChannels, c.length, c.length);
        ResponseTail tail;
        tail.setResponse (response, c.stageChannels);
        EXPECT_EQ (tail.getCurrentIRSize(), c.length);
        EXPECT_EQ (tail.hasTaps(), c.length > ResponseHead::length);

        const auto total = c.length + 3 * 8192 + 100;
        std::vector<std::vector<float>> input, output;

        for (int ch = 0; ch < c.stageChannels; ++ch)
        {
            input.push_back (noise (total, 100 + ch));
            output.emplace_back ((size_t) total, 0.25f); // the tail adds to what is there
        }

        size_t callIndex = 0;

        for (int start = 0; start < total;)
        {
            const auto n = std::min (c.calls[callIndex++ % c.calls.size()], total - start);
            const float* in[2] {};
            float* out[2] {};

            for (int ch = 0; ch < c.stageChannels; ++ch)
            {
                in[ch] = input[(size_t) ch].data() + start;
                out[ch] = output[(size_t) ch].data() + start;
            }

            tail.addTo (in, out, c.stageChannels, n);
            start += n;
        }

        for (int ch = 0; ch < c.stageChannels; ++ch)
        {
            const auto* taps = response.getReadPointer (std::min (ch, c.responseChannels - 1));
            const auto& x = input[(size_t) ch];

            for (int t = 0; t < total; t += 7)
            {
                double expected = 0.25;

                for (int m = ResponseHead::length; m < c.length && m <= t; ++m)
                    expected += (double) taps[m] * x[(size_t) (t - m)];

                ASSERT_NEAR (output[(size_t) ch][(size_t) t], expected, 2e-6) << "channel " << ch << ", sample " << t;
            }
        }
    }
}

TEST (ResponseTail, ResetForgetsEverythingStillDueAndSharingKeepsHistoriesApart)
{
    const auto response = decayingResponse (2, 12000, 5);
    ResponseTail first, second;
    first.setResponse (response, 2);
    second.shareResponseOf (first);
    EXPECT_EQ (second.getCurrentIRSize(), 12000);

    // The first engine hears a burst and is reset part-way through a block; the second hears
    // nothing. Both must then give exactly the same answer to the same signal.
    const auto burst = noise (3000, 1);
    std::vector<float> scratch (burst.size(), 0.0f);
    const float* in[] { burst.data(), burst.data() };
    float* out[] { scratch.data(), scratch.data() };
    first.addTo (in, out, 2, (int) burst.size());
    first.reset();

    const auto signal = noise (20000, 2);
    std::vector<float> a (signal.size(), 0.0f), b (signal.size(), 0.0f);

    for (int start = 0; start < (int) signal.size(); start += 100)
    {
        const float* s[] { signal.data() + start, signal.data() + start };
        float* outA[] { a.data() + start, a.data() + start };
        float* outB[] { b.data() + start, b.data() + start };
        first.addTo (s, outA, 1, 100);
        second.addTo (s, outB, 1, 100);
    }

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-7) << "sample " << i;
}
} // namespace
} // namespace vdr
