/*
 * Builds the four-frame ring and, on the consumer side, copies out only the newest ready frame
 * while releasing every ready one.
 */
#include "engine/voice/VoiceTelemetry.h"

namespace vdr
{
VoiceTelemetry::VoiceTelemetry()
    : frames (new VoiceTraceFrame[static_cast<size_t> (ringSize)])
{
}

bool VoiceTelemetry::takeNewest (VoiceTraceFrame& destination) noexcept
{
    const auto ready = fifo.getNumReady();

    if (ready < 1)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToRead (ready, start1, size1, start2, size2);
    // Ready frames can wrap past the end: start1 3 with 2 ready gives slot (3 + 2 - 1) % 4 = 0.
    const auto newest = (start1 + ready - 1) % ringSize;
    destination = frames[static_cast<size_t> (newest)];
    fifo.finishedRead (ready);
    return true;
}
} // namespace vdr
