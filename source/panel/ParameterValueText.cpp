/*
 * Converts between a parameter's normalised value and the panel's value text, and skips the
 * quantisation level that has no meaning. Both directions go through the parameter's
 * NormalisableRange and snapToLegalValue, and the unit handling is passed on to formatValueText
 * and parseValueText.
 */
#include "panel/ParameterValueText.h"

namespace vdr
{
double skipQuantisationLevelOne (const juce::String& paramId, double value, bool up) noexcept
{
    // For example, 1.0 moving up gives 2.0 and moving down gives 0.0; exactly 0 or 2 are left
    // alone, since both bounds are exclusive.
    if (paramId == "envelopeQuantizationLevels" && value > 0.0 && value < 2.0)
        return up ? 2.0 : 0.0;
    return value;
}

juce::String formatParameterValue (const juce::AudioProcessorParameter& parameter, const juce::String& paramId)
{
    const auto normalised = parameter.getValue();
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);

    // A parameter without a range falls back to its own text, at most 24 characters long.
    if (ranged == nullptr)
        return parameter.getText (normalised, 24);

    const auto& range = ranged->getNormalisableRange();
    // Clamping to 0..1 first keeps an out-of-range normalised value from mapping outside the range
    // before it is snapped.
    const auto v = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    return formatValueText (paramId, static_cast<double> (v),
                            dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr);
}

std::optional<float> parseTypedValue (const juce::RangedAudioParameter& parameter,
                                      const juce::String& paramId,
                                      juce::String text)
{
    const auto& range = parameter.getNormalisableRange();
    const auto limited = parseValueText (paramId, std::move (text), range.start, range.end);
    if (! limited.has_value())
        return std::nullopt;

    // The limited value is snapped to the range's interval before normalising, so the result is a
    // value the range can hold.
    return range.convertTo0to1 (range.snapToLegalValue (*limited));
}
} // namespace vdr
