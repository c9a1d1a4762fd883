#include "panel/ParameterValueText.h"

#include <cmath>

namespace vdr
{
namespace
{
const juce::String& continuousKey()
{
    static const juce::String key { "Continuous" };
    return key;
}

bool isContinuousWord (const juce::String& lowerCaseText)
{
    static const juce::StringArray words { "continuous",
                                           juce::String (juce::CharPointer_UTF8 ("\xe8\xbf\x9e\xe7\xbb\xad")),   // Chinese
                                           juce::String (juce::CharPointer_UTF8 ("\xe9\x80\xa3\xe7\xb6\x9a")) }; // Japanese
    return words.contains (lowerCaseText);
}

juce::String number (double value, int decimals)
{
    return juce::String (value, decimals);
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

double skipQuantisationLevelOne (const juce::String& paramId, double value, bool up) noexcept
{
    if (paramId == "envelopeQuantizationLevels" && value > 0.0 && value < 2.0)
        return up ? 2.0 : 0.0;
    return value;
}

juce::String formatParameterValue (const juce::AudioProcessorParameter& parameter, const juce::String& paramId)
{
    const auto normalised = parameter.getValue();
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);

    if (ranged == nullptr)
        return parameter.getText (normalised, 24);

    const auto& range = ranged->getNormalisableRange();
    const auto v = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    const auto value = static_cast<double> (v);

    if (isQuantisationParameter (paramId) && v == 0.0f)
        return continuousKey();
    if (isPercentParameter (paramId))
        return number (value * 100.0, 1) + "%";
    if (paramId.endsWith ("Ms"))
        return number (value, 1) + " ms";
    if (paramId.endsWith ("Hz"))
        return number (value, paramId == "lfoRateHz" ? 2 : 0) + " Hz";
    if (paramId.endsWith ("Db"))
        return number (value, 1) + " dB";
    if (paramId == "filterVelocityMinimumPercent" || paramId == "reducerPostFilterCutoffPercent")
        return number (value, 0) + "%";
    if (paramId == "filterEnvelopeAmountOctaves")
        return number (value, 2) + " oct";
    if (paramId == "sampleBitDepth" || paramId == "reducerBitDepth")
        return number (value, 0) + " bit";
    if (paramId == "lfoPmdCents" || paramId == "lfoPitchQuantizationCents")
        return number (value, 0) + " cents";

    return number (value, dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr ? 0 : 2);
}

bool startsWithNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}

std::optional<float> parseTypedValue (const juce::RangedAudioParameter& parameter,
                                      const juce::String& paramId,
                                      juce::String text)
{
    text = text.trim().toLowerCase();

    if (isQuantisationParameter (paramId) && isContinuousWord (text))
        return 0.0f;

    if (! startsWithNumber (text))
        return std::nullopt;

    auto x = text.getDoubleValue();

    if (isPercentParameter (paramId))
        x *= 0.01;
    if (paramId.endsWith ("Ms") && text.endsWith ("s") && ! text.endsWith ("ms"))
        x *= 1000.0;
    if (paramId.endsWith ("Hz") && text.containsChar ('k'))
        x *= 1000.0;

    if (! std::isfinite (x))
        return std::nullopt;

    const auto& range = parameter.getNormalisableRange();
    // Limited in double first: a huge typed number must not overflow the float it becomes.
    const auto limited = static_cast<float> (juce::jlimit (static_cast<double> (range.start),
                                                           static_cast<double> (range.end), x));
    return range.convertTo0to1 (range.snapToLegalValue (limited));
}
} // namespace vdr
