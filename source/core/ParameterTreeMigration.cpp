/*
 * Brings a parameter tree saved by an older state version up to the current parameter set by
 * adding each missing parameter with a fixed value, copying the child itself from the current
 * tree. Steps run newest first, each only for versions below its threshold, so a very old tree
 * passes through every step. The version 13 mode split runs before the version 10 step. Any step
 * that finds an id in neither tree ends the migration with false.
 */
#include "core/ParameterTreeMigration.h"

#include "core/ParameterTree.h"
#include "core/StateTreeFormat.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace vdr
{
namespace
{
using Defaults = std::initializer_list<std::pair<const char*, double>>;

bool addMissing (juce::ValueTree& savedTree, const juce::ValueTree& currentTree, Defaults defaults)
{
    // Stops at the first id missing from both trees; parameters appended before it remain in the
    // saved tree.
    for (const auto& [id, value] : defaults)
        if (! setParameterValueInTree (savedTree, currentTree, id, value))
            return false;

    return true;
}

/** Version 12 and older had a fourth interpolation mode for FIR interpolation of order 3; the
    mode is now linear interpolation with a separate FIR order. */
bool splitFirInterpolationMode (juce::ValueTree& savedTree, const juce::ValueTree& currentTree)
{
    // Rounding accepts a stored mode such as 3.9999; a tree without the mode reads as 1 and gets
    // FIR order 0.
    const auto mode = std::round (getParameterValueFromTree (savedTree, "sampleInterpolationMode", 1.0));

    if (mode != 4.0)
        return addMissing (savedTree, currentTree, { { "sampleFirOrder", 0.0 } });

    auto modeChild = findParameterChild (savedTree, "sampleInterpolationMode");
    // The child exists here, because a read of 4 cannot come from the default; the old mode 4
    // becomes 1, and its order of 3 moves into the separate FIR order parameter.
    modeChild.setProperty (stateTree::parameterValueProperty, 1.0, nullptr);
    return addMissing (savedTree, currentTree, { { "sampleFirOrder", 3.0 } });
}

/** Before version 10 the engine had no switches for its stages, no standard-pitch, retrigger or
    trigger-delay controls and one curve per envelope; the split curves take the old single one. */
bool addVersion10Parameters (juce::ValueTree& savedTree, const juce::ValueTree& currentTree, int version)
{
    // Steps are cumulative: a version 5 tree gets the bit depth, the version 6 group and the
    // common group, while a version 9 tree gets only the common group and the split curves.
    if (version <= 5 && ! addMissing (savedTree, currentTree, { { "sampleBitDepth", 16.0 } }))
        return false;

    if (version <= 6
        && ! addMissing (savedTree, currentTree, { { "sampleInterpolationMode", 1.0 },
                                                   { "farIrIndex", 0.0 },
                                                   { "irDistanceMix", 0.0 } }))
        return false;

    // This group applies to every version below 10; addMissing keeps any of these ids the tree
    // already has.
    if (! addMissing (savedTree, currentTree, { { "lfoEnabled", 1.0 },
                                                { "standardPitchInputMode", 0.0 },
                                                { "standardPitchCents", 0.0 },
                                                { "standardPitchA4Hz", 440.0 },
                                                { "standardPitchCrystalKHz", 32000.0 },
                                                { "filterEnabled", 1.0 },
                                                { "filterEnvelopeAmountOctaves", 0.0 },
                                                { "filterEnvelopeAttackMs", 5.0 },
                                                { "filterEnvelopeDecayMs", 120.0 },
                                                { "filterEnvelopeSustain", 0.0 },
                                                { "filterEnvelopeReleaseMs", 250.0 },
                                                { "filterEnvelopeCurve", 1.0 },
                                                { "irEnabled", 1.0 },
                                                { "saturationEnabled", 1.0 },
                                                { "retriggerCutoffEnabled", 0.0 },
                                                { "retriggerCutoffMs", 0.0 },
                                                { "triggerDelayMs", 0.0 } }))
        return false;

    // Read after the group above, so a missing filterEnvelopeCurve has just been added as 1.0; the
    // single curve is copied into both split curves, so envelopeCurve 2 gives decay and release
    // curves of 2.
    const auto amplitudeCurve = getParameterValueFromTree (savedTree, "envelopeCurve", 1.0);
    const auto filterCurve = getParameterValueFromTree (savedTree, "filterEnvelopeCurve", 1.0);

    return addMissing (savedTree, currentTree, { { "envelopeDecayCurve", amplitudeCurve },
                                                 { "envelopeReleaseCurve", amplitudeCurve },
                                                 { "envelopeReleaseMinimumLevel", 0.0 },
                                                 { "filterEnvelopeDecayCurve", filterCurve },
                                                 { "filterEnvelopeReleaseCurve", filterCurve } });
}
} // namespace

bool migrateParameterTree (juce::ValueTree& savedTree, const juce::ValueTree& currentTree, int version)
{
    // Each step runs for every older version: a version 12 tree gets the reverb group,
    // filterVelocityMode and the FIR split, but none of the steps below.
    if (version < 15
        && ! addMissing (savedTree, currentTree, { { "reverbEnabled", 0.0 },
                                                   { "reverbDryWet", 0.25 },
                                                   { "reverbRoomSize", 0.5 },
                                                   { "reverbDamping", 0.5 },
                                                   { "reverbWidth", 1.0 },
                                                   { "reverbFreeze", 0.0 } }))
        return false;

    if (version < 14 && ! addMissing (savedTree, currentTree, { { "filterVelocityMode", 0.0 } }))
        return false;

    if (version < 13 && ! splitFirInterpolationMode (savedTree, currentTree))
        return false;

    if (version < 12
        && ! addMissing (savedTree, currentTree, { { "reducerPostFilterEnabled", 0.0 },
                                                   { "reducerPostFilterCutoffPercent", 100.0 },
                                                   { "reducerPostFilterSlope", 1.0 } }))
        return false;

    if (version < 11 && ! addMissing (savedTree, currentTree, { { "filterVelocityMinimumPercent", 100.0 } }))
        return false;

    // The last step returns its own result; trees of version 10 and later finish with true.
    if (version < 10)
        return addVersion10Parameters (savedTree, currentTree, version);

    return true;
}
} // namespace vdr
