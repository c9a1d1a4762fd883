#include "engine/effects/ResponseHead.h"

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

void ResponseHead::process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept
{
    numChannels = std::clamp (numChannels, 0, 2);
    numSamples = std::clamp (numSamples, 0, length);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* history = line[(size_t) ch].data();
        const auto* taps = reversedTaps[(size_t) ch].data();
        std::copy (input[ch], input[ch] + numSamples, history + length - 1);

        for (int i = 0; i < numSamples; ++i)
        {
            // Eight partial sums in a fixed order: the same result whatever the piece's length,
            // and short dependency chains.
            std::array<float, 8> sums {};
            const auto* window = history + i;

            for (int k = 0; k < length; k += 8)
                for (int lane = 0; lane < 8; ++lane)
                    sums[(size_t) lane] += taps[k + lane] * window[k + lane];

            output[ch][i] = ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
        }

        // Keep the newest length - 1 inputs for the next piece.
        if (numSamples > 0)
            std::copy (history + numSamples, history + numSamples + length - 1, history);
    }
}
} // namespace vdr
