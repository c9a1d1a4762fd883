/*
 * Checks loudspeaker impulse responses one by one and as a list, trims invalid entries from a
 * list, measures the longest response and builds the built-in identity response. The
 * single-response rules (rate, channels, length, sample values) live in two helpers that both the
 * one-response test and the list validation call. validateImpulseResponses adds the list rules
 * (count, names, unique ids, where the identity may stand, a shared byte budget) and stops at the
 * first failure. removeInvalidImpulseResponses applies only the single-response rules.
 */
#include "engine/effects/ImpulseResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vdr
{
namespace
{
// Both rate bounds are inclusive: 1000 Hz and 768000 Hz pass.
constexpr double lowestRate = 1000.0;
constexpr double highestRate = 768000.0;
constexpr int longestResponseFrames = 1048576;
constexpr float largestSampleMagnitude = 16.0f;
// 64 MiB counted as frames × channels × 4 bytes over the whole list: a stereo response of 1048576
// frames takes 8 MiB, so eight of them fill it exactly.
constexpr std::uint64_t sampleBudgetBytes = 67108864;

bool hasSupportedFormat (const ImpulseResponse& response) noexcept
{
    const auto channels = response.buffer.getNumChannels();
    const auto frames = response.buffer.getNumSamples();

    return std::isfinite (response.sampleRate)
        && response.sampleRate >= lowestRate && response.sampleRate <= highestRate
        && channels >= 1 && channels <= 2
        && frames >= 1 && frames <= longestResponseFrames;
}

bool hasSafeSamples (const ImpulseResponse& response) noexcept
{
    const auto frames = response.buffer.getNumSamples();

    for (int ch = 0; ch < response.buffer.getNumChannels(); ++ch)
    {
        const auto* samples = response.buffer.getReadPointer (ch);

        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (samples[i]) || std::abs (samples[i]) > largestSampleMagnitude)
                return false;
    }

    return true;
}

bool isIdentity (const ImpulseResponse& response) noexcept
{
    return response.id == identityImpulseResponseId;
}
} // namespace

bool isInvalidImpulseResponse (const ImpulseResponse& response) noexcept
{
    // An empty id short-circuits, so its samples are never scanned.
    return response.id.isEmpty() || ! hasSupportedFormat (response) || ! hasSafeSamples (response);
}

juce::Result validateImpulseResponses (const ImpulseResponseList& responses)
{
    const auto count = responses.size();

    // Sixteen entries pass only with the identity first; seventeen or more always fail, and so do
    // sixteen external responses.
    if (count > maxImpulseResponsesWithIdentity
        || (count == maxImpulseResponsesWithIdentity && ! isIdentity (responses.front())))
        return juce::Result::fail ("At most 15 external impulse responses are supported");

    std::uint64_t totalBytes = 0;

    for (std::size_t index = 0; index < count; ++index)
    {
        const auto& response = responses[index];

        if (response.id.isEmpty() || response.displayName.trim().isEmpty())
            return juce::Result::fail ("Every impulse response needs a non-empty id and name");

        // Together with the check above, the identity may stand only at index 0.
        if (index != 0 && isIdentity (response))
            return juce::Result::fail ("The reserved identity response may only appear first");

        // Ids are compared exactly: ids that differ only in case are different ids.
        for (std::size_t earlier = 0; earlier < index; ++earlier)
            if (responses[earlier].id == response.id)
                return juce::Result::fail ("Impulse-response ids must be unique: " + response.id);

        if (! hasSupportedFormat (response))
            return juce::Result::fail ("Impulse response has unsupported rate, channels, or length: " + response.displayName);

        // Computed after the format check, so frames and channels are already within their limits.
        const auto bytes = static_cast<std::uint64_t> (response.buffer.getNumSamples())
                         * static_cast<std::uint64_t> (response.buffer.getNumChannels()) * sizeof (float);

        // Checked before the samples, so a list that is both over budget and holds a bad sample is
        // reported as over budget.
        if (totalBytes + bytes > sampleBudgetBytes)
            return juce::Result::fail ("All impulse responses together exceed the 64 MiB sample budget");

        if (! hasSafeSamples (response))
            return juce::Result::fail ("Impulse response contains a non-finite or unsafe sample: " + response.displayName);

        // Only responses that passed every check add to the total.
        totalBytes += bytes;
    }

    return juce::Result::ok();
}

std::size_t removeInvalidImpulseResponses (ImpulseResponseList& responses)
{
    const auto before = responses.size();
    // Erase-remove keeps the surviving entries in their original order.
    responses.erase (std::remove_if (responses.begin(), responses.end(),
                                     [] (const ImpulseResponse& r) { return isInvalidImpulseResponse (r); }),
                     responses.end());
    return before - responses.size();
}

double longestImpulseResponseSeconds (const ImpulseResponseList& responses) noexcept
{
    double longest = 0.0;

    for (const auto& response : responses)
        if (! isIdentity (response) && std::isfinite (response.sampleRate) && response.sampleRate > 0.0)
            longest = std::max (longest, response.buffer.getNumSamples() / response.sampleRate);

    return longest;
}

ImpulseResponse makeIdentityImpulseResponse (double sampleRate)
{
    ImpulseResponse identity;
    identity.id = identityImpulseResponseId;
    identity.displayName = "Identity (no speaker colour)";
    // Two channels of one frame each, so the identity counts 8 bytes toward the budget.
    identity.buffer.setSize (2, 1);
    identity.buffer.setSample (0, 0, 1.0f);
    identity.buffer.setSample (1, 0, 1.0f);
    identity.sampleRate = sampleRate;
    return identity;
}
} // namespace vdr
