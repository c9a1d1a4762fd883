/*
 * Tests that turn parameter values into panel text and typed or host text back into values. They
 * cover every parameter at both ends of its range and at its default, values in between, which ids
 * count as per cent, and the parsing rules for typed text. They also check that hosts see the
 * panel's text, with any unit the parameter's label already names removed. `PanelParameters` is
 * the shared fixture: `setValueNotifyingHost` and `getValue` work on normalised positions, while
 * `setReal` and `real` work in each parameter's own units.
 */
#include "panel/ParameterValueText.h"

#include "PanelTestSupport.h"

#include <array>
#include <map>
#include <optional>

namespace vdr::test
{
namespace
{
// One row per parameter id: the panel text expected at normalised 0, at the parameter's default
// and at normalised 1.
struct TextAtEnds
{
    const char* id;
    const char* atMinimum;
    const char* atDefault;
    const char* atMaximum;
};

// Every parameter, written out from its range, default and the unit rule of its id.
const TextAtEnds textsAtEnds[] {
    { "masterGainDb", "-36.0 dB", "-6.0 dB", "12.0 dB" },
    { "polyphony", "1", "24", "64" },
    { "standardPitchInputMode", "0.00", "0.00", "2.00" },
    { "standardPitchCents", "-1200.00", "0.00", "1200.00" },
    { "standardPitchA4Hz", "220 Hz", "440 Hz", "880 Hz" },
    { "standardPitchCrystalKHz", "16000 Hz", "32000 Hz", "64000 Hz" },
    { "attackMs", "0.1 ms", "5.0 ms", "5000.0 ms" },
    { "decayMs", "0.0 ms", "120.0 ms", "20000.0 ms" },
    { "sustain", "0.0%", "80.0%", "100.0%" },
    { "releaseMs", "1.0 ms", "250.0 ms", "10000.0 ms" },
    { "envelopeCurve", "0.00", "1.00", "1.00" },
    { "envelopeDecayCurve", "0.00", "1.00", "1.00" },
    { "envelopeReleaseCurve", "0.00", "1.00", "1.00" },
    { "envelopeReleaseMinimumLevel", "0.0%", "0.0%", "100.0%" },
    { "envelopeQuantizationLevels", "Continuous", "Continuous", "256" },
    { "retriggerCutoffEnabled", "0.00", "0.00", "1.00" },
    { "retriggerCutoffMs", "0.0 ms", "0.0 ms", "20000.0 ms" },
    { "triggerDelayMs", "0.0 ms", "0.0 ms", "20000.0 ms" },
    { "lfoEnabled", "0.00", "1.00", "1.00" },
    { "lfoWaveform", "0.00", "0.00", "1.00" },
    { "lfoPitchQuantizationCents", "Continuous", "Continuous", "1200 cents" },
    { "lfoRateHz", "0.01 Hz", "5.00 Hz", "30.00 Hz" },
    { "lfoDelayMs", "0.0 ms", "0.0 ms", "10000.0 ms" },
    { "lfoPmdCents", "0 cents", "0 cents", "2400 cents" },
    { "lfoAmd", "0.0%", "0.0%", "100.0%" },
    { "filterEnabled", "0.00", "1.00", "1.00" },
    { "filterType", "0.00", "1.00", "3.00" },
    { "filterCutoffHz", "40 Hz", "9000 Hz", "20000 Hz" },
    { "filterVelocityMinimumPercent", "0%", "100%", "100%" },
    { "filterVelocityMode", "0.00", "0.00", "1.00" },
    { "filterQ", "0.20", "0.70", "12.00" },
    { "filterEnvelopeAmountOctaves", "-10.00 oct", "0.00 oct", "10.00 oct" },
    { "filterEnvelopeAttackMs", "0.0 ms", "5.0 ms", "20000.0 ms" },
    { "filterEnvelopeDecayMs", "0.0 ms", "120.0 ms", "20000.0 ms" },
    { "filterEnvelopeSustain", "0.0%", "0.0%", "100.0%" },
    { "filterEnvelopeReleaseMs", "0.0 ms", "250.0 ms", "20000.0 ms" },
    { "filterEnvelopeCurve", "0.00", "1.00", "1.00" },
    { "filterEnvelopeDecayCurve", "0.00", "1.00", "1.00" },
    { "filterEnvelopeReleaseCurve", "0.00", "1.00", "1.00" },
    { "velocityCurve", "0.00", "0.00", "3.00" },
    { "velocitySensitivity", "0.00", "0.75", "1.00" },
    { "reverbEnabled", "0.00", "0.00", "1.00" },
    { "reverbDryWet", "0.0%", "25.0%", "100.0%" },
    { "reverbRoomSize", "0.0%", "50.0%", "100.0%" },
    { "reverbDamping", "0.0%", "50.0%", "100.0%" },
    { "reverbWidth", "0.0%", "100.0%", "100.0%" },
    { "reverbFreeze", "0.00", "0.00", "1.00" },
    { "irIndex", "0", "0", "15" },
    { "farIrIndex", "0", "0", "15" },
    { "irDistanceMix", "0.0%", "0.0%", "100.0%" },
    { "irWet", "0.0%", "35.0%", "100.0%" },
    { "irEnabled", "0.00", "1.00", "1.00" },
    { "sampleBitDepth", "4 bit", "16 bit", "16 bit" },
    { "sampleInterpolationMode", "0.00", "1.00", "3.00" },
    { "sampleFirOrder", "0", "0", "32" },
    { "reducerEnabled", "0.00", "1.00", "1.00" },
    { "reducerSampleRateHz", "4000 Hz", "24000 Hz", "192000 Hz" },
    { "reducerBitDepth", "4 bit", "10 bit", "16 bit" },
    { "reducerMode", "0.00", "0.00", "2.00" },
    { "reducerPostFilterEnabled", "0.00", "0.00", "1.00" },
    { "reducerPostFilterCutoffPercent", "100%", "100%", "400%" },
    { "reducerPostFilterSlope", "0.00", "1.00", "3.00" },
    { "saturationEnabled", "0.00", "1.00", "1.00" },
    { "saturationDriveDb", "0.0 dB", "6.0 dB", "30.0 dB" },
    { "saturationMix", "0.0%", "50.0%", "100.0%" },
    { "saturationOutputDb", "-24.0 dB", "-3.0 dB", "6.0 dB" },
};
} // namespace

TEST (ParameterValueText, EveryParameterReadsRightAtItsDefaultAndBothEnds)
{
    PanelParameters parameters;
    // The table must hold exactly one row per parameter, so a parameter added without a row fails
    // here instead of going untested.
    ASSERT_EQ (std::size (textsAtEnds), static_cast<size_t> (parameterCount));

    for (const auto& row : textsAtEnds)
    {
        SCOPED_TRACE (row.id);
        auto& p = parameters.parameter (row.id);

        // setValueNotifyingHost takes a normalised position, so 0 and 1 are the range ends
        // whatever the unit, and getDefaultValue is normalised too.
        p.setValueNotifyingHost (0.0f);
        EXPECT_EQ (formatParameterValue (p, row.id), juce::String (row.atMinimum));
        p.setValueNotifyingHost (p.getDefaultValue());
        EXPECT_EQ (formatParameterValue (p, row.id), juce::String (row.atDefault));
        p.setValueNotifyingHost (1.0f);
        EXPECT_EQ (formatParameterValue (p, row.id), juce::String (row.atMaximum));
    }
}

// setReal writes in the parameter's own units and the stored value is snapped to the range's
// interval before formatting, so sustain 0.372 becomes 0.37 and reads "37.0%".
TEST (ParameterValueText, ValuesBetweenTheEndsUseTheFrameworkNumberForms)
{
    struct Row { const char* id; float value; const char* text; };
    const Row rows[] {
        { "lfoRateHz", 0.5f, "0.50 Hz" },
        { "filterCutoffHz", 1234.567f, "1234.57 Hz" },         // six significant digits at 0 places
        { "filterVelocityMinimumPercent", 50.0f, "50%" },
        { "envelopeQuantizationLevels", 16.0f, "16" },
        { "lfoPitchQuantizationCents", 100.0f, "100 cents" },
        { "sustain", 0.372f, "37.0%" },                 // the snapped value: 0.01 steps
        { "filterEnvelopeAmountOctaves", 0.125f, "0.12 oct" }, // the framework's rounding, not ours
        { "decayMs", 2.25f, "2.2 ms" },
    };

    PanelParameters parameters;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // Each row writes a fresh value into the shared parameters, so rows do not depend on one
        // another's order.
        parameters.setReal (row.id, row.value);
        EXPECT_EQ (formatParameterValue (parameters.parameter (row.id), row.id), juce::String (row.text));
    }
}

TEST (ParameterValueText, PercentParametersAreExactlyTheElevenAmounts)
{
    // Counts over every id, so the total also fails if a new per cent amount is added without
    // updating the expected eleven.
    int percentCount = 0;
    for (const auto* id : parameterIds)
        percentCount += isPercentParameter (id) ? 1 : 0;

    EXPECT_EQ (percentCount, 11);
    // This id shows a % but stores 0 to 100 directly (typed "50" gives 50 below), unlike a per
    // cent parameter whose 0 to 1 value is shown times 100.
    EXPECT_FALSE (isPercentParameter ("filterVelocityMinimumPercent"));
    // The match is case-sensitive: a capitalised id is not recognised.
    EXPECT_FALSE (isPercentParameter ("Sustain"));
}

namespace
{
// A text typed into one parameter and the real value it must yield in that parameter's units.
struct TypedCase
{
    const char* id;
    const char* text;
    std::optional<float> real; // nothing: the text is refused
};

const juce::String chineseContinuous { juce::CharPointer_UTF8 ("\xe8\xbf\x9e\xe7\xbb\xad") };
const juce::String japaneseContinuous { juce::CharPointer_UTF8 ("\xe9\x80\xa3\xe7\xb6\x9a") };
} // namespace

TEST (ParameterValueText, TypedTextsBecomeValuesInTheParametersUnits)
{
    const TypedCase cases[] {
        // per cent, limited to the range
        { "sustain", "50", 0.5f },
        { "sustain", "150%", 1.0f },
        { "sustain", "-20", 0.0f },
        { "filterVelocityMinimumPercent", "50", 50.0f },
        // seconds and milliseconds
        { "attackMs", "2.5s", 2500.0f },
        { "attackMs", "2.5 S", 2500.0f },
        { "attackMs", "2.5 ms", 2.5f },
        { "attackMs", "2.5", 2.5f },
        { "attackMs", "2 sec", 2.0f },
        // kilohertz
        { "filterCutoffHz", "1.2k", 1200.0f },
        { "filterCutoffHz", "1.2 kHz", 1200.0f },
        { "filterCutoffHz", "900 Hz", 900.0f },
        { "reducerSampleRateHz", "44.1k", 44100.0f },
        // signs, points, units and the range's interval
        { "masterGainDb", "-6 dB", -6.0f },
        { "masterGainDb", "+3", 3.0f },
        { "masterGainDb", "1e30", 12.0f },
        { "filterQ", ".5", 0.5f },
        { "filterEnvelopeAmountOctaves", "-.5", -0.5f },
        { "polyphony", "12.6", 13.0f },
        { "envelopeQuantizationLevels", "1", 1.0f }, // typing may reach the level the wheel skips
        // the continuous word in each language, only for the two quantisation parameters
        { "envelopeQuantizationLevels", " Continuous ", 0.0f },
        { "lfoPitchQuantizationCents", "CONTINUOUS", 0.0f },
        { "envelopeQuantizationLevels", "\xe8\xbf\x9e\xe7\xbb\xad", 0.0f },
        { "lfoPitchQuantizationCents", "\xe9\x80\xa3\xe7\xb6\x9a", 0.0f },
        { "filterQ", "continuous", std::nullopt },
        { "filterQ", "\xe9\x80\xa3\xe7\xb6\x9a", std::nullopt },
        // refused: no number at the start, or not finite
        { "sustain", "x5", std::nullopt },
        { "sustain", "=3", std::nullopt },
        { "filterCutoffHz", "khz", std::nullopt },
        { "filterCutoffHz", "k5", std::nullopt },
        { "masterGainDb", "", std::nullopt },
        { "masterGainDb", "   ", std::nullopt },
        { "masterGainDb", ".", std::nullopt },
        { "masterGainDb", "-", std::nullopt },
        { "masterGainDb", "+.dB", std::nullopt },
        { "masterGainDb", "1e999", std::nullopt },
        { "masterGainDb", "inf", std::nullopt },
    };

    PanelParameters parameters;
    for (const auto& c : cases)
    {
        const auto text = juce::String (juce::CharPointer_UTF8 (c.text));
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + text + "\"");
        auto& p = parameters.parameter (c.id);
        // The result is a normalised position, or nothing when the text is refused.
        const auto result = parseTypedValue (p, c.id, text);

        // ASSERT stops the row on a mismatch before the optional could be dereferenced.
        ASSERT_EQ (result.has_value(), c.real.has_value());
        if (result)
        {
            // Accepted texts are already clamped into 0..1: "150%" on sustain gives 1, and "1e30"
            // on masterGainDb gives the 12 dB maximum, while "1e999" overflows a float and is
            // refused like "inf".
            EXPECT_GE (*result, 0.0f);
            EXPECT_LE (*result, 1.0f);
            // Compared in real units with a 1e-5 relative plus 1e-4 absolute tolerance; for 2500
            // ms that allows about 0.0251.
            EXPECT_NEAR (p.convertFrom0to1 (*result), *c.real, std::abs (*c.real) * 1.0e-5f + 1.0e-4f);
        }
    }
}

TEST (ParameterValueText, OnlyTextStartingWithANumberCounts)
{
    const std::pair<const char*, bool> cases[] {
        { "5", true }, { "  5", true }, { "-5", true }, { "+5", true }, { ".5", true }, { "-.5", true },
        { "5k", true }, { "x5", false }, { "=3", false }, { "+-5", false }, { "..5", false },
        { "-", false }, { ".", false }, { "", false }, { "k", false },
    };

    // A number starts after optional leading spaces with at most one sign and at most one point,
    // and needs a digit: "-.5" counts, "+-5", "..5" and "-" do not.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (startsWithNumber (text), expected) << '"' << text << '"';
}
} // namespace vdr::test

namespace vdr::test
{
// Hosts read the same text the panel shows, its unit given by the parameter's label where it has
// one; the three standard pitch values read as their tuning knob shows them, and switches and
// choices keep their names.
TEST (ParameterValueText, HostsSeeThePanelsTextAtTheDefaultAndBothEnds)
{
    // The three tuning parameters are checked against their knob's texts, not the panel table: A4
    // at its default reads "440.00 Hz" here but "440 Hz" in the panel table.
    const std::map<juce::String, std::array<const char*, 3>> tuningTexts {
        { "standardPitchCents", { "-1200 cents", "0 cents", "1200 cents" } },
        { "standardPitchA4Hz", { "220.00 Hz", "440.00 Hz", "880.00 Hz" } },
        { "standardPitchCrystalKHz", { "16000.000 kHz", "32000.000 kHz", "64000.000 kHz" } },
    };

    PanelParameters parameters;
    for (const auto* id : parameterIds)
    {
        SCOPED_TRACE (id);
        auto& p = parameters.parameter (id);
        // Switches and choices are identified by their framework type, and their host text must be
        // one of their own value names.
        const auto named = dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr
                        || dynamic_cast<juce::AudioParameterChoice*> (&p) != nullptr;
        const float positions[] { 0.0f, p.getDefaultValue(), 1.0f };

        for (size_t i = 0; i < 3; ++i)
        {
            p.setValueNotifyingHost (positions[i]);
            // getText is asked for at most 128 characters at the current normalised value.
            const auto hostText = p.getText (p.getValue(), 128);

            // Hosts print the unit label after the text, so a unit the label names is left to it.
            const auto label = p.getLabel();
            // Hosts append the label themselves, so a unit the label names is stripped from the
            // expected text before comparing.
            if (named)
                EXPECT_TRUE (p.getAllValueStrings().contains (hostText)) << hostText;
            else if (const auto tuning = tuningTexts.find (id); tuning != tuningTexts.end())
                EXPECT_EQ (hostText, withoutUnitShownByLabel (tuning->second[i], label));
            else
                EXPECT_EQ (hostText, withoutUnitShownByLabel (formatParameterValue (p, id), label));
        }
    }
}

TEST (ParameterValueText, AUnitTheLabelNamesIsLeftToTheLabel)
{
    struct Row { const char* text; const char* label; const char* expected; };
    // Only a label naming the text's unit strips it: "ms" strips " ms", "cent" strips " cents",
    // and an empty or unrelated label leaves the text whole.
    const Row rows[] {
        { "1.5 ms", "ms", "1.5" }, { "100%", "%", "100" }, { "0 cents", "cent", "0" },
        { "80.0%", "", "80.0%" }, { "50.0%", "depth", "50.0%" }, { "Continuous", "cents", "Continuous" },
        { "0.70", "", "0.70" }, { "9000 Hz", "", "9000 Hz" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (withoutUnitShownByLabel (row.text, row.label), juce::String (row.expected)) << row.text;
}

TEST (ParameterValueText, HostsTypeValuesByThePanelsRulesAndUnreadableTextChangesNothing)
{
    // before is written first so that the rows whose after equals before show that unreadable text
    // returns the current value.
    struct Row { const char* id; const char* text; float before; float after; };
    const Row rows[] {
        { "standardPitchA4Hz", "440 Hz", 442.0f, 440.0f },
        { "standardPitchA4Hz", "0.4415k", 440.0f, 441.5f },
        { "standardPitchCrystalKHz", "32000.5 kHz", 32000.0f, 32000.5f },
        { "standardPitchCents", "-12 cents", 0.0f, -12.0f },
        { "attackMs", "1.5 ms", 5.0f, 1.5f },
        { "attackMs", "2.5s", 5.0f, 2500.0f },
        { "sustain", "85.0%", 0.8f, 0.85f },
        { "reducerSampleRateHz", "44.1 kHz", 24000.0f, 44100.0f },
        { "masterGainDb", "99 dB", -6.0f, 12.0f },
        { "envelopeQuantizationLevels", "Continuous", 16.0f, 0.0f },
        { "masterGainDb", "loud", -7.5f, -7.5f },
        { "polyphony", "", 12.0f, 12.0f },
    };

    PanelParameters parameters;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " <- \"" + row.text + "\"");
        auto& p = parameters.parameter (row.id);
        parameters.setReal (row.id, row.before);
        // getValueForText returns a normalised position: "0.4415k" reads as 441.5 Hz and "99 dB"
        // clamps to the 12 dB maximum.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (row.text)), row.after, std::abs (row.after) * 1.0e-5f + 1.0e-4f);
    }
}
} // namespace vdr::test
