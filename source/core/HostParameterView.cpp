#include "core/HostParameterView.h"

#include "core/StateTreeFormat.h"

namespace vdr
{
void notifyHostOfReplacedValues (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& replacedTree)
{
    const juce::Identifier idProperty { stateTree::parameterIdProperty };
    const juce::Identifier valueProperty { stateTree::parameterValueProperty };

    for (const auto& child : replacedTree)
    {
        auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());
        const auto* value = child.getPropertyPointer (valueProperty);
        if (parameter == nullptr || value == nullptr)
            continue;

        const auto normalised = parameter->convertTo0to1 (static_cast<float> (static_cast<double> (*value)));
        if (parameter->getValue() == normalised)
            continue;

        parameter->setValueNotifyingHost (normalised);
    }
}
} // namespace vdr
