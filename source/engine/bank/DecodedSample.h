#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vdr
{
/** A stretch of stored frames whose source rate moves linearly from rateStartHz to rateEndHz.

    storedEndFrame is exclusive and may be fractional. The original-recording fields are carried
    and checked, not used for playback.
*/
struct RateSegment
{
    double storedStartFrame = 0.0;
    double storedEndFrame = 0.0;
    double rateStartHz = 0.0;
    double rateEndHz = 0.0;
    double originalStartFrame = 0.0;
    double originalFrameCount = 0.0;
};

/** Sustain loop: on reaching endFrame playback continues at startFrame + crossfadeFrames, and the
    last crossfadeFrames before endFrame blend into the frames after startFrame.
*/
struct SampleLoop
{
    bool enabled = false;
    std::int32_t startFrame = 0;
    std::int32_t endFrame = 0;
    std::int32_t crossfadeFrames = 0;
};

/** One decoded sample of a bank: float PCM per channel plus how to play it.

    A mono sample keeps channel 1 empty. The frame count is the length of channel 0.
    Immutable once its bank has been handed to the registry.
*/
struct DecodedSample
{
    juce::String id;
    double sourceSampleRate = 44100.0;
    std::int32_t rootMidiNote = 60;
    std::int32_t storageBitDepth = 16;
    std::array<std::vector<float>, 2> channels;
    std::int32_t numChannels = 1;
    SampleLoop loop;
    std::vector<RateSegment> rateSegments;

    std::int64_t getNumFrames() const noexcept { return static_cast<std::int64_t> (channels[0].size()); }

    /** The source rate at a playback position: the sample's own rate, or inside a rate segment the
        rate interpolated along it. cursor remembers the segment last used, so that a position
        moving forward inside one segment costs one comparison. Audio-thread safe. */
    static double sourceRateAt (const DecodedSample& sample, double position, std::uint64_t& cursor) noexcept;
};
} // namespace vdr
