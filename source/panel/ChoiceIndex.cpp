/*
 * Converts between a parameter's normalised value and an item index, either spread evenly over
 * count items or taken as the parameter's own whole-numbered real value, writing through
 * writeInGesture.
 */
#include "panel/ChoiceIndex.h"

#include "panel/ParameterGesture.h"

#include <cmath>

namespace vdr
{
float choiceIndexOf (const juce::AudioProcessorParameter& parameter, int count)
{
    if (count < 2)
        return 0.0f;
    // Example: count 4 and value 0.6 give 0.6*3 = 1.8, rounded to 2.
    return std::round (parameter.getValue() * static_cast<float> (count - 1));
}

void setChoiceIndex (juce::AudioProcessorParameter& parameter, int index, int count)
{
    if (count <= 0)
        return;

    const auto value = count == 1 ? 0.0f
                                  : juce::jlimit (0.0f, 1.0f, static_cast<float> (index) / static_cast<float> (count - 1));
    writeInGesture (parameter, value);
}

int readIndexParameter (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // Clamps to 0..1, converts to the real range, snaps to a legal value, then rounds to the
    // nearest int.
    const auto real = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
    return static_cast<int> (std::lround (real));
}

void setIndexParameter (juce::RangedAudioParameter& parameter, int value)
{
    const auto& range = parameter.getNormalisableRange();
    writeInGesture (parameter, range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (value))));
}
} // namespace vdr
