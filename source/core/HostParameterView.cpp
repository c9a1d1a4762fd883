#include "core/HostParameterView.h"

#include "core/ParameterTree.h"
#include "engine/FloatBits.h"

#include <cmath>
#include <cstdint>

namespace vdr
{
namespace
{
/** The value a parameter holds in its own range. */
float heldValue (const juce::RangedAudioParameter& parameter) noexcept
{
    if (const auto* continuous = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return continuous->get();

    return parameter.convertFrom0to1 (parameter.getValue());
}

} // namespace

float normalisedValueHolding (const juce::RangedAudioParameter& parameter, float value) noexcept
{
    const auto plain = parameter.convertTo0to1 (value);
    if (parameter.convertFrom0to1 (plain) == value || ! std::isfinite (value))
        return plain;

    const auto holds = [&] (std::uint32_t bits) { return parameter.convertFrom0to1 (floatFromBits (bits)) == value; };

    // The conversions are a few ulps apart at most, but a skewed range's power function is not
    // monotonic at that scale: search the neighbourhood first, both ways. Non-negative floats
    // order like their bit patterns, so 0..1 is walked as whole numbers.
    const auto start = bitsOfFloat (plain), top = bitsOfFloat (1.0f);
    for (std::uint32_t distance = 1; distance <= 4096; ++distance)
    {
        if (start + distance <= top && holds (start + distance))
            return floatFromBits (start + distance);
        if (distance <= start && holds (start - distance))
            return floatFromBits (start - distance);
    }

    // Far off (a range whose conversion loses more): bisect on the rising or falling conversion.
    const bool rising = parameter.convertFrom0to1 (1.0f) >= parameter.convertFrom0to1 (0.0f);
    std::uint32_t low = 0, high = top;
    while (low < high)
    {
        const auto middle = low + (high - low) / 2;
        const auto held = parameter.convertFrom0to1 (floatFromBits (middle));
        if (rising ? held < value : held > value)
            low = middle + 1;
        else
            high = middle;
    }

    return holds (low) ? floatFromBits (low) : plain;
}

void recordHeldValues (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& parameterCopy)
{
    for (auto child : parameterCopy)
        if (const auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (child.getProperty (parameterTree::idProperty).toString())))
            child.setProperty (parameterTree::valueProperty, static_cast<double> (parameter->get()), nullptr);
}

void installSavedValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& replacedTree)
{
    for (const auto& child : replacedTree)
    {
        auto* parameter = parameters.getParameter (child.getProperty (parameterTree::idProperty).toString());
        const auto* value = child.getPropertyPointer (parameterTree::valueProperty);
        if (parameter == nullptr || value == nullptr)
            continue;

        const auto target = static_cast<float> (static_cast<double> (*value));
        if (heldValue (*parameter) == target && parameter->getValue() == parameter->convertTo0to1 (target))
            continue;

        parameter->setValueNotifyingHost (normalisedValueHolding (*parameter, target));
    }
}
} // namespace vdr
