/*
 * Drives wheelStep with wheel events from wheelBy against parameters of a fresh PanelParameters,
 * checking both what it returns and what it leaves in the WheelState accumulator that the caller
 * keeps between events. A returned value is a normalised parameter value, which the tests turn
 * back into units with convertFrom0to1. The last test compares its second result with the
 * unchanged current value, so wheelStep reports the next value without setting the parameter. An
 * event that does not complete a step returns no value and only updates the accumulator.
 */
#include "panel/WheelStep.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

#include <cmath>
#include <limits>

namespace vdr::test
{
namespace
{
// Modifier sets for the step-size cases; in the table shift makes steps finer, ctrl makes them
// coarser, and shift wins when both are held.
const juce::ModifierKeys noModifiers {};
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
} // namespace

TEST (WheelStep, SmallMovementsAccumulateAndAReversalDiscardsTheKeptFraction)
{
    PanelParameters parameters;
    auto& p = parameters.parameter ("polyphony");
    WheelState state = 0.0;

    EXPECT_FALSE (wheelStep (state, p, "polyphony", noModifiers, wheelBy (0.06f)).has_value());
    // A deltaY of 0.06 adds 0.6 to the accumulator, so a deltaY of 0.1 is one whole step.
    EXPECT_NEAR (state, 0.6, 1.0e-6);

    const auto next = wheelStep (state, p, "polyphony", noModifiers, wheelBy (0.06f));
    ASSERT_TRUE (next.has_value());
    EXPECT_FLOAT_EQ (p.convertFrom0to1 (*next), 25.0f);
    // The accumulator reached 1.2, so one step is taken and the fraction 0.2 is kept.
    EXPECT_NEAR (state, 0.2, 1.0e-6);

    EXPECT_FALSE (wheelStep (state, p, "polyphony", noModifiers, wheelBy (-0.06f)).has_value());
    // Moving the other way drops the kept 0.2 first, so the result is -0.6 and not -0.4.
    EXPECT_NEAR (state, -0.6, 1.0e-6);
}

TEST (WheelStep, EventsWithoutUsableMovementAreIgnoredAndLeaveTheAccumulator)
{
    PanelParameters parameters;
    auto& p = parameters.parameter ("polyphony");
    WheelState state = 0.5;

    // Zero, flagged, NaN and infinite movements; each must return no value and leave the 0.5
    // untouched.
    for (const auto& details : { wheelBy (0.0f), wheelBy (0.5f, true),
                                 wheelBy (std::numeric_limits<float>::quiet_NaN()),
                                 wheelBy (std::numeric_limits<float>::infinity()) })
    {
        EXPECT_FALSE (wheelStep (state, p, "polyphony", noModifiers, details).has_value());
        EXPECT_EQ (state, 0.5);
    }
}

TEST (WheelStep, StepsFollowTheParameterTheModifiersAndTheInterval)
{
    struct Row { const char* id; float from; float deltaY; juce::ModifierKeys modifiers; float to; };
    const Row rows[] {
        { "filterCutoffHz", 9000.0f, 0.1f, noModifiers, 9010.0f },
        { "filterCutoffHz", 9000.0f, 0.1f, shift, 9001.0f },
        { "filterCutoffHz", 9000.0f, 0.1f, ctrl, 9100.0f },
        { "filterCutoffHz", 9000.0f, 0.1f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier), 9001.0f },
        { "filterCutoffHz", 9000.0f, -0.3f, noModifiers, 8970.0f },          // three ticks in one event
        { "reducerSampleRateHz", 24000.0f, 0.1f, noModifiers, 24100.0f },
        { "standardPitchA4Hz", 440.0f, 0.1f, noModifiers, 440.01f },
        { "lfoRateHz", 5.0f, 0.1f, noModifiers, 5.1f },
        { "masterGainDb", -6.0f, -0.1f, noModifiers, -6.1f },
        { "filterEnvelopeAmountOctaves", 0.0f, 0.1f, noModifiers, 0.1f },
        { "sustain", 0.8f, 0.1f, noModifiers, 0.81f },
        { "sustain", 0.8f, 0.1f, shift, 0.81f },                             // a tenth is below the 0.01 interval
        { "standardPitchCents", 0.0f, 0.1f, shift, 1.0f },                   // likewise the 1-cent interval
        { "filterQ", 0.7f, 0.1f, noModifiers, 0.71f },
        { "velocitySensitivity", 0.75f, -0.1f, noModifiers, 0.74f },
        { "attackMs", 5.0f, 0.1f, noModifiers, 6.0f },
        { "polyphony", 24.0f, 0.1f, ctrl, 34.0f },
        { "masterGainDb", 11.95f, 0.1f, noModifiers, 12.0f },                // limited at the end
        { "envelopeQuantizationLevels", 0.0f, 0.1f, noModifiers, 2.0f },     // the value 1 is skipped
        { "envelopeQuantizationLevels", 2.0f, -0.1f, noModifiers, 0.0f },
        { "envelopeQuantizationLevels", 2.0f, 0.1f, noModifiers, 3.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " from " + juce::String (row.from) + " by " + juce::String (row.deltaY));
        PanelParameters parameters;
        // Each row gets its own parameters and an empty accumulator, so one event of 0.1 is
        // exactly one step.
        parameters.setReal (row.id, row.from);
        auto& p = parameters.parameter (row.id);
        WheelState state = 0.0;

        const auto next = wheelStep (state, p, row.id, row.modifiers, wheelBy (row.deltaY));
        ASSERT_TRUE (next.has_value());
        // A relative tolerance plus an absolute floor: for 24100 Hz it is about 0.048, and for
        // 0.81 about 0.0001.
        EXPECT_NEAR (p.convertFrom0to1 (*next), row.to, std::abs (row.to) * 2.0e-6f + 1.0e-4f);
    }
}

TEST (WheelStep, ATickAtTheEndOfTheRangeReturnsTheSameValue)
{
    PanelParameters parameters;
    auto& p = parameters.parameter ("polyphony");
    p.setValueNotifyingHost (1.0f);
    WheelState state = 0.0;

    // At normalised 1.0 an upward tick still returns a value, held at 1.0, rather than no value.
    const auto next = wheelStep (state, p, "polyphony", noModifiers, wheelBy (0.1f));
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (*next, 1.0f);
}

TEST (WheelStep, ACrystalStepBelowFloatResolutionStillMovesByOneUlp)
{
    PanelParameters parameters;
    auto& p = parameters.parameter ("standardPitchCrystalKHz");
    parameters.setReal ("standardPitchCrystalKHz", 32000.0f);
    const auto current = p.getValue();
    WheelState state = 0.0;

    // Both calls share one accumulator, so the downward tick is a reversal, and both results are
    // measured from the same current value.
    const auto up = wheelStep (state, p, "standardPitchCrystalKHz", noModifiers, wheelBy (0.1f));
    const auto down = wheelStep (state, p, "standardPitchCrystalKHz", noModifiers, wheelBy (-0.1f));

    ASSERT_TRUE (up.has_value());
    ASSERT_TRUE (down.has_value());
    // Up, 32000.001 rounds to the float above 32000; down, 31999.999 rounds back to 32000 itself,
    // so only the nudge moves the value.
    EXPECT_GT (*up, current);
    // The bound allows at most two ulps of the normalised value above the current one.
    EXPECT_LE (*up, std::nextafter (std::nextafter (current, 1.0f), 1.0f));
    EXPECT_EQ (*down, std::nextafter (current, 0.0f));
}
} // namespace vdr::test
