#include "data/wmc/ToneMembers.h"

#include <cmath>
#include <type_traits>

namespace vdr
{
namespace
{
constexpr bool R = true;    // required in a catalog
constexpr bool O = false;   // optional in a catalog

const std::array<ToneMemberRule, parameterCount> rules { {
    { -36, 12, R },         // masterGainDb
    { 1, 64, R },           // polyphony
    { 0, 2, O },            // standardPitchInputMode
    { -1200, 1200, O },     // standardPitchCents
    { 220, 880, O },        // standardPitchA4Hz
    { 16000, 64000, O },    // standardPitchCrystalKHz
    { 0.1, 5000, R },       // attackMs
    { 0, 20000, R },        // decayMs
    { 0, 1, R },            // sustain
    { 1, 10000, R },        // releaseMs
    { 0, 1, R },            // envelopeCurve
    { 0, 1, O, 10 },        // envelopeDecayCurve
    { 0, 1, O, 10 },        // envelopeReleaseCurve
    { 0, 1, O },            // envelopeReleaseMinimumLevel
    { 0, 256, R },          // envelopeQuantizationLevels
    { 0, 1, O },            // retriggerCutoffEnabled
    { 0, 20000, O },        // retriggerCutoffMs
    { 0, 20000, O },        // triggerDelayMs
    { 0, 1, O },            // lfoEnabled
    { 0, 1, R },            // lfoWaveform
    { 0, 1200, R },         // lfoPitchQuantizationCents
    { 0.01, 30, R },        // lfoRateHz
    { 0, 10000, R },        // lfoDelayMs
    { 0, 2400, R },         // lfoPmdCents
    { 0, 1, R },            // lfoAmd
    { 0, 1, O },            // filterEnabled
    { 0, 3, R },            // filterType
    { 40, 20000, R },       // filterCutoffHz
    { 0, 100, O },          // filterVelocityMinimumPercent
    { 0, 1, O },            // filterVelocityMode
    { 0.2, 12, R },         // filterQ
    { -10, 10, O },         // filterEnvelopeAmountOctaves
    { 0, 20000, O },        // filterEnvelopeAttackMs
    { 0, 20000, O },        // filterEnvelopeDecayMs
    { 0, 1, O },            // filterEnvelopeSustain
    { 0, 20000, O },        // filterEnvelopeReleaseMs
    { 0, 1, O },            // filterEnvelopeCurve
    { 0, 1, O, 36 },        // filterEnvelopeDecayCurve
    { 0, 1, O, 36 },        // filterEnvelopeReleaseCurve
    { 0, 3, R },            // velocityCurve
    { 0, 1, R },            // velocitySensitivity
    { 0, 1, O },            // reverbEnabled
    { 0, 1, O },            // reverbDryWet
    { 0, 1, O },            // reverbRoomSize
    { 0, 1, O },            // reverbDamping
    { 0, 1, O },            // reverbWidth
    { 0, 1, O },            // reverbFreeze
    { 0, 15, R },           // irIndex
    { 0, 15, O },           // farIrIndex
    { 0, 1, O },            // irDistanceMix
    { 0, 1, R },            // irWet
    { 0, 1, O },            // irEnabled
    { 4, 16, O },           // sampleBitDepth
    { 0, 4, O },            // sampleInterpolationMode (4: legacy)
    { 0, 32, O },           // sampleFirOrder
    { 0, 1, R },            // reducerEnabled
    { 4000, 192000, R },    // reducerSampleRateHz
    { 4, 16, R },           // reducerBitDepth
    { 0, 2, R },            // reducerMode
    { 0, 1, O },            // reducerPostFilterEnabled
    { 100, 400, O },        // reducerPostFilterCutoffPercent
    { 0, 3, O },            // reducerPostFilterSlope
    { 0, 1, O },            // saturationEnabled
    { 0, 30, R },           // saturationDriveDb
    { 0, 1, R },            // saturationMix
    { -24, 6, R },          // saturationOutputDb
} };
} // namespace

const std::array<ToneMemberRule, parameterCount>& toneMemberRules() noexcept
{
    return rules;
}

bool toneValuesAreInRange (const ParameterSnapshot& tone) noexcept
{
    bool inRange = true;

    forEachParameterField (tone, [&inRange] (int index, const auto& field)
    {
        using Field = std::decay_t<decltype (field)>;
        const auto& rule = rules[(std::size_t) index];

        if constexpr (std::is_same_v<Field, float>)
            inRange = inRange && std::isfinite (field)
                      && field >= (float) rule.minimum && field <= (float) rule.maximum;
        else if constexpr (std::is_same_v<Field, int>)
            inRange = inRange && field >= (int) rule.minimum && field <= (int) rule.maximum;
    });

    return inRange;
}

juce::Result checkParameterSnapshot (const ParameterSnapshot& tone)
{
    return toneValuesAreInRange (tone) ? juce::Result::ok()
                                       : juce::Result::fail ("Tone parameter is non-finite or outside its supported range");
}

void applyLegacyInterpolation (ParameterSnapshot& tone) noexcept
{
    if (tone.sampleInterpolationMode == 4)
    {
        tone.sampleInterpolationMode = 1;
        if (tone.sampleFirOrder == 0)
            tone.sampleFirOrder = 3;
    }
}

float roundToneSampleRate (float hz) noexcept
{
    return (float) std::round ((double) hz);
}
} // namespace vdr
