#pragma once

#include <cstdint>

namespace vdr
{
/** Where one envelope of one voice stands, as the live curve view draws it. */
struct EnvelopeTrace
{
    float position = 0.0f;        // 0..1 on the curve view's time line
    float level = 0.0f;           // the envelope's output
    bool releasing = false;       // release or final ramp
    std::uint32_t state = 0;      // VoiceEnvelope::State value
    float segmentProgress = 0.0f; // 0..1 through the current segment
    float segmentLengthMs = 0.0f;
};
} // namespace vdr
