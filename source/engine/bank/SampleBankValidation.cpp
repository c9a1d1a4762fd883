/*
 * Checks every rule a sample bank must meet before it can be prepared and shared: size limits on
 * ids and collections, then each sample's format, PCM range, channel storage, sustain loop and
 * rate segments, then every region's ranges and sample indices. validate runs the checks in a
 * fixed order and stops at the first failure, whose message may carry the failing sample index.
 * The cancel callback is polled before each sample and every 4096 PCM values of each channel. A
 * bank with the placeholder id and neither samples nor regions skips all content checks.
 */
#include "engine/bank/SampleBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vdr
{
namespace
{
constexpr int maxIdBytes = 256;
constexpr int maxDisplayNameBytes = 1024;
constexpr size_t maxSamples = 131072;
constexpr size_t maxRegions = 4096;
constexpr size_t maxRateSegments = 4096;
// The largest signed 32-bit value, so every frame index fits the 32-bit loop fields.
constexpr size_t maxChannelFloats = 2147483647;
// Also the chunk length of checkPcm's inner loop.
constexpr size_t cancelCheckInterval = 4096;
constexpr float maxPcmMagnitude = 16.0f;
constexpr double minSourceRate = 1000.0;
constexpr double maxSourceRate = 768000.0;
// A segment may start up to this many frames before the previous one ends.
constexpr double segmentOverlapTolerance = 0.000001;

bool isValidId (const juce::String& id)
{
    const auto bytes = id.getNumBytesAsUTF8();
    // An empty id fails, as does one longer than 256 UTF-8 bytes; the limit counts bytes, so a
    // multibyte id reaches it with fewer characters.
    return bytes > 0 && bytes <= maxIdBytes;
}

bool isWithin (double value, double low, double high) noexcept
{
    // NaN and infinities fail before the range test.
    return std::isfinite (value) && value >= low && value <= high;
}

bool isWithin (float value, float low, float high) noexcept
{
    return std::isfinite (value) && value >= low && value <= high;
}

bool hasValidFormat (const DecodedSample& sample)
{
    const auto depth = sample.storageBitDepth;
    // At least two frames are required, and the sample's own rate must lie in 1000..768000 Hz.
    return isValidId (sample.id)
        && sample.getNumFrames() >= 2
        && isWithin (sample.sourceSampleRate, minSourceRate, maxSourceRate)
        && sample.rootMidiNote >= 0 && sample.rootMidiNote <= 127
        && (depth == 8 || depth == 16 || depth == 24 || depth == 32)
        && (sample.numChannels == 1 || sample.numChannels == 2);
}

bool hasMatchingChannelStorage (const DecodedSample& sample) noexcept
{
    // A mono sample must keep channel 1 empty; a stereo one needs channels of equal length.
    if (sample.numChannels == 1)
        return sample.channels[1].empty();
    return sample.channels[1].size() == sample.channels[0].size();
}

bool hasValidLoop (const DecodedSample& sample) noexcept
{
    const auto& loop = sample.loop;
    if (! loop.enabled)
        return true;

    // 64-bit so that no combination of stored values can overflow.
    const auto start = static_cast<std::int64_t> (loop.startFrame);
    const auto end = static_cast<std::int64_t> (loop.endFrame);
    const auto crossfade = static_cast<std::int64_t> (loop.crossfadeFrames);

    // Example: start 10 and end 20 allow crossfades up to 4, since 2 x 5 = 10 is not below the
    // loop length of 10. An end equal to the frame count is allowed.
    return start >= 0 && end <= sample.getNumFrames() && end - start >= 2
        && crossfade >= 0 && 2 * crossfade < end - start;
}

bool hasValidRateSegments (const DecodedSample& sample) noexcept
{
    // The end may lie up to one frame past the last stored frame, since storedEndFrame is
    // exclusive and may be fractional.
    const auto frameLimit = static_cast<double> (sample.getNumFrames()) + 1.0;
    auto previousEnd = 0.0;

    for (const auto& segment : sample.rateSegments)
    {
        const auto allFinite = std::isfinite (segment.storedStartFrame) && std::isfinite (segment.storedEndFrame)
                            && std::isfinite (segment.rateStartHz) && std::isfinite (segment.rateEndHz)
                            && std::isfinite (segment.originalStartFrame) && std::isfinite (segment.originalFrameCount);

        // Each start must lie at or after the previous end, which keeps starts ascending, as the
        // binary search in DecodedSample::sourceRateAt requires. Segment rates may go down to 1
        // Hz, below the 1000 Hz floor for a sample's own rate.
        const auto valid = allFinite
                        && segment.storedStartFrame >= 0.0
                        && segment.storedStartFrame < segment.storedEndFrame
                        && segment.storedEndFrame <= frameLimit
                        && isWithin (segment.rateStartHz, 1.0, maxSourceRate)
                        && isWithin (segment.rateEndHz, 1.0, maxSourceRate)
                        && segment.originalStartFrame >= 0.0
                        && segment.originalFrameCount > 0.0
                        && previousEnd <= segment.storedStartFrame + segmentOverlapTolerance;
        if (! valid)
            return false;

        previousEnd = segment.storedEndFrame;
    }

    return true;
}

bool hasValidRegion (const SampleRegion& region, size_t numSamples) noexcept
{
    const auto sampleCount = static_cast<std::int64_t> (numSamples);

    // Velocities start at 1, so velocity 0 never finds a region; releaseSampleIndex may be -1 but
    // no lower, while sampleIndex must name an existing sample.
    return 0 <= region.keyLow && region.keyLow <= region.keyHigh && region.keyHigh <= 127
        && 1 <= region.velocityLow && region.velocityLow <= region.velocityHigh && region.velocityHigh <= 127
        && region.sampleIndex >= 0 && region.sampleIndex < sampleCount
        && region.releaseSampleIndex >= -1 && region.releaseSampleIndex < sampleCount
        && region.coarseTuneSemitones >= -48 && region.coarseTuneSemitones <= 48
        && isWithin (region.tuneCents, -1200.0f, 1200.0f)
        && isWithin (region.gainDb, -120.0f, 24.0f)
        && isWithin (region.volumeEnvelopeAttackMultiplier, 0.0f, 10.0f)
        && isWithin (region.volumeEnvelopeDecayMultiplier, 0.0f, 10.0f)
        && isWithin (region.volumeEnvelopeSustainMultiplier, 0.0f, 10.0f)
        && isWithin (region.volumeEnvelopeReleaseMultiplier, 0.0f, 10.0f)
        && isWithin (region.filterEnvelopeAttackMultiplier, 0.0f, 10.0f)
        && isWithin (region.filterEnvelopeDecayMultiplier, 0.0f, 10.0f)
        && isWithin (region.filterEnvelopeSustainMultiplier, 0.0f, 10.0f)
        && isWithin (region.filterEnvelopeReleaseMultiplier, 0.0f, 10.0f);
}

enum class PcmCheck { ok, unbounded, cancelled };

PcmCheck checkPcm (const DecodedSample& sample, SampleBank::CancelFunction cancel, void* context)
{
    // Only numChannels channels are scanned, so a mono sample's channel 1 is not read here;
    // whether it is empty is checked separately.
    for (int channel = 0; channel < sample.numChannels; ++channel)
    {
        const auto& data = sample.channels[static_cast<size_t> (channel)];

        for (size_t start = 0; start < data.size(); start += cancelCheckInterval)
        {
            if (cancel != nullptr && cancel (context))
                return PcmCheck::cancelled;

            // A NaN fails the comparison as an infinity does, so one comparison per value tells
            // all three apart from a bounded value, and the loop has no exit to vectorise around.
            const auto end = std::min (data.size(), start + cancelCheckInterval);
            unsigned int outside = 0;
            for (size_t i = start; i < end; ++i)
                outside |= std::abs (data[i]) <= maxPcmMagnitude ? 0u : 1u;

            if (outside != 0)
                return PcmCheck::unbounded;
        }
    }

    return PcmCheck::ok;
}

bool fail (juce::String& error, const char* message)
{
    error = message;
    return false;
}

bool fail (juce::String& error, const char* message, size_t position)
{
    // Example: "invalid sample at index " with position 3 gives "invalid sample at index 3".
    error = juce::String (message) + juce::String (static_cast<juce::uint64> (position));
    return false;
}
} // namespace

bool SampleBank::validate (const SampleBank& bank, juce::String& error, CancelFunction cancel, void* context)
{
    const auto cancelled = [&] { return cancel != nullptr && cancel (context); };

    if (cancelled())
        return fail (error, "Cancelled while validating sample bank");

    if (! isValidId (bank.bankId) || bank.displayName.getNumBytesAsUTF8() > maxDisplayNameBytes)
        return fail (error, "bankId/displayName is empty or exceeds its UTF-8 size limit");

    // Only the exact id with no samples and no regions counts; a bank with that id and any content
    // goes through every check.
    const auto isPlaceholder = bank.bankId == "unassigned.silent" && bank.samples.empty() && bank.regions.empty();

    if (! isPlaceholder)
    {
        // A non-placeholder bank may have no regions, in which case no key finds one.
        if (bank.samples.empty() || bank.samples.size() > maxSamples || bank.regions.size() > maxRegions)
            return fail (error, "a non-placeholder bank must contain at least one sample and stay within the sample/region limits");

        for (size_t index = 0; index < bank.samples.size(); ++index)
        {
            const auto& sample = bank.samples[index];

            if (cancelled())
                return fail (error, "Cancelled while validating sample bank");

            // Checked first, so a channel beyond the limit is reported as too long rather than as
            // some other failure.
            if (sample.channels[0].size() > maxChannelFloats || sample.channels[1].size() > maxChannelFloats)
                return fail (error, "sample is too long at index ", index);

            if (! hasValidFormat (sample))
                return fail (error, "invalid sample at index ", index);

            // PCM is scanned before the channel storage check, which is harmless: checkPcm reads
            // each channel by its own length, so a mismatch cannot take it out of bounds.
            const auto pcm = checkPcm (sample, cancel, context);
            if (pcm == PcmCheck::cancelled)
                return fail (error, "Cancelled while validating sample bank PCM");
            if (pcm == PcmCheck::unbounded)
                return fail (error, "sample contains non-finite or unbounded PCM at index ", index);

            if (! hasMatchingChannelStorage (sample))
                return fail (error, "sample channel storage does not match numChannels at index ", index);

            if (! hasValidLoop (sample))
                return fail (error, "invalid sustain loop at sample index ", index);

            if (sample.rateSegments.size() > maxRateSegments)
                return fail (error, "too many dynamic sample-rate segments at sample index ", index);

            if (! hasValidRateSegments (sample))
                return fail (error, "invalid dynamic sample-rate segment at sample index ", index);
        }

        // Regions are checked only after every sample has passed, and their failure message
        // carries no index.
        for (const auto& region : bank.regions)
            if (! hasValidRegion (region, bank.samples.size()))
                return fail (error, "invalid sample region");
    }

    // Cleared on success so that no message from an earlier call remains.
    error.clear();
    return true;
}
} // namespace vdr
