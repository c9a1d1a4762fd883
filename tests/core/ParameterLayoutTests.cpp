/*
 * Checks the processor's parameter layout against the shared expected table: count, order, ids,
 * kinds, ranges, skews, defaults, names, labels and choices, index by index. Two further tests
 * check that each skewed range lands on its centre value at half travel, and that stepped
 * parameters round written values to their step. Each test builds its own processor, so no state
 * carries between them.
 */
#include <gtest/gtest.h>

#include "parameters/ParameterLayout.h"
#include "core/PluginProcessor.h"
#include "support/ExpectedParameterTable.h"

#include <cmath>
#include <set>
#include <string>

namespace
{
using vdr::test::ExpectedParameter;
using Kind = ExpectedParameter::Kind;

juce::RangedAudioParameter* findParameter (VelnoraDravoKeysAudioProcessor& processor, const char* id)
{
    return processor.parameters.getParameter (id);
}

// Maps the table's kind to the JUCE parameter class it must be by trying a dynamic_cast; a null
// parameter or a different class gives false, as does a kind value outside the four enumerators,
// which falls through the switch.
bool hasKind (juce::AudioProcessorParameter* parameter, Kind kind)
{
    switch (kind)
    {
        case Kind::real:   return dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        case Kind::whole:  return dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr;
        case Kind::choice: return dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
        case Kind::toggle: return dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
    }
    return false;
}
} // namespace

TEST (ParameterLayout, HostSeesTheSixtySixParametersOfTheTableInOrder)
{
    VelnoraDravoKeysAudioProcessor processor;
    const auto& expected = vdr::test::expectedParameters();
    const auto& hosted = processor.getParameters();

    // The table, the host's list and vdr::parameterIds must all hold 66 entries, so the one index
    // i below can address all three without going out of range.
    ASSERT_EQ (expected.size(), 66u);
    ASSERT_EQ (hosted.size(), 66);
    ASSERT_EQ (vdr::parameterIds.size(), expected.size());

    std::set<std::string> seenIds;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.id);
        // The host hands back plain AudioProcessorParameter pointers; the cast to
        // RangedAudioParameter is needed to reach the normalisable range, and a null result means
        // the parameter is not a ranged one.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hosted[(int) i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), juce::String (row.id));
        EXPECT_STREQ (vdr::parameterIds[i], row.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // std::set::insert reports false in .second when the id was already present, which catches
        // two rows sharing one id.
        EXPECT_TRUE (seenIds.insert (row.id).second) << "duplicate id";
        EXPECT_TRUE (hasKind (parameter, row.kind));

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.minimum);
        EXPECT_FLOAT_EQ (range.end, row.maximum);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        // A centre of zero in the table marks an unskewed range. Otherwise the skew is worked out
        // the way setSkewForCentre does it, in float so the comparison matches the stored
        // precision: a range 0..100 with centre 25 gives log 0.5 / log 0.25 = 0.5.
        if (row.centre != 0.0f)
        {
            const float singlePrecisionSkew = std::log (0.5f) / std::log ((row.centre - row.minimum) / (row.maximum - row.minimum));
            EXPECT_FLOAT_EQ (range.skew, singlePrecisionSkew);
            EXPECT_FALSE (range.symmetricSkew);
        }
        else
        {
            EXPECT_EQ (range.skew, 1.0f);
        }

        // The default is compared after a round trip through its normalised value, with a
        // tolerance of 1e-6 scaled by the default's size but never below 1e-6; a default of 440
        // may differ by 0.00044.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue,
                     1.0e-6f * juce::jmax (1.0f, std::abs (row.defaultValue)));

        // 1024 is a length no name reaches, so the full name is compared rather than a shortened
        // one.
        EXPECT_STREQ (parameter->getName (1024).toRawUTF8(), row.name);
        EXPECT_STREQ (parameter->getLabel().toRawUTF8(), row.label);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            ASSERT_EQ (choice->choices.size(), (int) row.choices.size());
            for (int c = 0; c < choice->choices.size(); ++c)
                EXPECT_STREQ (choice->choices[c].toRawUTF8(), row.choices[(size_t) c]) << "choice " << c;
        }
        else
        {
            EXPECT_TRUE (row.choices.empty());
        }
    }
}

// With a skew set from a centre, convertFrom0to1 (0.5) gives min + (max - min) · 0.5^(1/skew),
// which is the centre itself; each row here is a centre value, checked to a relative 1e-5.
TEST (ParameterLayout, SkewedRangesPutTheirCentreValueAtHalfTravel)
{
    VelnoraDravoKeysAudioProcessor processor;
    const struct { const char* id; float valueAtHalf; } rows[] = {
        { "filterCutoffHz", 2000.0f },
        { "attackMs", 50.0f },
        { "decayMs", 500.0f },
        { "releaseMs", 500.0f },
        { "filterEnvelopeAttackMs", 500.0f },
        { "filterEnvelopeDecayMs", 500.0f },
        { "filterEnvelopeReleaseMs", 500.0f },
        { "retriggerCutoffMs", 100.0f },
        { "triggerDelayMs", 100.0f },
        { "lfoRateHz", 5.0f },
        { "filterQ", 0.8f },
    };
    for (const auto& row : rows)
    {
        auto* parameter = findParameter (processor, row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_NEAR (parameter->convertFrom0to1 (0.5f), row.valueAtHalf, row.valueAtHalf * 1.0e-5f) << row.id;
    }
}

// Each value is written through its normalised form and read back from the state's raw atomic; the
// test expects it rounded to the nearest step, e.g. polyphony 7.4 held as 7 and -12.6 cents held
// as -13.
TEST (ParameterLayout, SteppedParametersHoldOnlyLegalValues)
{
    VelnoraDravoKeysAudioProcessor processor;
    const struct { const char* id; float written; float held; float tolerance; } rows[] = {
        { "standardPitchCents", 12.4f, 12.0f, 0.0f },
        { "standardPitchCents", -12.6f, -13.0f, 0.0f },
        { "standardPitchA4Hz", 441.234f, 441.23f, 1.0e-4f },
        { "standardPitchA4Hz", 441.236f, 441.24f, 1.0e-4f },
        // A float near 20000 is only good to about 0.002, so the 0.001 kHz step is checked to
        // the resolution the parameter can hold.
        { "standardPitchCrystalKHz", 20000.1234f, 20000.123f, 0.002f },
        { "standardPitchCrystalKHz", 20000.4996f, 20000.5f, 0.002f },
        { "filterVelocityMinimumPercent", 55.4f, 55.0f, 0.0f },
        { "filterVelocityMinimumPercent", 55.6f, 56.0f, 0.0f },
        { "reducerPostFilterCutoffPercent", 150.4f, 150.0f, 0.0f },
        { "reducerPostFilterCutoffPercent", 399.7f, 400.0f, 0.0f },
        { "polyphony", 7.4f, 7.0f, 0.0f },
        { "reducerSampleRateHz", 44100.3f, 44100.0f, 0.0f },
    };
    for (const auto& row : rows)
    {
        auto* parameter = findParameter (processor, row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (row.written));
        const float held = processor.parameters.getRawParameterValue (row.id)->load();
        EXPECT_NEAR (held, row.held, row.tolerance) << row.id << " written as " << row.written;
    }
}
