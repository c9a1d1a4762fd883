/*
 * Checks how VoiceEngineSettings::fromSnapshot turns a parameter snapshot into engine settings.
 * The standard pitch offset in cents becomes a frequency ratio. The filter envelope takes its
 * times and curves from its own parameters but never the release floor, which stays with the amp
 * envelope. Every other field passes through without clamping, and a default-constructed settings
 * object matches one built from a default snapshot.
 */
#include <gtest/gtest.h>

#include "parameters/ParameterSnapshot.h"
#include "engine/voice/VoiceEngineSettings.h"

#include <cstring>

using vdr::ParameterSnapshot;
using vdr::VoiceEngineSettings;

TEST (VoiceEngineSettings, StandardPitchOffsetBecomesAnExactRatio)
{
    struct Row { float cents; double ratio; };
    // The rows follow a ratio of 2 to the power cents / 1200: 1200 cents doubles, -1200 halves,
    // and 700 gives 2^(7/12), about 1.4983.
    const Row rows[] = { { 0.0f, 1.0 }, { 1200.0f, 2.0 }, { -1200.0f, 0.5 }, { 700.0f, 1.4983070768766815 } };

    for (const auto& row : rows)
    {
        ParameterSnapshot snapshot;
        snapshot.effectiveStandardPitchCents = row.cents;
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which is why the zero case is
        // checked again below with exact equality.
        EXPECT_DOUBLE_EQ (VoiceEngineSettings::fromSnapshot (snapshot).standardPitchRatio, row.ratio) << row.cents;
    }

    ParameterSnapshot zero;
    EXPECT_EQ (VoiceEngineSettings::fromSnapshot (zero).standardPitchRatio, 1.0) << "exactly, not nearly";
}

TEST (VoiceEngineSettings, FilterEnvelopeNeverHasAReleaseFloor)
{
    ParameterSnapshot snapshot;
    // A floor set on the snapshot reaches the amp envelope only; the filter envelope's floor stays
    // 0.
    snapshot.envelopeReleaseMinimumLevel = 0.4f;
    snapshot.filterEnvelopeAttackMs = 33.0f;
    // A release curve of 0 must arrive as 0, unlike the test below, where the unset field reads as
    // 1.
    snapshot.filterEnvelopeReleaseCurve = 0;

    const auto settings = VoiceEngineSettings::fromSnapshot (snapshot);
    EXPECT_EQ (settings.filterEnvelope.releaseMinimumLevel, 0.0f);
    EXPECT_EQ (settings.ampEnvelope.releaseMinimumLevel, 0.4f);
    EXPECT_EQ (settings.filterEnvelope.attackMs, 33.0f);
    EXPECT_EQ (settings.filterEnvelope.releaseCurve, 0u);
}

TEST (VoiceEngineSettings, EveryFieldComesFromItsParameterUnclamped)
{
    ParameterSnapshot s;
    // A sustain above 1, a negative release and unusual mode numbers are chosen so that any
    // clamping or remapping in the conversion would show.
    s.attackMs = 1.5f; s.decayMs = 2.5f; s.sustain = 1.7f; s.releaseMs = -4.0f;
    s.envelopeCurve = 0; s.envelopeDecayCurve = 2; s.envelopeReleaseCurve = 0;
    s.retriggerCutoffEnabled = true; s.retriggerCutoffMs = 12.0f; s.triggerDelayMs = 13.0f;
    s.filterEnabled = false; s.filterType = 3; s.filterCutoffHz = 1234.0f; s.filterVelocityMinimumPercent = 40.0f;
    s.filterVelocityMode = 1; s.filterQ = 3.5f;
    s.filterEnvelopeDecayMs = 77.0f; s.filterEnvelopeSustain = 0.25f; s.filterEnvelopeReleaseMs = 88.0f;
    s.filterEnvelopeCurve = 0; s.filterEnvelopeDecayCurve = 0; s.filterEnvelopeAmountOctaves = -2.5f;
    s.velocityCurve = 2; s.velocitySensitivity = 0.3f; s.sampleBitDepth = 7; s.sampleInterpolationMode = 2;
    s.sampleFirOrder = 16; s.envelopeQuantizationLevels = 9; s.lfoEnabled = false; s.lfoWaveform = 1;
    s.lfoPitchQuantizationCents = 50; s.lfoRateHz = 6.5f; s.lfoDelayMs = 250.0f; s.lfoPmdCents = 30.0f; s.lfoAmd = 0.2f;

    const auto r = VoiceEngineSettings::fromSnapshot (s);
    EXPECT_EQ (r.ampEnvelope.attackMs, 1.5f);
    EXPECT_EQ (r.ampEnvelope.decayMs, 2.5f);
    EXPECT_EQ (r.ampEnvelope.sustain, 1.7f);
    EXPECT_EQ (r.ampEnvelope.releaseMs, -4.0f);
    EXPECT_EQ (r.ampEnvelope.attackCurve, 0u);
    EXPECT_EQ (r.ampEnvelope.decayCurve, 2u);
    EXPECT_EQ (r.ampEnvelope.releaseCurve, 0u);
    EXPECT_TRUE (r.retriggerCutoffEnabled);
    EXPECT_EQ (r.retriggerCutoffMs, 12.0f);
    EXPECT_EQ (r.triggerDelayMs, 13.0f);
    EXPECT_FALSE (r.filterEnabled);
    EXPECT_EQ (r.filterType, 3);
    EXPECT_EQ (r.filterCutoffHz, 1234.0f);
    EXPECT_EQ (r.filterVelocityMinimumPercent, 40.0f);
    EXPECT_EQ (r.filterVelocityMode, 1);
    EXPECT_EQ (r.filterQ, 3.5f);
    // The filter attack is left at the snapshot's own default and compared against it rather than
    // against a literal.
    EXPECT_EQ (r.filterEnvelope.attackMs, s.filterEnvelopeAttackMs);
    EXPECT_EQ (r.filterEnvelope.decayMs, 77.0f);
    EXPECT_EQ (r.filterEnvelope.sustain, 0.25f);
    EXPECT_EQ (r.filterEnvelope.releaseMs, 88.0f);
    EXPECT_EQ (r.filterEnvelope.attackCurve, 0u);
    EXPECT_EQ (r.filterEnvelope.decayCurve, 0u);
    // filterEnvelopeReleaseCurve is never set above, so this is the snapshot's default read
    // through.
    EXPECT_EQ (r.filterEnvelope.releaseCurve, 1u);
    EXPECT_EQ (r.filterEnvelopeAmountOctaves, -2.5f);
    EXPECT_EQ (r.velocityCurve, 2);
    EXPECT_EQ (r.velocitySensitivity, 0.3f);
    EXPECT_EQ (r.sampleBitDepth, 7);
    EXPECT_EQ (r.sampleInterpolationMode, 2);
    EXPECT_EQ (r.sampleFirOrder, 16);
    EXPECT_EQ (r.envelopeQuantizationLevels, 9);
    EXPECT_FALSE (r.lfoEnabled);
    EXPECT_EQ (r.lfoWaveform, 1);
    EXPECT_EQ (r.lfoPitchQuantizationCents, 50);
    EXPECT_EQ (r.lfoRateHz, 6.5f);
    EXPECT_EQ (r.lfoDelayMs, 250.0f);
    EXPECT_EQ (r.lfoPmdCents, 30.0f);
    EXPECT_EQ (r.lfoAmd, 0.2f);
}

TEST (VoiceEngineSettings, DefaultsMatchTheDefaultSnapshot)
{
    const VoiceEngineSettings defaults;
    const auto fromDefaults = VoiceEngineSettings::fromSnapshot (ParameterSnapshot {});
    // memcmp compares the envelope structs byte for byte, so every field and any padding must
    // match exactly, and a float of -0.0 would not equal 0.0.
    EXPECT_EQ (std::memcmp (&defaults.ampEnvelope, &fromDefaults.ampEnvelope, sizeof (defaults.ampEnvelope)), 0);
    EXPECT_EQ (std::memcmp (&defaults.filterEnvelope, &fromDefaults.filterEnvelope, sizeof (defaults.filterEnvelope)), 0);
    EXPECT_EQ (defaults.filterType, fromDefaults.filterType);
    EXPECT_EQ (defaults.filterCutoffHz, fromDefaults.filterCutoffHz);
    EXPECT_EQ (defaults.filterQ, fromDefaults.filterQ);
    EXPECT_EQ (defaults.velocitySensitivity, fromDefaults.velocitySensitivity);
    EXPECT_EQ (defaults.lfoRateHz, fromDefaults.lfoRateHz);
    EXPECT_EQ (defaults.sampleInterpolationMode, fromDefaults.sampleInterpolationMode);
    EXPECT_EQ (defaults.standardPitchRatio, fromDefaults.standardPitchRatio);
}
