/*
 * Decodes the first built-in project image once into one chain per preset and synthesizes a
 * repeatable stereo chord to feed those chains. Each chain pairs a preset's audio settings with a
 * pass-through response at position 0, followed by every impulse response of the project, so a
 * preset's response indices line up with the list.
 */
#include "support/FactoryChain.h"

#include "data/presets/BuiltinProjectResources.h"
#include "data/project/ProjectDecoder.h"

#include <cmath>

namespace vdr::bench
{
const std::vector<FactoryChain>& factoryChains()
{
    // The lambda runs only on the first call. If decoding fails, the cached list stays empty for
    // the rest of the process and is never decoded again.
    static const std::vector<FactoryChain> chains = []
    {
        std::vector<FactoryChain> result;
        DecodedProject project;
        const auto resource = getBuiltinProjectResources().front();
        if (project::decodeProjectNoThrow (resource.data, resource.bytes, project, {}).failed())
            return result;

        for (const auto& preset : project.presets)
        {
            FactoryChain chain { preset.displayName, preset.audio, {} };
            // The stage rebuilds the pass-through at its own rate in prepare().
            chain.responses.push_back (makeIdentityImpulseResponse (48000.0));
            for (const auto& response : project.impulseResponses)
                chain.responses.push_back ({ response.id, response.displayName, response.samples, response.sampleRate });
            result.push_back (std::move (chain));
        }
        return result;
    }();
    return chains;
}

juce::AudioBuffer<float> chordMaterial (double sampleRate, int numSamples)
{
    constexpr double twoPi = 6.283185307179586;
    juce::AudioBuffer<float> material (2, numSamples);
    // A fixed seed makes the noise identical on every call, so runs can be compared.
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = static_cast<double> (i) / sampleRate;
            // Phase offsets of 1 and 2 radians on channel 1 make the channels differ. The
            // partials' amplitudes sum to at most 0.17, plus 0.002 of noise.
            const auto tone = 0.06 * std::sin (twoPi * 261.6 * t + ch) + 0.05 * std::sin (twoPi * 329.6 * t)
                              + 0.04 * std::sin (twoPi * 392.0 * t + 2 * ch) + 0.02 * std::sin (twoPi * 1046.5 * t);
            material.setSample (ch, i, static_cast<float> (tone) + 0.004f * (random.nextFloat() - 0.5f));
        }

    return material;
}
} // namespace vdr::bench
