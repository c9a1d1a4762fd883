/*
 * Holds one range and presence rule for each tone member, in parameter index order, and uses the
 * table to check a ParameterSnapshot field by field. The bounds are doubles, cast to each field's
 * type when compared. Two normalisations that both tone readers apply live here too: rewriting the
 * legacy interpolation mode and rounding the reducer sample rate. toneMemberRules shares the same
 * table with the readers, so presence, following curves and ranges come from one place.
 */
#include "data/wmc/ToneMembers.h"

#include <cmath>
#include <type_traits>

namespace vdr
{
namespace
{
// Named constants so the third column of the table reads as required or optional.
constexpr bool requiredMember = true;
constexpr bool optionalMember = false;

// Rows must follow the index order of parameterIds and forEachParameterField, because rules[index]
// is looked up by that index; a misplaced row would check a member against another's range. The
// fourth value is followsMember: 10 is envelopeCurve's index and 36 is filterEnvelopeCurve's, and
// each follower row comes after its main curve.
const std::array<ToneMemberRule, parameterCount> rules { {
    { -36, 12, requiredMember },         // masterGainDb
    { 1, 64, requiredMember },           // polyphony
    { 0, 2, optionalMember },            // standardPitchInputMode
    { -1200, 1200, optionalMember },     // standardPitchCents
    { 220, 880, optionalMember },        // standardPitchA4Hz
    { 16000, 64000, optionalMember },    // standardPitchCrystalKHz
    { 0.1, 5000, requiredMember },       // attackMs
    { 0, 20000, requiredMember },        // decayMs
    { 0, 1, requiredMember },            // sustain
    { 1, 10000, requiredMember },        // releaseMs
    { 0, 1, requiredMember },            // envelopeCurve
    { 0, 1, optionalMember, 10 },        // envelopeDecayCurve
    { 0, 1, optionalMember, 10 },        // envelopeReleaseCurve
    { 0, 1, optionalMember },            // envelopeReleaseMinimumLevel
    { 0, 256, requiredMember },          // envelopeQuantizationLevels
    { 0, 1, optionalMember },            // retriggerCutoffEnabled
    { 0, 20000, optionalMember },        // retriggerCutoffMs
    { 0, 20000, optionalMember },        // triggerDelayMs
    { 0, 1, optionalMember },            // lfoEnabled
    { 0, 1, requiredMember },            // lfoWaveform
    { 0, 1200, requiredMember },         // lfoPitchQuantizationCents
    { 0.01, 30, requiredMember },        // lfoRateHz
    { 0, 10000, requiredMember },        // lfoDelayMs
    { 0, 2400, requiredMember },         // lfoPmdCents
    { 0, 1, requiredMember },            // lfoAmd
    { 0, 1, optionalMember },            // filterEnabled
    { 0, 3, requiredMember },            // filterType
    { 40, 20000, requiredMember },       // filterCutoffHz
    { 0, 100, optionalMember },          // filterVelocityMinimumPercent
    { 0, 1, optionalMember },            // filterVelocityMode
    { 0.2, 12, requiredMember },         // filterQ
    { -10, 10, optionalMember },         // filterEnvelopeAmountOctaves
    { 0, 20000, optionalMember },        // filterEnvelopeAttackMs
    { 0, 20000, optionalMember },        // filterEnvelopeDecayMs
    { 0, 1, optionalMember },            // filterEnvelopeSustain
    { 0, 20000, optionalMember },        // filterEnvelopeReleaseMs
    { 0, 1, optionalMember },            // filterEnvelopeCurve
    { 0, 1, optionalMember, 36 },        // filterEnvelopeDecayCurve
    { 0, 1, optionalMember, 36 },        // filterEnvelopeReleaseCurve
    { 0, 3, requiredMember },            // velocityCurve
    { 0, 1, requiredMember },            // velocitySensitivity
    { 0, 1, optionalMember },            // reverbEnabled
    { 0, 1, optionalMember },            // reverbDryWet
    { 0, 1, optionalMember },            // reverbRoomSize
    { 0, 1, optionalMember },            // reverbDamping
    { 0, 1, optionalMember },            // reverbWidth
    { 0, 1, optionalMember },            // reverbFreeze
    { 0, 15, requiredMember },           // irIndex
    { 0, 15, optionalMember },           // farIrIndex
    { 0, 1, optionalMember },            // irDistanceMix
    { 0, 1, requiredMember },            // irWet
    { 0, 1, optionalMember },            // irEnabled
    { 4, 16, optionalMember },           // sampleBitDepth
    { 0, 4, optionalMember },            // sampleInterpolationMode (4: legacy)
    { 0, 32, optionalMember },           // sampleFirOrder
    { 0, 1, requiredMember },            // reducerEnabled
    { 4000, 192000, requiredMember },    // reducerSampleRateHz
    { 4, 16, requiredMember },           // reducerBitDepth
    { 0, 2, requiredMember },            // reducerMode
    { 0, 1, optionalMember },            // reducerPostFilterEnabled
    { 100, 400, optionalMember },        // reducerPostFilterCutoffPercent
    { 0, 3, optionalMember },            // reducerPostFilterSlope
    { 0, 1, optionalMember },            // saturationEnabled
    { 0, 30, requiredMember },           // saturationDriveDb
    { 0, 1, requiredMember },            // saturationMix
    { -24, 6, requiredMember },          // saturationOutputDb
} };
} // namespace

const std::array<ToneMemberRule, parameterCount>& toneMemberRules() noexcept
{
    return rules;
}

bool toneValuesAreInRange (const ParameterSnapshot& tone) noexcept
{
    bool inRange = true;

    // inRange stays false once any field fails, but every field is still visited; bool fields
    // match neither branch and are not examined.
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
    // The table admits 4 for this member, so a tone stored with it passes the range check; here it
    // becomes mode 1.
    if (tone.sampleInterpolationMode == 4)
    {
        tone.sampleInterpolationMode = 1;
        // Mode 4 with order 0 becomes mode 1 with order 3; mode 4 with order 8 becomes mode 1 with
        // order 8.
        if (tone.sampleFirOrder == 0)
            tone.sampleFirOrder = 3;
    }
}

float roundToneSampleRate (float hz) noexcept
{
    // Rounds in double with std::round, so 44100.5 becomes 44101 and -2.5 becomes -3.
    return (float) std::round ((double) hz);
}
} // namespace vdr
