#pragma once

#include "core/StateTreeFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** The "id" and "value" of a parameter child as identifiers, made once. */
namespace parameterTree
{
inline const juce::Identifier idProperty { stateTree::parameterIdProperty };
inline const juce::Identifier valueProperty { stateTree::parameterValueProperty };
} // namespace parameterTree

/** Helpers on a saved parameter tree: the "PARAMETERS" copy of the parameter state, one "PARAM"
    child per parameter carrying "id" and "value" (the value in the parameter's own range).
    Message thread; they touch only the trees they are given (and read the parameter state's
    layout, which never changes). */

/** The child of a parameter tree whose "id" is this parameter id, or an invalid tree. */
juce::ValueTree findParameterChild (const juce::ValueTree& tree, const juce::Identifier& parameterId);

/** Adds a parameter that the saved tree lacks: when the saved tree already has a child with that
    "id", nothing changes; otherwise a copy of the current tree's child with that id, its "value"
    set to the given value, is appended to the saved tree. Returns false only when neither tree has
    the id. A value already saved is never overwritten. */
bool setParameterValueInTree (juce::ValueTree& savedTree, const juce::ValueTree& currentTree,
                              const juce::Identifier& parameterId, double value);

/** The "value" of the saved child with that id as a double, or the default when there is no such
    child or it has no value. */
double getParameterValueFromTree (const juce::ValueTree& savedTree, const juce::Identifier& parameterId,
                                  double defaultValue);

/** Whether the saved tree can replace the parameter state: it has the state's type and as many
    children as the state's own tree; every child is a "PARAM" with a non-empty "id" that no earlier
    child had and that names a parameter of the state; and every "value" is a number (whole, 64-bit
    whole, floating or boolean), finite as a double and as a float, within the parameter's range and,
    for a stepped range, within 4 x 2^-23 x max(|v|, 1) of the value the range snaps it to. */
bool isValidParameterTree (const juce::ValueTree& savedTree, juce::AudioProcessorValueTreeState& parameters);
} // namespace vdr
