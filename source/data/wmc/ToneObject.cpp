/*
 * Converts a ParameterSnapshot to and from an object keyed by parameter ids, in two readers and
 * two writers. wmc::readToneObject works on a copy: it enforces presence, type and range per
 * ToneMemberRule, then normalises and range-checks the whole tone, and it changes target only when
 * every step passes. presets::readAudioObject converts any present member leniently, straight into
 * target. Both readers fill absent decay and release curves from their main curve and apply the
 * same rounding and legacy rewrite. The writers differ only in whether the reducer sample rate is
 * rounded.
 */
#include "data/wmc/ToneObject.h"

#include "data/presets/LenientValues.h"
#include "data/wmc/CatalogProperties.h"
#include "data/wmc/ToneMembers.h"

#include <type_traits>

namespace vdr
{
namespace
{
const juce::Identifier& toneKey (int index)
{
    // Identifiers are pooled strings; building them once keeps the readers from re-hashing ids.
    static const auto keys = []
    {
        std::array<juce::Identifier, parameterCount> k;
        for (std::size_t i = 0; i < k.size(); ++i)
            k[i] = parameterIds[i];
        return k;
    }();

    return keys[(std::size_t) index];
}

/** An absent decay or release curve takes the main curve's value as it stands by then. */
int& followedCurve (ParameterSnapshot& tone, int mainIndex)
{
    // Only 10 and 36 appear as followsMember in the table; any other value would map to
    // filterEnvelopeCurve. Fields are visited in index order and the main curves (10, 36) come
    // before their followers (11, 12, 37, 38), so a follower copies the value just read for its
    // main curve.
    return mainIndex == 10 ? tone.envelopeCurve : tone.filterEnvelopeCurve;
}

enum class RateForm { asStored, wholeNumber };

juce::var writeTone (const ParameterSnapshot& tone, RateForm rateForm)
{
    // The var holds a reference to the object and keeps it alive after this function returns.
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    forEachParameterField (tone, [&] (int index, const auto& field)
    {
        using Field = std::decay_t<decltype (field)>;

        if constexpr (std::is_same_v<Field, float>)
        {
            // For example, a rate of 22050.4 is written as 22050 in the catalog form and as
            // 22050.4 in the stored form.
            const auto value = (index == toneReducerSampleRateIndex && rateForm == RateForm::wholeNumber)
                                   ? roundToneSampleRate (field)
                                   : field;
            // The float is widened exactly, so 0.1f is written as the double nearest that float,
            // not as 0.1.
            object->setProperty (toneKey (index), (double) value);
        }
        else
        {
            object->setProperty (toneKey (index), field);
        }
    });

    return result;
}
} // namespace

juce::Result wmc::readToneObject (const juce::DynamicObject& object, ParameterSnapshot& target)
{
    // A copy, so that a failure at any step leaves target unchanged.
    auto tone = target;
    juce::String error;
    const auto& rules = toneMemberRules();

    forEachParameterField (tone, [&] (int index, auto& field)
    {
        // After the first error the remaining members are skipped, so the message names the first
        // failing member.
        if (error.isNotEmpty())
            return;

        using Field = std::decay_t<decltype (field)>;
        const auto& rule = rules[(std::size_t) index];
        const auto& key = toneKey (index);

        if constexpr (std::is_same_v<Field, bool>)
        {
            // An absent optional switch keeps the value the copy took from target.
            if (rule.requiredInCatalog || object.hasProperty (key))
                getBoolProperty (object, key, field, error);
        }
        else
        {
            const auto absent = object.getProperty (key).isVoid();

            // A follower copies its main curve without a range check here; the final check of the
            // whole tone still covers it.
            if (absent && rule.followsMember >= 0)
            {
                field = followedCurve (tone, rule.followsMember);
                return;
            }

            // An absent optional member keeps the value target already had.
            if (absent && ! rule.requiredInCatalog)
                return;

            if constexpr (std::is_same_v<Field, float>)
                getFloatProperty (object, key, (float) rule.minimum, (float) rule.maximum, field, error);
            else
                getIntegerProperty (object, key, (int) rule.minimum, (int) rule.maximum, field, error);
        }
    });

    if (error.isNotEmpty())
        return juce::Result::fail (error);

    // Rounded before the final range check, so the value checked is the value kept.
    tone.reducerSampleRateHz = roundToneSampleRate (tone.reducerSampleRateHz);
    applyLegacyInterpolation (tone);

    if (auto checked = checkParameterSnapshot (tone); checked.failed())
        return checked;

    target = tone;
    return juce::Result::ok();
}

juce::var wmc::writeToneObject (const ParameterSnapshot& tone)
{
    return writeTone (tone, RateForm::wholeNumber);
}

void presets::readAudioObject (const juce::DynamicObject& object, ParameterSnapshot& target)
{
    forEachParameterField (target, [&] (int index, auto& field)
    {
        using Field = std::decay_t<decltype (field)>;
        const auto& rule = toneMemberRules()[(std::size_t) index];
        const auto& value = object.getProperty (toneKey (index));

        // Absent members keep target's value, except decay and release curves, which follow their
        // main curve as in the catalog reader.
        if (presets::isAbsent (value))
        {
            if (rule.followsMember >= 0)
                field = followedCurve (target, rule.followsMember);
            return;
        }

        // No range check in this path: converted values go straight into target.
        if constexpr (std::is_same_v<Field, bool>)
            field = (bool) value;
        else if constexpr (std::is_same_v<Field, float>)
            field = presets::toLenientFloat (value);
        else
            field = presets::toLenientInt (value);
    });

    // The same normalisations as the catalog reader, applied to target directly.
    target.reducerSampleRateHz = roundToneSampleRate (target.reducerSampleRateHz);
    applyLegacyInterpolation (target);
}

juce::var presets::writeAudioObject (const ParameterSnapshot& tone)
{
    return writeTone (tone, RateForm::asStored);
}
} // namespace vdr
