/*
 * Turns the host's parameter state into ParameterSnapshot values, and keeps the message thread's
 * rewrites of several parameters apart from the audio thread's reads. ParameterValueSources looks
 * up each layout id's atomic once. readParameterSnapshot walks the snapshot with
 * forEachParameterField, converts each raw float according to the field's type, and then derives
 * the effective tuning. readSnapshotForBlock loads a sequence counter before and after that read.
 * ParameterTransactionGuard makes the counter odd when it begins and even when it ends, so a block
 * that overlaps a rewrite falls back to the last good snapshot.
 */
#include "parameters/ParameterSnapshot.h"

#include "parameters/StandardPitch.h"

#include <cmath>

namespace vdr
{
namespace
{
// Half to even regardless of the thread's floating-point rounding mode; a value that is not a
// number reads as 0 rather than reaching an undefined conversion.
int roundHalfToEven (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;

    // The work is done in double. For 2.5 the floor is 2 and the fraction is 0.5; the floor is
    // even, so the result is 2. For 3.5 the floor 3 is odd, giving 4. For -2.5 the floor is -3,
    // fmod gives -1, so the result is -2.
    const double below = std::floor (static_cast<double> (value));
    const double fraction = static_cast<double> (value) - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (below, 2.0) != 0.0))
        rounded = below + 1.0;
    return static_cast<int> (rounded);
}

template <typename Field>
void assignFromRaw (Field& field, float raw) noexcept
{
    // The field's declared type alone decides the conversion at compile time: bool becomes a
    // switch, int is rounded and float stays raw. reducerSampleRateHz keeps its raw value only
    // because its field is a float.
    if constexpr (std::is_same_v<Field, bool>)
        field = raw >= 0.5f;
    else if constexpr (std::is_same_v<Field, int>)
        field = roundHalfToEven (raw);
    else
        field = raw;
}
} // namespace

ParameterValueSources::ParameterValueSources (const juce::AudioProcessorValueTreeState& parameters) noexcept
{
    // Entry i follows parameterIds[i], so it lines up with the index forEachParameterField passes;
    // a null entry reads back as 0 in rawValue.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameters.getRawParameterValue (parameterIds[i]);
}

float ParameterValueSources::rawValue (int index) const noexcept
{
    // index must lie in 0..parameterCount-1; the caller below passes only forEachParameterField's
    // indices, which stay in that range.
    const auto* value = values[static_cast<size_t> (index)];
    return value != nullptr ? value->load() : 0.0f;
}

ParameterSnapshot readParameterSnapshot (const ParameterValueSources& parameters) noexcept
{
    ParameterSnapshot snapshot;
    forEachParameterField (snapshot, [&parameters] (int index, auto& field) {
        assignFromRaw (field, parameters.rawValue (index));
    });

    // This is computed only after every field is filled, because it needs the input mode and all
    // three tuning values read above.
    snapshot.effectiveStandardPitchCents = standardPitchToCents (snapshot.standardPitchInputMode,
                                                                 snapshot.standardPitchCents,
                                                                 snapshot.standardPitchA4Hz,
                                                                 snapshot.standardPitchCrystalKHz);
    return snapshot;
}

ParameterSnapshot readParameterSnapshot (const juce::AudioProcessorValueTreeState& parameters) noexcept
{
    return readParameterSnapshot (ParameterValueSources (parameters));
}

ParameterSnapshot readSnapshotForBlock (const ParameterValueSources& parameters,
                                        const std::atomic<std::uint64_t>& parameterSequence,
                                        ParameterSnapshot& lastGoodSnapshot) noexcept
{
    // An odd count means a transaction is mid-rewrite, so a read now could mix old and new values.
    const auto before = parameterSequence.load();
    if ((before & 1u) != 0)
        return lastGoodSnapshot;

    const auto fresh = readParameterSnapshot (parameters);
    // Each begin and end adds 1, so a transaction that starts and even finishes during the read
    // still changes the count, for example from 4 to 6.
    const auto after = parameterSequence.load();
    if (after != before)
        return lastGoodSnapshot;

    lastGoodSnapshot = fresh;
    return fresh;
}

bool holdSameValues (const ParameterSnapshot& a, const ParameterSnapshot& b) noexcept
{
    // All fields are widened to double so that bools, ints and floats compare in one array; a NaN
    // field makes the snapshots differ even from themselves.
    std::array<double, parameterCount> valuesOfA {};
    forEachParameterField (a, [&valuesOfA] (int index, const auto& field) { valuesOfA[(std::size_t) index] = (double) field; });

    bool same = true;
    // same is and-ed rather than returned early, because the visitor cannot stop the walk.
    forEachParameterField (b, [&] (int index, const auto& field) { same = same && valuesOfA[(std::size_t) index] == (double) field; });
    return same;
}

ParameterTransactionGuard::ParameterTransactionGuard (std::atomic<std::uint64_t>& parameterSequence,
                                                      std::atomic<bool>& transactionActive) noexcept
    : sequence (&parameterSequence), active (&transactionActive)
{
    // Only a guard that finds the flag false claims it, so a second guard begun while one is
    // active stays unengaged and leaves the count alone.
    bool expected = false;
    if (active->compare_exchange_strong (expected, true))
    {
        sequence->fetch_add (1);
        engaged = true;
    }
}

ParameterTransactionGuard::~ParameterTransactionGuard()
{
    end();
}

void ParameterTransactionGuard::end() noexcept
{
    if (! engaged)
        return;

    // The count becomes even again before the flag is released, so a reader sees an even, stable
    // count only once every write of the transaction is done.
    sequence->fetch_add (1);
    active->store (false);
    engaged = false;
}
} // namespace vdr
