/*
 * Tests how parameter state is turned into a ParameterSnapshot: its defaults, that each field
 * follows its own parameter, the rounding rules for planted raw values and the pitch offset of the
 * active input mode. It then tests ParameterTransactionGuard, whose shared counter stands odd
 * while a transaction is open and even otherwise, and readSnapshotForBlock, which reads fresh
 * values only when no transaction is open, otherwise returning the last complete read kept in
 * lastGood. namedFields gives per-id accessors in table order, and PlantableParameters gives a
 * host whose parameters take any raw value, so rounding inside the snapshot itself can be
 * exercised.
 */
#include <gtest/gtest.h>

#include "parameters/ParameterSnapshot.h"
#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ExpectedParameterTable.h"
#include "support/ParameterHost.h"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using Snapshot = vdr::ParameterSnapshot;

// Each field by its own name, written out here rather than taken from the snapshot's visitor, so
// a field wired to the wrong parameter cannot go unnoticed.
struct NamedField
{
    // Must match the id in the expected table at the same position; the default test compares them
    // index by index.
    const char* id;
    // Widens the field to double so fields of any type can be compared with one tolerance.
    double (*read) (const Snapshot&);
};

// Built once on first call and kept for the run; its order must follow the expected table, since
// several tests pair namedFields()[i] with expected[i].
const std::vector<NamedField>& namedFields()
{
    static const std::vector<NamedField> fields {
        { "masterGainDb", [] (const Snapshot& s) { return (double) s.masterGainDb; } },
        { "polyphony", [] (const Snapshot& s) { return (double) s.polyphony; } },
        { "standardPitchInputMode", [] (const Snapshot& s) { return (double) s.standardPitchInputMode; } },
        { "standardPitchCents", [] (const Snapshot& s) { return (double) s.standardPitchCents; } },
        { "standardPitchA4Hz", [] (const Snapshot& s) { return (double) s.standardPitchA4Hz; } },
        { "standardPitchCrystalKHz", [] (const Snapshot& s) { return (double) s.standardPitchCrystalKHz; } },
        { "attackMs", [] (const Snapshot& s) { return (double) s.attackMs; } },
        { "decayMs", [] (const Snapshot& s) { return (double) s.decayMs; } },
        { "sustain", [] (const Snapshot& s) { return (double) s.sustain; } },
        { "releaseMs", [] (const Snapshot& s) { return (double) s.releaseMs; } },
        { "envelopeCurve", [] (const Snapshot& s) { return (double) s.envelopeCurve; } },
        { "envelopeDecayCurve", [] (const Snapshot& s) { return (double) s.envelopeDecayCurve; } },
        { "envelopeReleaseCurve", [] (const Snapshot& s) { return (double) s.envelopeReleaseCurve; } },
        { "envelopeReleaseMinimumLevel", [] (const Snapshot& s) { return (double) s.envelopeReleaseMinimumLevel; } },
        { "envelopeQuantizationLevels", [] (const Snapshot& s) { return (double) s.envelopeQuantizationLevels; } },
        { "retriggerCutoffEnabled", [] (const Snapshot& s) { return (double) s.retriggerCutoffEnabled; } },
        { "retriggerCutoffMs", [] (const Snapshot& s) { return (double) s.retriggerCutoffMs; } },
        { "triggerDelayMs", [] (const Snapshot& s) { return (double) s.triggerDelayMs; } },
        { "lfoEnabled", [] (const Snapshot& s) { return (double) s.lfoEnabled; } },
        { "lfoWaveform", [] (const Snapshot& s) { return (double) s.lfoWaveform; } },
        { "lfoPitchQuantizationCents", [] (const Snapshot& s) { return (double) s.lfoPitchQuantizationCents; } },
        { "lfoRateHz", [] (const Snapshot& s) { return (double) s.lfoRateHz; } },
        { "lfoDelayMs", [] (const Snapshot& s) { return (double) s.lfoDelayMs; } },
        { "lfoPmdCents", [] (const Snapshot& s) { return (double) s.lfoPmdCents; } },
        { "lfoAmd", [] (const Snapshot& s) { return (double) s.lfoAmd; } },
        { "filterEnabled", [] (const Snapshot& s) { return (double) s.filterEnabled; } },
        { "filterType", [] (const Snapshot& s) { return (double) s.filterType; } },
        { "filterCutoffHz", [] (const Snapshot& s) { return (double) s.filterCutoffHz; } },
        { "filterVelocityMinimumPercent", [] (const Snapshot& s) { return (double) s.filterVelocityMinimumPercent; } },
        { "filterVelocityMode", [] (const Snapshot& s) { return (double) s.filterVelocityMode; } },
        { "filterQ", [] (const Snapshot& s) { return (double) s.filterQ; } },
        { "filterEnvelopeAmountOctaves", [] (const Snapshot& s) { return (double) s.filterEnvelopeAmountOctaves; } },
        { "filterEnvelopeAttackMs", [] (const Snapshot& s) { return (double) s.filterEnvelopeAttackMs; } },
        { "filterEnvelopeDecayMs", [] (const Snapshot& s) { return (double) s.filterEnvelopeDecayMs; } },
        { "filterEnvelopeSustain", [] (const Snapshot& s) { return (double) s.filterEnvelopeSustain; } },
        { "filterEnvelopeReleaseMs", [] (const Snapshot& s) { return (double) s.filterEnvelopeReleaseMs; } },
        { "filterEnvelopeCurve", [] (const Snapshot& s) { return (double) s.filterEnvelopeCurve; } },
        { "filterEnvelopeDecayCurve", [] (const Snapshot& s) { return (double) s.filterEnvelopeDecayCurve; } },
        { "filterEnvelopeReleaseCurve", [] (const Snapshot& s) { return (double) s.filterEnvelopeReleaseCurve; } },
        { "velocityCurve", [] (const Snapshot& s) { return (double) s.velocityCurve; } },
        { "velocitySensitivity", [] (const Snapshot& s) { return (double) s.velocitySensitivity; } },
        { "reverbEnabled", [] (const Snapshot& s) { return (double) s.reverbEnabled; } },
        { "reverbDryWet", [] (const Snapshot& s) { return (double) s.reverbDryWet; } },
        { "reverbRoomSize", [] (const Snapshot& s) { return (double) s.reverbRoomSize; } },
        { "reverbDamping", [] (const Snapshot& s) { return (double) s.reverbDamping; } },
        { "reverbWidth", [] (const Snapshot& s) { return (double) s.reverbWidth; } },
        { "reverbFreeze", [] (const Snapshot& s) { return (double) s.reverbFreeze; } },
        { "irIndex", [] (const Snapshot& s) { return (double) s.irIndex; } },
        { "farIrIndex", [] (const Snapshot& s) { return (double) s.farIrIndex; } },
        { "irDistanceMix", [] (const Snapshot& s) { return (double) s.irDistanceMix; } },
        { "irWet", [] (const Snapshot& s) { return (double) s.irWet; } },
        { "irEnabled", [] (const Snapshot& s) { return (double) s.irEnabled; } },
        { "sampleBitDepth", [] (const Snapshot& s) { return (double) s.sampleBitDepth; } },
        { "sampleInterpolationMode", [] (const Snapshot& s) { return (double) s.sampleInterpolationMode; } },
        { "sampleFirOrder", [] (const Snapshot& s) { return (double) s.sampleFirOrder; } },
        { "reducerEnabled", [] (const Snapshot& s) { return (double) s.reducerEnabled; } },
        { "reducerSampleRateHz", [] (const Snapshot& s) { return (double) s.reducerSampleRateHz; } },
        { "reducerBitDepth", [] (const Snapshot& s) { return (double) s.reducerBitDepth; } },
        { "reducerMode", [] (const Snapshot& s) { return (double) s.reducerMode; } },
        { "reducerPostFilterEnabled", [] (const Snapshot& s) { return (double) s.reducerPostFilterEnabled; } },
        { "reducerPostFilterCutoffPercent", [] (const Snapshot& s) { return (double) s.reducerPostFilterCutoffPercent; } },
        { "reducerPostFilterSlope", [] (const Snapshot& s) { return (double) s.reducerPostFilterSlope; } },
        { "saturationEnabled", [] (const Snapshot& s) { return (double) s.saturationEnabled; } },
        { "saturationDriveDb", [] (const Snapshot& s) { return (double) s.saturationDriveDb; } },
        { "saturationMix", [] (const Snapshot& s) { return (double) s.saturationMix; } },
        { "saturationOutputDb", [] (const Snapshot& s) { return (double) s.saturationOutputDb; } },
    };
    return fields;
}

// A failed ASSERT_NE here returns only from this helper, not from the calling test, which carries
// on after the failure is recorded.
void setRaw (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Puts every parameter at the same normalised position: 0 gives each its minimum and 1 each its
// maximum, which is how the tests build two complete, wholly different value sets.
void setAllNormalised (juce::AudioProcessorValueTreeState& state, float normalised)
{
    for (const auto* id : vdr::parameterIds)
        state.getParameter (id)->setValueNotifyingHost (normalised);
}

// Exact comparison of every named field plus the derived effective pitch; two reads of one
// unchanged state must agree bit for bit, so no tolerance is used.
bool sameValues (const Snapshot& a, const Snapshot& b)
{
    for (const auto& field : namedFields())
        if (field.read (a) != field.read (b))
            return false;
    return a.effectiveStandardPitchCents == b.effectiveStandardPitchCents;
}

/** Parameters that carry the instrument's ids but are plain floats over 0 .. 2^18, so a test can
    plant raw values that the real parameters would snap away (2.5 in a whole-number parameter).
    The power-of-two range keeps planted values exact through normalisation. */
class PlantableParameters : public vdr::test::ParameterHost
{
public:
    // The layout is built before the base is constructed and handed to ParameterHost, whose state
    // member the tests then read through.
    PlantableParameters() : vdr::test::ParameterHost (makeLayout()) {}

    // Divides by a power of two, which only shifts the float exponent: 2.5 becomes 2.5 · 2^-18
    // exactly, and converting back multiplies by the same 2^18, so the raw value arrives
    // unchanged.
    void plant (const char* id, float raw)
    {
        state.getParameter (id)->setValueNotifyingHost (raw / rangeEnd);
    }

    // 2^18 covers the largest planted value (24000.5), and values below 2^15 still keep nine
    // fractional bits in a float, enough for the quarter in 22050.25.
    static constexpr float rangeEnd = 262144.0f;

private:
    // Every id becomes a float parameter over 0 .. rangeEnd with default 0 and version hint 1,
    // with no step, so nothing snaps a planted value before the snapshot reads it.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const auto* id : vdr::parameterIds)
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                     juce::NormalisableRange<float> { 0.0f, rangeEnd }, 0.0f));
        return layout;
    }
};
} // namespace

TEST (ParameterSnapshot, DefaultSnapshotHoldsEveryParameterDefault)
{
    const Snapshot defaults;
    const auto& expected = vdr::test::expectedParameters();
    // Equal counts plus the id check in the loop make a dropped, added or reordered field fail
    // here rather than show up as a value mismatch.
    ASSERT_EQ (namedFields().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_STREQ (namedFields()[i].id, expected[i].id);
        // A default-constructed snapshot is compared exactly, as no normalisation stands between
        // it and the table.
        EXPECT_EQ (namedFields()[i].read (defaults), (double) expected[i].defaultValue) << expected[i].id;
    }
    EXPECT_EQ (defaults.effectiveStandardPitchCents, 0.0f);

    // A fresh parameter state holds its defaults as they survive normalisation, which on a skewed
    // range is the default to within float rounding.
    VelnoraDravoKeysAudioProcessor processor;
    // Values from a fresh state have passed through normalisation, so they are compared with a
    // tolerance relative to the default, at least 1e-6.
    const auto fresh = vdr::readParameterSnapshot (processor.parameters);
    for (const auto& field : namedFields())
        EXPECT_NEAR (field.read (fresh), field.read (defaults), 1.0e-6 * std::max (1.0, std::abs (field.read (defaults)))) << field.id;
    EXPECT_EQ (fresh.effectiveStandardPitchCents, 0.0f);
}

TEST (ParameterSnapshot, EachFieldReadsItsOwnParameter)
{
    VelnoraDravoKeysAudioProcessor processor;
    const auto& expected = vdr::test::expectedParameters();
    // Starting from all minima lets each pass raise exactly one parameter and expect every other
    // field still at its minimum.
    setAllNormalised (processor.parameters, 0.0f);

    for (size_t raised = 0; raised < expected.size(); ++raised)
    {
        auto* parameter = processor.parameters.getParameter (expected[raised].id);
        // A normalised 1 is the parameter's maximum, so only the raised field should read its
        // table maximum; any other field reading a maximum is wired to the wrong parameter.
        parameter->setValueNotifyingHost (1.0f);
        const auto snapshot = vdr::readParameterSnapshot (processor.parameters);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const double wanted = i == raised ? expected[i].maximum : expected[i].minimum;
            EXPECT_NEAR (namedFields()[i].read (snapshot), wanted, 1.0e-3)
                << expected[i].id << " after raising " << expected[raised].id;
        }
        // Lowered again so the next pass starts from all minima.
        parameter->setValueNotifyingHost (0.0f);
    }
}

TEST (ParameterSnapshot, WholeNumbersRoundHalfToEvenSwitchesTurnOnAtHalfAndTheReducerRateStaysRaw)
{
    // 2.5 going to 2 and 3.5 to 4 shows halves round to even; 2.49609375 and 2.50390625 are 2.5
    // minus and plus 1/256, which round down and up as usual. A switch counts as on from 0.5
    // upward, while the reducer rate and the gain keep their fractions.
    const struct { const char* id; float raw; double read; } rows[] = {
        { "polyphony", 2.5f, 2.0 },
        { "polyphony", 3.5f, 4.0 },
        { "polyphony", 2.49609375f, 2.0 },
        { "polyphony", 2.50390625f, 3.0 },
        { "filterType", 0.5f, 0.0 },
        { "filterType", 1.5f, 2.0 },
        { "reducerBitDepth", 10.5f, 10.0 },
        { "reducerSampleRateHz", 24000.5f, 24000.5 },
        { "reducerSampleRateHz", 22050.25f, 22050.25 },
        { "reverbEnabled", 0.5f, 1.0 },
        { "reverbEnabled", 0.49609375f, 0.0 },
        { "masterGainDb", 3.25f, 3.25 },
    };

    // One instance serves every row; each plant changes only its own id, and the inner loop checks
    // only the field with that id, so earlier rows do not disturb later ones.
    PlantableParameters plantable;
    for (const auto& row : rows)
    {
        plantable.plant (row.id, row.raw);
        const auto snapshot = vdr::readParameterSnapshot (plantable.state);
        for (const auto& field : namedFields())
            if (juce::String (field.id) == row.id)
                EXPECT_NEAR (field.read (snapshot), row.read, 1.0e-4) << row.id << " raw " << row.raw;
    }
}

TEST (ParameterSnapshot, EffectivePitchIsTheOffsetOfTheActiveInputMode)
{
    // Each row also sets the inactive fields to values that would give a different offset, so only
    // the active mode may decide the result: the 440 Hz row ignores its 300 cents. 442 Hz gives
    // 1200 · log2 (442 / 440) ≈ 7.8514 cents, and 64000 and 16000 kHz sit an octave above and
    // below 0 cents.
    const struct { const char* name; int mode; float cents, a4Hz, crystalKHz; float effective; } rows[] = {
        { "A4 440 Hz", 1, 300.0f, 440.0f, 20000.0f, 0.0f },
        { "A4 442 Hz, unrounded", 1, 0.0f, 442.0f, 32000.0f, 7.851412f },
        { "crystal at its top", 2, 0.0f, 440.0f, 64000.0f, 1200.0f },
        { "crystal at its bottom", 2, 0.0f, 440.0f, 16000.0f, -1200.0f },
        { "cents", 0, -37.0f, 880.0f, 64000.0f, -37.0f },
    };
    VelnoraDravoKeysAudioProcessor processor;
    for (const auto& row : rows)
    {
        // All four fields are written on every row, so nothing left from the previous row can
        // change the result.
        setRaw (processor.parameters, "standardPitchInputMode", (float) row.mode);
        setRaw (processor.parameters, "standardPitchCents", row.cents);
        setRaw (processor.parameters, "standardPitchA4Hz", row.a4Hz);
        setRaw (processor.parameters, "standardPitchCrystalKHz", row.crystalKHz);
        const auto snapshot = vdr::readParameterSnapshot (processor.parameters);
        EXPECT_NEAR (snapshot.effectiveStandardPitchCents, row.effective, 1.0e-4f) << row.name;
    }
}

// Beginning moves the counter 0 → 1 and sets active; end moves it to 2 and clears active. The
// destructor after an explicit end leaves the counter alone, and the second guard ends in its
// destructor, taking the counter to 4.
TEST (ParameterTransaction, TwoTransactionsInARowLeaveTheCounterAtFour)
{
    std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<bool> active { false };
    {
        vdr::ParameterTransactionGuard first (sequence, active);
        EXPECT_TRUE (first.isEngaged());
        EXPECT_EQ (sequence.load(), 1u);
        EXPECT_TRUE (active.load());
        first.end();
        EXPECT_EQ (sequence.load(), 2u);
        EXPECT_FALSE (active.load());
    }
    EXPECT_EQ (sequence.load(), 2u) << "ending twice must not count twice";
    {
        vdr::ParameterTransactionGuard second (sequence, active);
        EXPECT_TRUE (second.isEngaged());
        EXPECT_EQ (sequence.load(), 3u);
    }
    EXPECT_EQ (sequence.load(), 4u);
    EXPECT_FALSE (active.load());
}

// While active is set, a second guard is refused: it leaves the counter odd and active set, and
// its end and destructor change nothing. Only the outer guard's end brings the counter back to
// even.
TEST (ParameterTransaction, ANestedBeginIsRefusedAndLeavesTheCounterOdd)
{
    std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<bool> active { false };
    vdr::ParameterTransactionGuard outer (sequence, active);
    {
        vdr::ParameterTransactionGuard nested (sequence, active);
        EXPECT_FALSE (nested.isEngaged());
        EXPECT_EQ (sequence.load(), 1u);
        nested.end();
        EXPECT_EQ (sequence.load(), 1u);
        EXPECT_TRUE (active.load());
    }
    EXPECT_EQ (sequence.load(), 1u);
    EXPECT_TRUE (active.load());
    EXPECT_STREQ (vdr::parameterTransactionInProgressMessage, "A parameter transaction is already in progress");

    outer.end();
    EXPECT_EQ (sequence.load(), 2u);

    VelnoraDravoKeysAudioProcessor processor;
    // The processor's own transactions follow the same rule; both guards live to the end of the
    // test, so the second is asked for while the first is still held.
    auto first = processor.beginParameterTransaction();
    auto second = processor.beginParameterTransaction();
    EXPECT_TRUE (first.isEngaged());
    EXPECT_FALSE (second.isEngaged());
}

TEST (ParameterSnapshot, ABlockStartingDuringATransactionPlaysTheLastCompleteRead)
{
    VelnoraDravoKeysAudioProcessor processor;
    const vdr::ParameterValueSources sources (processor.parameters);
    std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<bool> active { false };
    // Receives every fresh read, and is what a block gets while a transaction is open.
    Snapshot lastGood;

    setRaw (processor.parameters, "masterGainDb", -12.0f);
    // The counter is even, so this read is fresh and is also stored into lastGood.
    EXPECT_EQ (vdr::readSnapshotForBlock (sources, sequence, lastGood).masterGainDb, -12.0f);
    EXPECT_EQ (lastGood.masterGainDb, -12.0f);

    {
        vdr::ParameterTransactionGuard transaction (sequence, active);
        setRaw (processor.parameters, "masterGainDb", 6.0f);
        setRaw (processor.parameters, "polyphony", 3.0f);
        // The counter is odd inside the transaction, so neither new value shows: the block gets
        // the -12 dB gain and the polyphony of 24 read before the transaction, and lastGood is
        // left as it was.
        const auto duringTransaction = vdr::readSnapshotForBlock (sources, sequence, lastGood);
        EXPECT_EQ (duringTransaction.masterGainDb, -12.0f);
        EXPECT_EQ (duringTransaction.polyphony, 24);
        EXPECT_EQ (lastGood.masterGainDb, -12.0f);
    }

    // The guard ended at the closing brace, making the counter even, so both changes arrive
    // together and lastGood takes them.
    const auto after = vdr::readSnapshotForBlock (sources, sequence, lastGood);
    EXPECT_EQ (after.masterGainDb, 6.0f);
    EXPECT_EQ (after.polyphony, 3);
    EXPECT_EQ (lastGood.polyphony, 3);
}

TEST (ParameterSnapshot, TheBlockReadNeitherAllocatesNorLocks)
{
    VelnoraDravoKeysAudioProcessor processor;
    const vdr::ParameterValueSources sources (processor.parameters);
    std::atomic<std::uint64_t> sequence { 0 };
    Snapshot lastGood;
    float gainSum = 0.0f;

    // Counts allocations, and locks where the platform can observe them, made while the counter is
    // in scope, so only the 16 reads below are measured.
    vdr::test::ScopedAllocationCounter counter;
    for (int block = 0; block < 16; ++block)
        gainSum += vdr::readSnapshotForBlock (sources, sequence, lastGood).masterGainDb;

    EXPECT_EQ (counter.allocations(), 0);
    if (vdr::test::ScopedAllocationCounter::lockingIsObserved())
        EXPECT_EQ (counter.locks(), 0);
    // Summing uses each read's result and checks it: 16 reads of the default -6 dB gain give -96.
    EXPECT_EQ (gainSum, 16 * -6.0f);
}

TEST (ParameterSnapshot, ConcurrentTransactionsNeverReachTheAudioThreadHalfApplied)
{
    VelnoraDravoKeysAudioProcessor processor;
    auto& state = processor.parameters;
    const vdr::ParameterValueSources sources (state);
    std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<bool> active { false };

    // setB holds every maximum and setA every minimum; the assert makes sure the two sets differ,
    // otherwise a mixed read could not be told apart from a whole one.
    setAllNormalised (state, 1.0f);
    const auto setB = vdr::readParameterSnapshot (state);
    setAllNormalised (state, 0.0f);
    const auto setA = vdr::readParameterSnapshot (state);
    ASSERT_FALSE (sameValues (setA, setB));

    std::atomic<bool> stop { false };
    std::atomic<int> transactions { 0 };
    // Writes whole sets inside transactions, alternating: even n writes all maxima (setB) and odd
    // n all minima (setA).
    std::thread messageSide ([&] {
        for (int n = 0; ! stop.load(); ++n)
        {
            {
                vdr::ParameterTransactionGuard transaction (sequence, active);
                setAllNormalised (state, (n % 2 == 0) ? 1.0f : 0.0f);
            }
            transactions.fetch_add (1);
            // Program changes come with gaps between them; without one the audio side would never
            // find a quiet moment for a fresh read.
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    // Seeded with setA because the state stands at all minima when the thread starts.
    Snapshot lastGood = setA;
    int mixedBlocks = 0, switchesSeen = 0, uncheckedMixedReads = 0;
    bool lastWasA = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Runs until both 200 switches and 200 transactions are seen, or 10 seconds pass, so a slow
    // machine still ends.
    while (std::chrono::steady_clock::now() < deadline && (switchesSeen < 200 || transactions.load() < 200))
    {
        const auto block = vdr::readSnapshotForBlock (sources, sequence, lastGood);
        // A block matching neither set would be a half-applied transaction; a block that matches
        // the other set from last time counts as a switch.
        const bool isA = sameValues (block, setA);
        if (! isA && ! sameValues (block, setB))
            ++mixedBlocks;
        else if (isA != lastWasA)
        {
            ++switchesSeen;
            lastWasA = isA;
        }

        // The same read without the sequence check, to show the race is really exercised.
        const auto unchecked = vdr::readParameterSnapshot (state);
        if (! sameValues (unchecked, setA) && ! sameValues (unchecked, setB))
            ++uncheckedMixedReads;
    }
    // The writer thread checks stop before each transaction, so join returns once its current one
    // has ended.
    stop.store (true);
    messageSide.join();

    EXPECT_EQ (mixedBlocks, 0);
    // At least two switches shows fresh complete reads got through, so the zero above does not
    // come from returning lastGood every time.
    EXPECT_GE (switchesSeen, 2) << "the audio side never took a fresh complete read";
    ::testing::Test::RecordProperty ("uncheckedMixedReads", uncheckedMixedReads);
    ::testing::Test::RecordProperty ("switchesSeen", switchesSeen);
    std::printf ("transactions %d, switches seen %d, unchecked reads that were mixed %d\n",
                 transactions.load(), switchesSeen, uncheckedMixedReads);
}
