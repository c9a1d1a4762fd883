#pragma once

#include "parameters/ParameterSnapshot.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vdr
{
/** How a stored tone treats one of its 66 members. The member's key is its parameter id and its
    JSON type follows the snapshot field: float fields are numbers, int fields integers and bool
    fields booleans. */
struct ToneMemberRule
{
    double minimum = 0.0;    ///< inclusive range of numbers and integers (unused for booleans)
    double maximum = 0.0;
    bool requiredInCatalog = false;
    /** For the decay and release curves: the index of the main curve whose value an absent member
        takes; -1 elsewhere. */
    int followsMember = -1;
};

/** The rules of the 66 members, indexed like parameterIds. The ranges are the parameter
    ranges, except that sampleInterpolationMode also admits its legacy value 4. */
const std::array<ToneMemberRule, parameterCount>& toneMemberRules() noexcept;

/** Parameter index of the member that is stored rounded to a whole number (reducerSampleRateHz). */
inline constexpr int toneReducerSampleRateIndex = 56;

/** True when every number member is finite and in range and every integer member is in range;
    switches are not examined. Number members are compared as 32-bit floats, so the float nearest
    to a range end (0.01 Hz, say) counts as inside. */
bool toneValuesAreInRange (const ParameterSnapshot& tone) noexcept;

/** The range check of a whole tone, failing with "Tone parameter is non-finite or outside its
    supported range". */
juce::Result checkParameterSnapshot (const ParameterSnapshot& tone);

/** Rewrites the legacy interpolation mode 4 as mode 1, with FIR order 3 when the order was 0. */
void applyLegacyInterpolation (ParameterSnapshot& tone) noexcept;

/** A stored sample rate rounded to the nearest whole number, halves away from zero. */
float roundToneSampleRate (float hz) noexcept;
} // namespace vdr
