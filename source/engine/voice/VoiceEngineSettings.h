#pragma once

#include "engine/voice/VoiceEnvelope.h"

#include <cstdint>

namespace vdr
{
struct ParameterSnapshot;

/** The voice parameters of one audio block, derived from that block's parameter snapshot: the
    only way the voice engine learns the sound. Values are copied as the snapshot holds them (no
    clamping: the engine clamps where it uses a value), except the standard-pitch offset, which
    becomes a ratio, and the filter envelope's release floor, which is always 0.

    Plain value built on the audio thread's stack once per block and dropped at its end; building
    it never allocates, locks or throws. Defaults equal the parameter defaults, although the audio
    callback assigns every field in every block.
*/
struct VoiceEngineSettings
{
    VoiceEnvelope::Parameters ampEnvelope { 5.0f, 120.0f, 0.8f, 250.0f, 1, 1, 1, 0.0f };
    bool retriggerCutoffEnabled = false;
    float retriggerCutoffMs = 0.0f;
    float triggerDelayMs = 0.0f;
    bool filterEnabled = true;
    std::int32_t filterType = 1;              // 0 bypass, 1 low-pass, 2 high-pass, 3 band-pass
    float filterCutoffHz = 9000.0f;
    float filterVelocityMinimumPercent = 100.0f;
    std::int32_t filterVelocityMode = 0;      // 0 linear, 1 logarithmic
    float filterQ = 0.7f;
    VoiceEnvelope::Parameters filterEnvelope { 5.0f, 120.0f, 0.0f, 250.0f, 1, 1, 1, 0.0f };
    float filterEnvelopeAmountOctaves = 0.0f;
    double standardPitchRatio = 1.0;
    std::int32_t velocityCurve = 0;           // 0 linear, 1 soft, 2 hard, 3 fixed
    float velocitySensitivity = 0.75f;
    std::int32_t sampleBitDepth = 16;
    std::int32_t sampleInterpolationMode = 1;
    std::int32_t sampleFirOrder = 0;
    std::int32_t envelopeQuantizationLevels = 0;
    bool lfoEnabled = true;
    std::int32_t lfoWaveform = 0;             // 0 sine, 1 triangle
    std::int32_t lfoPitchQuantizationCents = 0;
    float lfoRateHz = 5.0f;
    float lfoDelayMs = 0.0f;
    float lfoPmdCents = 0.0f;
    float lfoAmd = 0.0f;

    /** The record for a block played with the given snapshot. */
    static VoiceEngineSettings fromSnapshot (const ParameterSnapshot& snapshot) noexcept;
};
} // namespace vdr
