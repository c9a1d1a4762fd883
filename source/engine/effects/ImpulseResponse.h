#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <vector>

namespace vdr
{
/** One loudspeaker impulse response of a project, or the built-in "identity". */
struct ImpulseResponse
{
    juce::String id;          ///< stable id; "identity" is reserved for the built-in response
    juce::String displayName;
    juce::AudioBuffer<float> buffer; ///< 1 or 2 channels
    double sampleRate = 0.0;
};

using ImpulseResponseList = std::vector<ImpulseResponse>;

/** Id of the built-in response that leaves the sound uncoloured. */
inline const char* const identityImpulseResponseId = "identity";

/** Largest number of entries of a list whose first entry is the identity response. */
inline constexpr std::size_t maxImpulseResponsesWithIdentity = 16;

/** True when the response breaks a rule that any single response must keep: a non-empty id, a
    finite rate of 1000..768000 Hz, 1 or 2 channels, 1..1048576 frames and every sample finite
    with a magnitude of at most 16. */
bool isInvalidImpulseResponse (const ImpulseResponse& response) noexcept;

/** Checks a whole list: its length, ids, names, formats, the 64 MiB sample budget and the
    samples. The first failure found is reported. Never throws. */
juce::Result validateImpulseResponses (const ImpulseResponseList& responses);

/** Erases every response that breaks a single-response rule, keeping the order of the rest.
    Returns the number erased. */
std::size_t removeInvalidImpulseResponses (ImpulseResponseList& responses);

/** The longest response in seconds, ignoring the identity and responses without a usable rate;
    0 when there is none. It feeds the plug-in's tail length. */
double longestImpulseResponseSeconds (const ImpulseResponseList& responses) noexcept;

/** The built-in response: one unit sample on two channels at the given rate. */
ImpulseResponse makeIdentityImpulseResponse (double sampleRate);
} // namespace vdr
