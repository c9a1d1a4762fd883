/*
 * Turns each MIDI event of one block into key display changes on the tracker, stamping each change
 * with its time within the block; the tracker's masks and event queue carry the result to the
 * editor.
 */
#include "core/KeyDisplayFeed.h"

#include "core/KeyStateTracker.h"

namespace vdr
{
namespace
{
// All sound off (120) and controllers 123 to 127, each of which the MIDI standard makes end every
// note on its channel.
bool clearsChannelKeys (int controller) noexcept
{
    return controller == 120 || (controller >= 123 && controller <= 127);
}
} // namespace

void feedKeyDisplay (KeyStateTracker& tracker, const juce::MidiBuffer& midi, double blockStartMs, double sampleRate) noexcept
{
    // A rate that is NaN, zero or negative must not turn the stamps into NaN or infinity.
    const double msPerSample = 1000.0 / (sampleRate > 1.0 ? sampleRate : 1.0);

    for (const auto metadata : midi)
    {
        // A negative sample position counts as the block start, so no stamp falls before
        // blockStartMs.
        const double timeMs = blockStartMs + static_cast<double> (juce::jmax (metadata.samplePosition, 0)) * msPerSample;
        tracker.setLastEventTimeMs (timeMs);

        if (metadata.numBytes < 1)
            continue;

        const auto* bytes = metadata.data;
        const int status = bytes[0];
        const auto kind = status & 0xF0;
        const auto channelBit = KeyStateTracker::midiChannelBit (status & 0x0F);

        if (metadata.numBytes >= 3 && (kind == 0x80 || kind == 0x90))
        {
            if (bytes[1] < 0x80 && bytes[2] < 0x80)
                tracker.setSourceState (bytes[1], channelBit, kind == 0x90 && bytes[2] != 0, timeMs);
        }
        else if (metadata.numBytes >= 3 && kind == 0xB0 && clearsChannelKeys (bytes[1]))
        {
            tracker.clearSourceOnAllNotes (channelBit, timeMs);
        }
        else if (status == 0xFF)
        {
            tracker.releaseAll (timeMs);
        }
    }
}
} // namespace vdr
