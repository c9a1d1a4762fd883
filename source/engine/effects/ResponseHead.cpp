#include "engine/effects/ResponseHead.h"

#include "engine/voice/WideClones.h"
#include "engine/voice/WideOctet.h"

#include <algorithm>

namespace vdr
{
void ResponseHead::setResponse (const juce::AudioBuffer<float>& response) noexcept
{
    const auto channels = response.getNumChannels();
    const auto frames = std::min (response.getNumSamples(), length);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& taps = reversedTaps[(size_t) ch];
        taps.fill (0.0f);

        if (channels < 1)
            continue;

        const auto* source = response.getReadPointer (std::min (ch, channels - 1));

        for (int k = 0; k < frames; ++k)
            taps[(size_t) (length - 1 - k)] = source[k];
    }

    reset();
}

void ResponseHead::reset() noexcept
{
    for (auto& channelLine : line)
        channelLine.fill (0.0f);
}

// The helper is always inlined into the clones, so its calling convention never matters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
/** The head's own order of adding its eight partial sums. */
[[gnu::always_inline]] inline float sumOfLanes (wide::Octet s) noexcept
{
    return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

using wide::Octet;
using wide::loadOctet;

/** output[i] = the taps' dot product with history[i ..], each as eight partial sums in a fixed
    order (the same result whatever the piece's length), four outputs at a time so that four
    independent chains of additions keep the processor busy. The wider build fuses the
    multiply-adds. */
VDR_WIDE_CLONES
void convolveHead (const float* taps, const float* history, float* output, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        Octet a {}, b {}, c {}, d {};
        const auto* window = history + i;

        for (int k = 0; k < ResponseHead::length; k += 8)
        {
            const auto t = loadOctet (taps + k);
            a += t * loadOctet (window + k);
            b += t * loadOctet (window + k + 1);
            c += t * loadOctet (window + k + 2);
            d += t * loadOctet (window + k + 3);
        }

        output[i] = sumOfLanes (a);
        output[i + 1] = sumOfLanes (b);
        output[i + 2] = sumOfLanes (c);
        output[i + 3] = sumOfLanes (d);
    }

    for (; i < numSamples; ++i)
    {
        Octet a {};
        const auto* window = history + i;

        for (int k = 0; k < ResponseHead::length; k += 8)
            a += loadOctet (taps + k) * loadOctet (window + k);

        output[i] = sumOfLanes (a);
    }
}
} // namespace
#pragma GCC diagnostic pop

void ResponseHead::process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept
{
    processWith (reversedTaps, input, output, numChannels, numSamples);
}

void ResponseHead::processWith (const Taps& taps, const float* const* input, float* const* output, int numChannels,
                                int numSamples) noexcept
{
    numChannels = std::clamp (numChannels, 0, 2);
    numSamples = std::clamp (numSamples, 0, length);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* history = line[(size_t) ch].data();
        std::copy (input[ch], input[ch] + numSamples, history + length - 1);
        convolveHead (taps[(size_t) ch].data(), history, output[ch], numSamples);

        // Keep the newest length - 1 inputs for the next piece.
        if (numSamples > 0)
            std::copy (history + numSamples, history + numSamples + length - 1, history);
    }
}

void ResponseHead::take (const float* const* input, int numChannels, int numSamples) noexcept
{
    numChannels = std::clamp (numChannels, 0, 2);
    numSamples = std::clamp (numSamples, 0, length);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* history = line[(size_t) ch].data();
        std::copy (input[ch], input[ch] + numSamples, history + length - 1);
        std::copy (history + numSamples, history + numSamples + length - 1, history);
    }
}
} // namespace vdr
