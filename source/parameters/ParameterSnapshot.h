#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/ParameterLayout.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace vdr
{
/** One consistent set of the instrument's parameter values: what the audio thread plays a block
    with, and the sound a bank's tone or a preset stores.

    Fields follow the parameter layout's order and are named by the parameter ids. Float parameters
    hold their raw value; whole-number and choice parameters hold it rounded half to even, except
    reducerSampleRateHz, which keeps its raw float; switches are true from 0.5 up.
    A default-constructed snapshot holds every parameter's default. Plain value: copying never
    allocates.
*/
struct ParameterSnapshot
{
    float masterGainDb = -6.0f;
    int polyphony = 24;
    int standardPitchInputMode = 0;
    float standardPitchCents = 0.0f;
    float standardPitchA4Hz = 440.0f;
    float standardPitchCrystalKHz = 32000.0f;
    /** The tuning offset of the active input mode, derived from the four fields above. */
    float effectiveStandardPitchCents = 0.0f;
    float attackMs = 5.0f;
    float decayMs = 120.0f;
    float sustain = 0.8f;
    float releaseMs = 250.0f;
    int envelopeCurve = 1;
    int envelopeDecayCurve = 1;
    int envelopeReleaseCurve = 1;
    float envelopeReleaseMinimumLevel = 0.0f;
    int envelopeQuantizationLevels = 0;
    bool retriggerCutoffEnabled = false;
    float retriggerCutoffMs = 0.0f;
    float triggerDelayMs = 0.0f;
    bool lfoEnabled = true;
    int lfoWaveform = 0;
    int lfoPitchQuantizationCents = 0;
    float lfoRateHz = 5.0f;
    float lfoDelayMs = 0.0f;
    float lfoPmdCents = 0.0f;
    float lfoAmd = 0.0f;
    bool filterEnabled = true;
    int filterType = 1;
    float filterCutoffHz = 9000.0f;
    float filterVelocityMinimumPercent = 100.0f;
    int filterVelocityMode = 0;
    float filterQ = 0.7f;
    float filterEnvelopeAmountOctaves = 0.0f;
    float filterEnvelopeAttackMs = 5.0f;
    float filterEnvelopeDecayMs = 120.0f;
    float filterEnvelopeSustain = 0.0f;
    float filterEnvelopeReleaseMs = 250.0f;
    int filterEnvelopeCurve = 1;
    int filterEnvelopeDecayCurve = 1;
    int filterEnvelopeReleaseCurve = 1;
    int velocityCurve = 0;
    float velocitySensitivity = 0.75f;
    bool reverbEnabled = false;
    float reverbDryWet = 0.25f;
    float reverbRoomSize = 0.5f;
    float reverbDamping = 0.5f;
    float reverbWidth = 1.0f;
    bool reverbFreeze = false;
    int irIndex = 0;
    int farIrIndex = 0;
    float irDistanceMix = 0.0f;
    float irWet = 0.35f;
    bool irEnabled = true;
    int sampleBitDepth = 16;
    int sampleInterpolationMode = 1;
    int sampleFirOrder = 0;
    bool reducerEnabled = true;
    float reducerSampleRateHz = 24000.0f;
    int reducerBitDepth = 10;
    int reducerMode = 0;
    bool reducerPostFilterEnabled = false;
    float reducerPostFilterCutoffPercent = 100.0f;
    int reducerPostFilterSlope = 1;
    bool saturationEnabled = true;
    float saturationDriveDb = 6.0f;
    float saturationMix = 0.5f;
    float saturationOutputDb = -3.0f;
};

/** Calls visit (index, field) for every parameter field of the snapshot in layout order, where
    index is the parameter's position in parameterIds. effectiveStandardPitchCents is derived, not
    a parameter, and is not visited. Works on const and non-const snapshots. */
template <typename Snapshot, typename Visitor>
void forEachParameterField (Snapshot& snapshot, Visitor&& visit)
{
    static_assert (std::is_same_v<std::remove_const_t<Snapshot>, ParameterSnapshot>);
    visit (0, snapshot.masterGainDb);
    visit (1, snapshot.polyphony);
    visit (2, snapshot.standardPitchInputMode);
    visit (3, snapshot.standardPitchCents);
    visit (4, snapshot.standardPitchA4Hz);
    visit (5, snapshot.standardPitchCrystalKHz);
    visit (6, snapshot.attackMs);
    visit (7, snapshot.decayMs);
    visit (8, snapshot.sustain);
    visit (9, snapshot.releaseMs);
    visit (10, snapshot.envelopeCurve);
    visit (11, snapshot.envelopeDecayCurve);
    visit (12, snapshot.envelopeReleaseCurve);
    visit (13, snapshot.envelopeReleaseMinimumLevel);
    visit (14, snapshot.envelopeQuantizationLevels);
    visit (15, snapshot.retriggerCutoffEnabled);
    visit (16, snapshot.retriggerCutoffMs);
    visit (17, snapshot.triggerDelayMs);
    visit (18, snapshot.lfoEnabled);
    visit (19, snapshot.lfoWaveform);
    visit (20, snapshot.lfoPitchQuantizationCents);
    visit (21, snapshot.lfoRateHz);
    visit (22, snapshot.lfoDelayMs);
    visit (23, snapshot.lfoPmdCents);
    visit (24, snapshot.lfoAmd);
    visit (25, snapshot.filterEnabled);
    visit (26, snapshot.filterType);
    visit (27, snapshot.filterCutoffHz);
    visit (28, snapshot.filterVelocityMinimumPercent);
    visit (29, snapshot.filterVelocityMode);
    visit (30, snapshot.filterQ);
    visit (31, snapshot.filterEnvelopeAmountOctaves);
    visit (32, snapshot.filterEnvelopeAttackMs);
    visit (33, snapshot.filterEnvelopeDecayMs);
    visit (34, snapshot.filterEnvelopeSustain);
    visit (35, snapshot.filterEnvelopeReleaseMs);
    visit (36, snapshot.filterEnvelopeCurve);
    visit (37, snapshot.filterEnvelopeDecayCurve);
    visit (38, snapshot.filterEnvelopeReleaseCurve);
    visit (39, snapshot.velocityCurve);
    visit (40, snapshot.velocitySensitivity);
    visit (41, snapshot.reverbEnabled);
    visit (42, snapshot.reverbDryWet);
    visit (43, snapshot.reverbRoomSize);
    visit (44, snapshot.reverbDamping);
    visit (45, snapshot.reverbWidth);
    visit (46, snapshot.reverbFreeze);
    visit (47, snapshot.irIndex);
    visit (48, snapshot.farIrIndex);
    visit (49, snapshot.irDistanceMix);
    visit (50, snapshot.irWet);
    visit (51, snapshot.irEnabled);
    visit (52, snapshot.sampleBitDepth);
    visit (53, snapshot.sampleInterpolationMode);
    visit (54, snapshot.sampleFirOrder);
    visit (55, snapshot.reducerEnabled);
    visit (56, snapshot.reducerSampleRateHz);
    visit (57, snapshot.reducerBitDepth);
    visit (58, snapshot.reducerMode);
    visit (59, snapshot.reducerPostFilterEnabled);
    visit (60, snapshot.reducerPostFilterCutoffPercent);
    visit (61, snapshot.reducerPostFilterSlope);
    visit (62, snapshot.saturationEnabled);
    visit (63, snapshot.saturationDriveDb);
    visit (64, snapshot.saturationMix);
    visit (65, snapshot.saturationOutputDb);
}

/** The parameters' live values, looked up by id once so that a block's read costs 66 loads and
    no string lookups. Build it on the message thread from a parameter state that outlives it;
    reading through it is lock-free and allocation-free on any thread. */
class ParameterValueSources
{
public:
    explicit ParameterValueSources (const juce::AudioProcessorValueTreeState& parameters) noexcept;

    /** The raw value of the parameter at this layout index; 0 when the state lacks its id. */
    float rawValue (int index) const noexcept;

private:
    std::array<const std::atomic<float>*, parameterCount> values {};
};

/** Reads every parameter once, in layout order, and derives effectiveStandardPitchCents.
    Lock-free and allocation-free: safe on the audio thread as well as the message thread. */
ParameterSnapshot readParameterSnapshot (const juce::AudioProcessorValueTreeState& parameters) noexcept;
ParameterSnapshot readParameterSnapshot (const ParameterValueSources& parameters) noexcept;

/** The audio thread's read at the start of a block.

    parameterSequence is odd while a parameter transaction rewrites the parameters. A fresh read is
    kept (and stored in lastGoodSnapshot) only when the sequence was even and unchanged around it;
    otherwise the block plays lastGoodSnapshot, so it never hears a half-applied program change.
    There is no retry: the next block tries again.
    Called on the audio thread; never allocates, locks or throws. lastGoodSnapshot must have no
    other writer while this runs (the framework's callback lock excludes the others). */
ParameterSnapshot readSnapshotForBlock (const ParameterValueSources& parameters,
                                        const std::atomic<std::uint64_t>& parameterSequence,
                                        ParameterSnapshot& lastGoodSnapshot) noexcept;

/** Whether two snapshots hold the same value for every parameter. Allocation-free: safe on the
    audio thread. */
bool holdSameValues (const ParameterSnapshot& a, const ParameterSnapshot& b) noexcept;

/** The failure text of every call that is refused because a transaction is already running. */
inline constexpr const char* parameterTransactionInProgressMessage = "A parameter transaction is already in progress";

/** Marks a scope in which the message thread rewrites parameters as one set.

    Beginning claims the transaction flag and makes the sequence odd; ending makes it even again and
    releases the flag. When another transaction holds the flag the guard is not engaged, the
    sequence is untouched, and the caller must not write parameters (it fails with
    parameterTransactionInProgressMessage). The destructor ends the transaction on every way out.
    Begin and end on the message thread; the counter and flag are read from any thread.
*/
class ParameterTransactionGuard
{
public:
    ParameterTransactionGuard (std::atomic<std::uint64_t>& parameterSequence,
                               std::atomic<bool>& transactionActive) noexcept;
    ~ParameterTransactionGuard();

    bool isEngaged() const noexcept { return engaged; }

    /** Ends the transaction now; does nothing when the guard is not (or no longer) engaged. */
    void end() noexcept;

    ParameterTransactionGuard (const ParameterTransactionGuard&) = delete;
    ParameterTransactionGuard& operator= (const ParameterTransactionGuard&) = delete;

private:
    std::atomic<std::uint64_t>* sequence;
    std::atomic<bool>* active;
    bool engaged = false;
};
} // namespace vdr
