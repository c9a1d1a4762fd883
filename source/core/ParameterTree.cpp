/*
 * Looks up, adds and reads parameter children of a saved parameter tree by their id, and checks
 * that a whole saved tree matches the parameter state before it replaces it. Validation walks each
 * child once, keeping the ids already seen so duplicates are rejected, and tests each value's
 * type, finiteness, range and step in that order.
 */
#include "core/ParameterTree.h"

#include "core/StateTreeFormat.h"

#include <cmath>
#include <limits>

namespace vdr
{
namespace
{
bool isNumber (const juce::var& value) noexcept
{
    // Booleans count as numbers and convert to 0 or 1.
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}

/** Whether a value lies on (or within rounding of) a legal step of the range. The range snaps in
    single precision, as the parameter itself does when it takes the value. */
bool liesOnStep (const juce::NormalisableRange<float>& range, double value)
{
    // A zero, negative or NaN interval means a continuous range, on which every value counts as
    // lying on a step.
    if (! (range.interval > 0.0f))
        return true;

    const auto snapped = (double) range.snapToLegalValue ((float) value);
    // Four single-precision ulps relative to the value, never fewer than those of 1: for 1000 the
    // tolerance is 4 x 2^-23 x 1000, about 0.00048.
    const auto tolerance = 4.0 * std::ldexp (1.0, -23) * juce::jmax (std::abs (value), 1.0);
    return std::abs (value - snapped) <= tolerance;
}

bool isValidParameterValue (const juce::var& value, const juce::NormalisableRange<float>& range)
{
    if (! isNumber (value))
        return false;

    const auto number = static_cast<double> (value);

    // Rejects values too large for the float conversion that snapping and the parameter itself
    // use.
    if (! std::isfinite (number) || std::abs (number) > (double) std::numeric_limits<float>::max())
        return false;

    if (number < (double) range.start || number > (double) range.end)
        return false;

    return liesOnStep (range, number);
}
} // namespace

juce::ValueTree findParameterChild (const juce::ValueTree& tree, const juce::Identifier& parameterId)
{
    return tree.getChildWithProperty (parameterTree::idProperty, parameterId.toString());
}

bool setParameterValueInTree (juce::ValueTree& savedTree, const juce::ValueTree& currentTree,
                              const juce::Identifier& parameterId, double value)
{
    if (findParameterChild (savedTree, parameterId).isValid())
        return true;

    const auto current = findParameterChild (currentTree, parameterId);
    if (! current.isValid())
        return false;

    // The copy keeps the current child's type and its other properties, so the appended child has
    // the same shape as the state's own children.
    auto added = current.createCopy();
    added.setProperty (parameterTree::valueProperty, value, nullptr);
    savedTree.appendChild (added, nullptr);
    return true;
}

double getParameterValueFromTree (const juce::ValueTree& savedTree, const juce::Identifier& parameterId,
                                  double defaultValue)
{
    const auto child = findParameterChild (savedTree, parameterId);
    if (! child.isValid() || ! child.hasProperty (parameterTree::valueProperty))
        return defaultValue;

    return static_cast<double> (child.getProperty (parameterTree::valueProperty));
}

bool isValidParameterTree (const juce::ValueTree& savedTree, juce::AudioProcessorValueTreeState& parameters)
{
    if (! savedTree.hasType (parameters.state.getType()))
        return false;

    // Equal counts, together with the unique-id check below, stop a saved tree from repeating one
    // parameter in place of another.
    if (savedTree.getNumChildren() != parameters.state.getNumChildren())
        return false;

    const juce::Identifier parameterType { stateTree::parameterType };
    juce::StringArray seen;

    for (const auto& child : savedTree)
    {
        if (! child.hasType (parameterType))
            return false;

        const auto& idValue = child.getProperty (parameterTree::idProperty);
        if (! idValue.isString())
            return false;

        const auto id = idValue.toString();
        if (id.isEmpty() || seen.contains (id) || parameters.getParameter (id) == nullptr)
            return false;

        seen.add (id);

        if (! isValidParameterValue (child.getProperty (parameterTree::valueProperty), parameters.getParameterRange (id)))
            return false;
    }

    return true;
}
} // namespace vdr
