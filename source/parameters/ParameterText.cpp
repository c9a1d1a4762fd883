/*
 * Converts between parameter values and the text the panel and hosts show or accept, picking the
 * unit and decimals from the id's suffix or from fixed id lists. formatValueText tests the id in a
 * fixed order where the first matching rule wins, and hostValueText overrides it for the three
 * tuning values. withoutUnitShownByLabel strips a unit the host's label repeats. parseValueText
 * runs the other way: it trims and lower-cases the text, requires a leading number, and scales
 * that number by the unit the id and text imply before limiting it to the range.
 */
#include "parameters/ParameterText.h"

#include <cmath>

namespace vdr
{
namespace
{
bool isContinuousWord (const juce::String& lowerCaseText)
{
    // parseValueText compares these against text it has already trimmed and lower-cased, so each
    // entry must be stored in lower case to match.
    static const juce::StringArray words { "continuous",
                                           juce::String (juce::CharPointer_UTF8 ("\xe8\xbf\x9e\xe7\xbb\xad")),   // Chinese
                                           juce::String (juce::CharPointer_UTF8 ("\xe9\x80\xa3\xe7\xb6\x9a")) }; // Japanese
    return words.contains (lowerCaseText);
}

juce::String number (double value, int decimals)
{
    return juce::String (value, decimals);
}

// The crystal's unit is already kilohertz: a "k" in its text is that unit, not a factor.
bool acceptsKilo (const juce::String& paramId)
{
    // For example, standardPitchA4Hz reads "0.44k" as 440, while standardPitchCrystalKHz reads
    // "32k" as 32.
    return paramId.endsWith ("Hz") && ! paramId.endsWith ("KHz");
}
} // namespace

bool isPercentParameter (const juce::String& paramId)
{
    static const juce::StringArray ids { "sustain", "filterEnvelopeSustain", "envelopeReleaseMinimumLevel",
                                         "reverbDryWet", "reverbRoomSize", "reverbDamping", "reverbWidth",
                                         "irDistanceMix", "irWet", "saturationMix", "lfoAmd" };
    return ids.contains (paramId);
}

bool isQuantisationParameter (const juce::String& paramId)
{
    return paramId == "lfoPitchQuantizationCents" || paramId == "envelopeQuantizationLevels";
}

juce::String formatValueText (const juce::String& paramId, double value, bool wholeNumbers)
{
    // Checked first, so a quantisation value of 0 reads "Continuous" rather than "0 cents" or a
    // bare 0.
    if (isQuantisationParameter (paramId) && value == 0.0)
        return "Continuous";
    if (isPercentParameter (paramId))
        return number (value * 100.0, 1) + "%";
    // The suffix rules run before the per-id rules below. standardPitchCrystalKHz also ends in
    // "Hz" and would show here as whole Hz, which is why hostValueText handles it before calling
    // this.
    if (paramId.endsWith ("Ms"))
        return number (value, 1) + " ms";
    // lfoRateHz shows two decimals (5 gives "5.00 Hz"); every other hertz value is whole.
    if (paramId.endsWith ("Hz"))
        return number (value, paramId == "lfoRateHz" ? 2 : 0) + " Hz";
    if (paramId.endsWith ("Db"))
        return number (value, 1) + " dB";
    // These two already hold 0..100, unlike the 0..1 amounts above, so they are not scaled.
    if (paramId == "filterVelocityMinimumPercent" || paramId == "reducerPostFilterCutoffPercent")
        return number (value, 0) + "%";
    if (paramId == "filterEnvelopeAmountOctaves")
        return number (value, 2) + " oct";
    if (paramId == "sampleBitDepth" || paramId == "reducerBitDepth")
        return number (value, 0) + " bit";
    if (paramId == "lfoPmdCents" || paramId == "lfoPitchQuantizationCents")
        return number (value, 0) + " cents";

    return number (value, wholeNumbers ? 0 : 2);
}

juce::String hostValueText (const juce::String& paramId, double value, bool wholeNumbers)
{
    // std::lround rounds half away from zero, so 12.5 reads "13 cents".
    if (paramId == "standardPitchCents")
        return juce::String (std::lround (value)) + " cents";
    if (paramId == "standardPitchA4Hz")
        return number (value, 2) + " Hz";
    if (paramId == "standardPitchCrystalKHz")
        return number (value, 3) + " kHz";

    return formatValueText (paramId, value, wholeNumbers);
}

juce::String withoutUnitShownByLabel (const juce::String& text, const juce::String& label)
{
    if (label.isEmpty())
        return text;
    // The percent sign follows the number with no space, so it is dropped as a single character:
    // "25.0%" becomes "25.0".
    if (label == "%" && text.endsWithChar ('%'))
        return text.dropLastCharacters (1);

    const auto lastSpace = text.lastIndexOfChar (' ');
    // Text that does not start with a number is kept whole even if it holds a space, so a word
    // value is never cut; lastSpace > 0 also keeps text whose only space is its first character.
    return lastSpace > 0 && startsWithNumber (text) ? text.substring (0, lastSpace) : text;
}

bool startsWithNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();

    // This accepts "-5", "+.5" and ".5"; a lone "-" or "." fails because no digit follows.
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}

std::optional<float> parseValueText (const juce::String& paramId, juce::String text, float minimum, float maximum)
{
    text = text.trim().toLowerCase();

    // The continuous word stands for 0 and is limited like any typed value.
    if (isQuantisationParameter (paramId) && isContinuousWord (text))
        return juce::jlimit (minimum, maximum, 0.0f);

    if (! startsWithNumber (text))
        return std::nullopt;

    // getDoubleValue reads the leading number and ignores what follows, so "250 ms" gives 250.
    auto x = text.getDoubleValue();

    if (isPercentParameter (paramId))
        x *= 0.01;
    // A millisecond parameter typed in seconds: "0.25s" or "0.25 s" gives 250, while "250ms" stays
    // 250 because it ends in "ms".
    if (paramId.endsWith ("Ms") && text.endsWith ("s") && ! text.endsWith ("ms"))
        x *= 1000.0;
    // A 'k' anywhere counts, so "9k", "9 khz" and "9khz" all give 9000.
    if (acceptsKilo (paramId) && text.containsChar ('k'))
        x *= 1000.0;

    // An infinite or NaN result is refused rather than clamped to an end of the range.
    if (! std::isfinite (x))
        return std::nullopt;

    // Limited in double first: a huge typed number must not overflow the float it becomes.
    return static_cast<float> (juce::jlimit (static_cast<double> (minimum), static_cast<double> (maximum), x));
}
} // namespace vdr
