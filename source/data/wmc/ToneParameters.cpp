/*
 * Turns a tone into normalised parameter values and pushes them into the parameter tree. The tone
 * is copied and adjusted, then flattened into a plain array in parameterIds order. Every parameter
 * is resolved before any is set, so a missing one leaves the tree untouched.
 */
#include "data/wmc/ToneParameters.h"

#include "data/wmc/ToneMembers.h"

#include <array>
#include <type_traits>

namespace vdr
{
juce::Result applyToneToParameters (const ParameterSnapshot& tone, juce::AudioProcessorValueTreeState& parameters,
                                    bool withGestures)
{
    // The adjustments work on a copy, so the caller's tone is left unchanged.
    auto effective = tone;
    applyLegacyInterpolation (effective);
    effective.reducerSampleRateHz = roundToneSampleRate (effective.reducerSampleRateHz);

    // The field index must follow parameterIds order, since targets[i] later goes to the parameter
    // found for parameterIds[i].
    std::array<float, parameterCount> targets {};
    forEachParameterField (effective, [&targets] (int index, const auto& field)
    {
        using Field = std::decay_t<decltype (field)>;
        if constexpr (std::is_same_v<Field, bool>)
            targets[(std::size_t) index] = field ? 1.0f : 0.0f;
        else
            targets[(std::size_t) index] = (float) field;
    });

    std::array<juce::RangedAudioParameter*, parameterCount> found {};
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        found[i] = parameters.getParameter (parameterIds[i]);
        if (found[i] == nullptr)
            return juce::Result::fail (juce::String ("APVTS layout is missing parameter: ") + parameterIds[i]);
    }

    if (withGestures)
        for (auto* p : found)
            p->beginChangeGesture();

    // convertTo0to1 maps the plain value into the parameter's normalised range before it is sent
    // on.
    for (std::size_t i = 0; i < found.size(); ++i)
        found[i]->setValueNotifyingHost (found[i]->convertTo0to1 (targets[i]));

    if (withGestures)
        for (auto* p : found)
            p->endChangeGesture();

    return juce::Result::ok();
}
} // namespace vdr
