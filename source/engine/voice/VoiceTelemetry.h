#pragma once

#include "engine/voice/EnvelopeTrace.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vdr
{
/** One sounding voice. */
struct VoiceTrace
{
    std::uint64_t startSequence = 0; ///< identifies the note start
    int note = -1;
    EnvelopeTrace ampEnvelope;
    EnvelopeTrace filterEnvelope;
    float lfoPhase = 0.0f;
    float lfoValue = 0.0f;
    bool lfoActive = false;
    bool filterActive = false;
};

/** One published moment: the first `count` traces are valid. Copied whole. */
struct VoiceTraceFrame
{
    static constexpr int maxTraces = 64;

    std::array<VoiceTrace, maxTraces> traces {};
    int count = 0;
    double timeMs = 0.0; ///< high-resolution millisecond clock, as the key events
};

/** Hands voice traces from the audio thread to the control panel's curve view.

    A ring of four preallocated frames (three ready at most) with one producer, the audio callback,
    and one consumer, the panel's timer. The consumer only ever shows the newest frame, so it takes
    everything ready at once; a full ring drops the new frame, which only delays the view by one
    period. The capture flag is written by the consumer and read by the producer without ordering:
    a late change only starts or stops publication one block later.

    Threading: publish runs on the audio thread and never allocates, locks or throws; takeNewest
    and setCaptureEnabled run on the message thread.
*/
class VoiceTelemetry
{
public:
    static constexpr int ringSize = 4;

    VoiceTelemetry();

    void setCaptureEnabled (bool shouldCapture) noexcept { captureEnabled.store (shouldCapture, std::memory_order_relaxed); }
    bool isCaptureEnabled() const noexcept { return captureEnabled.load (std::memory_order_relaxed); }

    /** Producer: when the ring has a free slot, stamps the next frame with timeMs and count 0,
        lets fill(VoiceTraceFrame&) complete it and publishes it. Returns false when the ring was
        full and nothing was written. */
    template <typename FillFrame>
    bool publish (double timeMs, FillFrame&& fill) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);

        if (size1 < 1)
            return false;

        auto& frame = frames[static_cast<size_t> (start1)];
        frame.timeMs = timeMs;
        frame.count = 0;
        fill (frame);
        fifo.finishedWrite (1);
        return true;
    }

    /** Consumer: copies the newest ready frame into destination and releases every ready frame.
        Returns false, leaving destination alone, when nothing was ready. */
    bool takeNewest (VoiceTraceFrame& destination) noexcept;

    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    std::unique_ptr<VoiceTraceFrame[]> frames;
    juce::AbstractFifo fifo { ringSize };
    std::atomic<bool> captureEnabled { false };

    JUCE_DECLARE_NON_COPYABLE (VoiceTelemetry)
};
} // namespace vdr
