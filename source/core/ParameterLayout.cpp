/*
 * Creates the layout object from which the processor's parameter state is built.
 */
#include "core/ParameterLayout.h"

namespace vdr
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    return layout;
}
} // namespace vdr
