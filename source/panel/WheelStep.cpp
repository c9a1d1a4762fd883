/*
 * Turns mouse-wheel events into whole parameter ticks. Each event's delta is scaled and added to
 * the widget's carried remainder, and the whole part becomes a tick count. That count is
 * multiplied by a per-parameter step and added to the parameter's real value. The result is
 * clamped to the range, passed through skipQuantisationLevelOne, snapped and converted back to a
 * normalised value. applyWheelStep wraps this and writes only a real change.
 */
#include "panel/WheelStep.h"

#include "panel/ParameterGesture.h"
#include "panel/ParameterValueText.h"

#include <cmath>

namespace vdr
{
namespace
{
// Ids not listed here step by one unit of the real value. Every id ending in "Db" steps by 0.1.
double stepForParameter (const juce::String& paramId)
{
    if (paramId == "standardPitchA4Hz")                 return 0.01;
    if (paramId == "standardPitchCrystalKHz")           return 0.001;
    if (paramId == "reducerSampleRateHz")               return 100.0;
    if (paramId == "filterCutoffHz")                    return 10.0;
    if (paramId == "lfoRateHz")                         return 0.1;
    if (paramId.endsWith ("Db"))                        return 0.1;
    if (paramId == "filterEnvelopeAmountOctaves")       return 0.1;
    if (isPercentParameter (paramId))                   return 0.01;
    if (paramId == "filterQ")                           return 0.01;
    if (paramId == "velocitySensitivity")               return 0.01;
    return 1.0;
}
} // namespace

std::optional<float> wheelStep (WheelState& state,
                                juce::RangedAudioParameter& parameter,
                                const juce::String& paramId,
                                const juce::ModifierKeys& modifiers,
                                const juce::MouseWheelDetails& wheel)
{
    if (wheel.isInertial || wheel.deltaY == 0.0f || ! std::isfinite (wheel.deltaY))
        return std::nullopt;

    // Example: a deltaY of 0.05 adds 0.5, so two such events in the same direction make one tick
    // and leave a remainder of 0.
    const auto increment = static_cast<double> (wheel.deltaY) * 10.0;
    if (state * increment < 0.0)
        state = 0.0;
    state += increment;

    // The tiny nudge lets a sum such as 0.9999999, built up from float deltas, still count as one
    // whole tick. A negative sum is nudged downward, so its ticks are negative.
    const auto ticks = std::trunc (state + (state < 0.0 ? -0.00001 : 0.00001));
    if (ticks == 0.0)
        return std::nullopt;
    state -= ticks;

    auto step = stepForParameter (paramId);
    if (modifiers.isShiftDown())
        step *= 0.1;
    else if (modifiers.isCtrlDown())
        step *= 10.0;

    const auto& range = parameter.getNormalisableRange();
    // A step finer than the interval would snap back onto the current value. For example, shift on
    // "polyphony" gives 0.1, which is raised to the int range's interval of 1.
    step = std::max (step, static_cast<double> (range.interval));

    const auto currentNormalised = parameter.getValue();
    // The stored value is clamped to 0..1 before it is converted, so the current real value always
    // lies inside the range.
    const auto currentReal = static_cast<double> (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, currentNormalised)));
    const auto up = ticks > 0.0;

    // The target stays in double: a step finer than the float resolution at this value (a
    // thousandth of a kHz near 32000) must still count as a change below.
    const auto limited = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end),
                                       currentReal + step * ticks);
    const auto target = skipQuantisationLevelOne (paramId, limited, up);

    auto normalised = range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (target)));

    // At a range end the clamped target equals the current real value, so no nudge happens and
    // applyWheelStep then writes nothing.
    if (normalised == currentNormalised && target != currentReal)
        normalised = std::nextafter (normalised, up ? 1.0f : 0.0f);

    return juce::jlimit (0.0f, 1.0f, normalised);
}

bool applyWheelStep (WheelState& state,
                     juce::RangedAudioParameter& parameter,
                     const juce::String& paramId,
                     const juce::ModifierKeys& modifiers,
                     const juce::MouseWheelDetails& wheel)
{
    const auto next = wheelStep (state, parameter, paramId, modifiers, wheel);
    // A missing tick or an unchanged value opens no gesture at all.
    if (! next || *next == parameter.getValue())
        return false;

    writeInGesture (parameter, *next);
    return true;
}
} // namespace vdr
