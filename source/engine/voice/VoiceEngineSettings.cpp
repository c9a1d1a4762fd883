/*
 * Copies a block's parameter snapshot into the voice settings record, one field at a time, with no
 * clamping or validation. The two envelope parameter sets are filled from separately named
 * snapshot fields, and their curve selectors are cast to unsigned. The only computed value is the
 * tuning ratio 2^(cents / 1200): for example, +1200 cents gives 2.0 and -100 cents gives about
 * 0.9439.
 */
#include "engine/voice/VoiceEngineSettings.h"

#include "parameters/ParameterSnapshot.h"

#include <cmath>

namespace vdr
{
VoiceEngineSettings VoiceEngineSettings::fromSnapshot (const ParameterSnapshot& s) noexcept
{
    VoiceEngineSettings r;

    // The amp envelope takes all eight envelope parameters, including its release floor. The
    // filter envelope below takes seven and gets its floor at the end.
    r.ampEnvelope.attackMs = s.attackMs;
    r.ampEnvelope.decayMs = s.decayMs;
    r.ampEnvelope.sustain = s.sustain;
    r.ampEnvelope.releaseMs = s.releaseMs;
    // VoiceEnvelope treats 0 as linear and any other value as exponential, so any selector that is
    // nonzero after this cast picks the exponential shape.
    r.ampEnvelope.attackCurve = (std::uint32_t) s.envelopeCurve;
    r.ampEnvelope.decayCurve = (std::uint32_t) s.envelopeDecayCurve;
    r.ampEnvelope.releaseCurve = (std::uint32_t) s.envelopeReleaseCurve;
    r.ampEnvelope.releaseMinimumLevel = s.envelopeReleaseMinimumLevel;

    r.retriggerCutoffEnabled = s.retriggerCutoffEnabled;
    r.retriggerCutoffMs = s.retriggerCutoffMs;
    r.triggerDelayMs = s.triggerDelayMs;
    r.filterEnabled = s.filterEnabled;
    r.filterType = s.filterType;
    r.filterCutoffHz = s.filterCutoffHz;
    r.filterVelocityMinimumPercent = s.filterVelocityMinimumPercent;
    r.filterVelocityMode = s.filterVelocityMode;
    r.filterQ = s.filterQ;

    r.filterEnvelope.attackMs = s.filterEnvelopeAttackMs;
    r.filterEnvelope.decayMs = s.filterEnvelopeDecayMs;
    r.filterEnvelope.sustain = s.filterEnvelopeSustain;
    r.filterEnvelope.releaseMs = s.filterEnvelopeReleaseMs;
    r.filterEnvelope.attackCurve = (std::uint32_t) s.filterEnvelopeCurve;
    r.filterEnvelope.decayCurve = (std::uint32_t) s.filterEnvelopeDecayCurve;
    r.filterEnvelope.releaseCurve = (std::uint32_t) s.filterEnvelopeReleaseCurve;

    // The amount is copied in octaves as it stands; the engine decides how it scales the cutoff.
    r.filterEnvelopeAmountOctaves = s.filterEnvelopeAmountOctaves;

    // The offset already reflects the active standard-pitch input mode, so one ratio serves all.
    r.standardPitchRatio = std::exp2 ((double) s.effectiveStandardPitchCents / 1200.0);

    r.velocityCurve = s.velocityCurve;
    r.velocitySensitivity = s.velocitySensitivity;
    // The sample playback options (bit depth, interpolation mode and FIR order) are passed through
    // unchecked.
    r.sampleBitDepth = s.sampleBitDepth;
    r.sampleInterpolationMode = s.sampleInterpolationMode;
    r.sampleFirOrder = s.sampleFirOrder;
    r.envelopeQuantizationLevels = s.envelopeQuantizationLevels;
    r.lfoEnabled = s.lfoEnabled;
    r.lfoWaveform = s.lfoWaveform;
    r.lfoPitchQuantizationCents = s.lfoPitchQuantizationCents;
    r.lfoRateHz = s.lfoRateHz;
    r.lfoDelayMs = s.lfoDelayMs;
    r.lfoPmdCents = s.lfoPmdCents;
    r.lfoAmd = s.lfoAmd;

    // The filter envelope has no release-floor parameter.
    r.filterEnvelope.releaseMinimumLevel = 0.0f;
    // A small plain record, returned by value for the per-block copy.
    return r;
}
} // namespace vdr
