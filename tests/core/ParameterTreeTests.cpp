/*
 * Tests the free functions that read, write, validate and migrate a saved parameter tree, each
 * checked against the current state of a real parameter host. The fixture copies the host's state
 * once into `current`. Each test builds a saved tree from it by removing PARAM children or
 * overwriting their "value" property, then runs the function with `current` as the reference for a
 * complete tree. Migration results are also passed through isValidParameterTree, so migration and
 * validation must agree on the full set of 66 parameters.
 */
#include <gtest/gtest.h>

#include "core/ParameterTree.h"
#include "core/ParameterTreeMigration.h"
#include "support/SavedStateFixtures.h"

#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using Values = std::vector<std::pair<const char*, double>>;

class ParameterTreeTest : public ::testing::Test
{
protected:
    // Matches direct children only, by their "id" property; when no child matches, the result is
    // an invalid tree.
    static juce::ValueTree child (const juce::ValueTree& tree, const char* id)
    {
        return tree.getChildWithProperty ("id", id);
    }

    /** The full current tree without the given parameters and with the given values saved. */
    juce::ValueTree savedTree (std::initializer_list<const char*> missing, const Values& saved = {}) const
    {
        // Works on a deep copy, so `current` stays the unchanged reference for every later call in
        // the same test.
        auto tree = current.createCopy();
        for (const auto* id : missing)
            tree.removeChild (child (tree, id), nullptr);
        for (const auto& [id, value] : saved)
            child (tree, id).setProperty ("value", value, nullptr);
        return tree;
    }

    // Member order matters: `current` is initialised from `host.state`, so `host` must be
    // declared, and therefore constructed, above it.
    vdr::test::RealParameterHost host;
    const juce::ValueTree current = host.state.copyState();
};
} // namespace

TEST_F (ParameterTreeTest, SettingAValueOnlyAddsParametersTheSavedTreeLacks)
{
    // The saved tree lacks reverbDryWet and holds -12 for masterGainDb, so the calls below cover
    // both an existing and a missing parameter.
    auto saved = savedTree ({ "reverbDryWet" }, { { "masterGainDb", -12.0 } });

    // An existing parameter keeps its saved value, and the call still reports success.
    EXPECT_TRUE (vdr::setParameterValueInTree (saved, current, "masterGainDb", 3.0));
    EXPECT_EQ ((double) child (saved, "masterGainDb").getProperty ("value"), -12.0);

    // The missing parameter is added with the new value as a PARAM child, which brings the count
    // back to the full 66. It is a new node, not the node taken from `current`.
    EXPECT_TRUE (vdr::setParameterValueInTree (saved, current, "reverbDryWet", 0.25));
    EXPECT_EQ ((double) child (saved, "reverbDryWet").getProperty ("value"), 0.25);
    EXPECT_TRUE (child (saved, "reverbDryWet").hasType ("PARAM"));
    EXPECT_EQ (saved.getNumChildren(), 66);
    EXPECT_FALSE (child (current, "reverbDryWet").getParent() == saved);

    // An id unknown to both trees returns false and adds nothing.
    EXPECT_FALSE (vdr::setParameterValueInTree (saved, current, "noSuchParameter", 1.0));
    EXPECT_EQ (saved.getNumChildren(), 66);

    // A parameter only the saved tree has is left alone and counts as present.
    auto currentWithout = savedTree ({ "polyphony" });
    // `currentWithout` lacks polyphony but the saved tree has it, so the call succeeds without
    // needing the reference.
    EXPECT_TRUE (vdr::setParameterValueInTree (saved, currentWithout, "polyphony", 3.0));
}

TEST_F (ParameterTreeTest, GettingAValueFallsBackToTheDefault)
{
    // The three lookups below cover a present value (0, not the fallback 1), a missing child, and
    // a child whose value property alone was removed.
    auto saved = savedTree ({ "envelopeCurve" }, { { "filterEnvelopeCurve", 0.0 } });
    child (saved, "sustain").removeProperty ("value", nullptr);

    EXPECT_EQ (vdr::getParameterValueFromTree (saved, "filterEnvelopeCurve", 1.0), 0.0);
    EXPECT_EQ (vdr::getParameterValueFromTree (saved, "envelopeCurve", 1.0), 1.0);
    EXPECT_EQ (vdr::getParameterValueFromTree (saved, "sustain", 0.5), 0.5);
}

TEST_F (ParameterTreeTest, AcceptsACompleteTreeOfLegalValues)
{
    // The host's own unmodified state must pass.
    EXPECT_TRUE (vdr::isValidParameterTree (current, host.state));

    // 440.01 is accepted here while 440.005 is refused below, so the pitch check is stricter than
    // a plain range test.
    auto saved = savedTree ({}, { { "standardPitchA4Hz", 440.01 }, { "standardPitchCents", -1200.0 }, { "masterGainDb", 12.0 } });
    // An int, a bool and an int64 stored in the var all count as numeric values, unlike the text
    // "0.5" that is refused below.
    child (saved, "polyphony").setProperty ("value", 12, nullptr);
    child (saved, "reverbEnabled").setProperty ("value", true, nullptr);
    child (saved, "sampleBitDepth").setProperty ("value", (juce::int64) 8, nullptr);
    EXPECT_TRUE (vdr::isValidParameterTree (saved, host.state));
}

TEST_F (ParameterTreeTest, RefusesTreesThatCannotReplaceTheParameterState)
{
    // Each row damages a fresh copy of `current` in exactly one way, and each damage alone must
    // make the tree invalid.
    struct Row { const char* name; std::function<void (juce::ValueTree&)> damage; };
    const Row rows[] = {
        { "65 children", [this] (auto& t) { t.removeChild (child (t, "saturationOutputDb"), nullptr); } },
        { "67 children", [] (auto& t) { t.appendChild (t.getChild (0).createCopy(), nullptr); } },
        { "a duplicate id", [this] (auto& t) { child (t, "polyphony").setProperty ("id", "masterGainDb", nullptr); } },
        { "masterGainDb 30000", [this] (auto& t) { child (t, "masterGainDb").setProperty ("value", 30000.0, nullptr); } },
        { "below the range", [this] (auto& t) { child (t, "sustain").setProperty ("value", -0.001, nullptr); } },
        { "standardPitchA4Hz 440.005", [this] (auto& t) { child (t, "standardPitchA4Hz").setProperty ("value", 440.005, nullptr); } },
        { "polyphony 2.5", [this] (auto& t) { child (t, "polyphony").setProperty ("value", 2.5, nullptr); } },
        { "a child that is not a PARAM", [] (auto& t) {
              // The child at index 3 is replaced in place by an OTHER node with the same
              // properties, so only the node type differs.
              auto other = t.getChild (3).createCopy();
              auto renamed = juce::ValueTree ("OTHER");
              renamed.copyPropertiesFrom (other, nullptr);
              t.removeChild (3, nullptr);
              t.addChild (renamed, 3, nullptr); } },
        { "NaN", [this] (auto& t) { child (t, "lfoRateHz").setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr); } },
        { "infinity", [this] (auto& t) { child (t, "lfoDelayMs").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr); } },
        { "a value beyond float", [this] (auto& t) { child (t, "lfoDelayMs").setProperty ("value", 1.0e300, nullptr); } },
        { "a text value", [this] (auto& t) { child (t, "sustain").setProperty ("value", "0.5", nullptr); } },
        { "a missing value", [this] (auto& t) { child (t, "sustain").removeProperty ("value", nullptr); } },
        { "an empty id", [this] (auto& t) { child (t, "sustain").setProperty ("id", "", nullptr); } },
        { "an unknown id", [this] (auto& t) { child (t, "sustain").setProperty ("id", "sustainLevel", nullptr); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto saved = current.createCopy();
        row.damage (saved);
        EXPECT_FALSE (vdr::isValidParameterTree (saved, host.state));
    }

    // A root of another type with identical children is refused, so the root type is checked as
    // well as the children.
    juce::ValueTree otherType ("PARAMS");
    for (const auto& c : current)
        otherType.appendChild (c.createCopy(), nullptr);
    EXPECT_FALSE (vdr::isValidParameterTree (otherType, host.state));
}

TEST_F (ParameterTreeTest, MigrationsAddWhatEachOlderVersionLacked)
{
    // `missing` ids are removed and `saved` values are written before migrating from `version`.
    // Afterwards each `expected` value is read back.
    struct Row
    {
        const char* name;
        int version;
        std::vector<const char*> missing;
        Values saved;
        Values expected;
    };

    // Most rows start from this list. The row that keeps a saved reverbDryWet removes only
    // reverbEnabled.
    const std::vector<const char*> reverb { "reverbEnabled", "reverbDryWet", "reverbRoomSize", "reverbDamping", "reverbWidth", "reverbFreeze" };
    // Removed in addition for every row whose version is below 10.
    const std::vector<const char*> version10 { "lfoEnabled", "standardPitchInputMode", "standardPitchCents", "standardPitchA4Hz",
                                               "standardPitchCrystalKHz", "filterEnabled", "filterEnvelopeAmountOctaves",
                                               "filterEnvelopeAttackMs", "filterEnvelopeDecayMs", "filterEnvelopeSustain",
                                               "filterEnvelopeReleaseMs", "filterEnvelopeCurve", "irEnabled", "saturationEnabled",
                                               "retriggerCutoffEnabled", "retriggerCutoffMs", "triggerDelayMs", "envelopeDecayCurve",
                                               "envelopeReleaseCurve", "envelopeReleaseMinimumLevel", "filterEnvelopeDecayCurve",
                                               "filterEnvelopeReleaseCurve" };
    // Copies `a` and appends `b`; for example, with (reverb, { "filterVelocityMode" }) yields
    // seven ids.
    auto with = [] (std::vector<const char*> a, std::initializer_list<const char*> b) { a.insert (a.end(), b); return a; };

    const Row rows[] = {
        { "version 14 lacks the reverb", 14, with (reverb, {}), { { "filterVelocityMode", 1.0 } },
          { { "reverbEnabled", 0.0 }, { "reverbDryWet", 0.25 }, { "reverbRoomSize", 0.5 }, { "reverbDamping", 0.5 },
            { "reverbWidth", 1.0 }, { "reverbFreeze", 0.0 }, { "filterVelocityMode", 1.0 } } },
        { "a saved reverb value survives", 14, { "reverbEnabled" }, { { "reverbDryWet", 0.8 } },
          { { "reverbEnabled", 0.0 }, { "reverbDryWet", 0.8 } } },
        { "version 13 lacks the filter velocity mode", 13, with (reverb, { "filterVelocityMode" }), {},
          { { "filterVelocityMode", 0.0 }, { "sampleFirOrder", 0.0 } } },
        { "version 12 FIR mode 4 becomes mode 1 with order 3", 12, with (reverb, { "filterVelocityMode", "sampleFirOrder" }),
          { { "sampleInterpolationMode", 4.0 } }, { { "sampleInterpolationMode", 1.0 }, { "sampleFirOrder", 3.0 } } },
        { "version 12 mode 2 keeps its mode and gets order 0", 12, with (reverb, { "filterVelocityMode", "sampleFirOrder" }),
          { { "sampleInterpolationMode", 2.0 } }, { { "sampleInterpolationMode", 2.0 }, { "sampleFirOrder", 0.0 } } },
        { "a saved FIR order survives the mode split", 12, with (reverb, { "filterVelocityMode" }),
          { { "sampleInterpolationMode", 4.0 }, { "sampleFirOrder", 7.0 } },
          { { "sampleInterpolationMode", 1.0 }, { "sampleFirOrder", 7.0 } } },
        { "version 11 lacks the post filter", 11,
          with (reverb, { "filterVelocityMode", "sampleFirOrder", "reducerPostFilterEnabled", "reducerPostFilterCutoffPercent", "reducerPostFilterSlope" }),
          {}, { { "reducerPostFilterEnabled", 0.0 }, { "reducerPostFilterCutoffPercent", 100.0 }, { "reducerPostFilterSlope", 1.0 } } },
        { "version 10 lacks the velocity minimum", 10,
          with (reverb, { "filterVelocityMode", "sampleFirOrder", "reducerPostFilterEnabled", "reducerPostFilterCutoffPercent",
                          "reducerPostFilterSlope", "filterVelocityMinimumPercent" }),
          {}, { { "filterVelocityMinimumPercent", 100.0 } } },
        { "version 9 splits envelopeCurve 0 into the decay and release curves", 9,
          with (reverb, { "filterVelocityMode", "sampleFirOrder", "reducerPostFilterEnabled", "reducerPostFilterCutoffPercent",
                          "reducerPostFilterSlope", "filterVelocityMinimumPercent" }),
          { { "envelopeCurve", 0.0 }, { "sampleBitDepth", 8.0 } },
          { { "envelopeDecayCurve", 0.0 }, { "envelopeReleaseCurve", 0.0 }, { "envelopeReleaseMinimumLevel", 0.0 },
            { "filterEnvelopeCurve", 1.0 }, { "filterEnvelopeDecayCurve", 1.0 }, { "filterEnvelopeReleaseCurve", 1.0 },
            { "standardPitchA4Hz", 440.0 }, { "standardPitchCrystalKHz", 32000.0 }, { "filterEnvelopeReleaseMs", 250.0 },
            { "lfoEnabled", 1.0 }, { "irEnabled", 1.0 }, { "sampleBitDepth", 8.0 } } },
        { "version 6 lacks the far response and the interpolation mode", 6,
          with (reverb, { "filterVelocityMode", "sampleFirOrder", "reducerPostFilterEnabled", "reducerPostFilterCutoffPercent",
                          "reducerPostFilterSlope", "filterVelocityMinimumPercent", "sampleInterpolationMode", "farIrIndex", "irDistanceMix" }),
          { { "sampleBitDepth", 8.0 } },
          { { "sampleInterpolationMode", 1.0 }, { "sampleFirOrder", 0.0 }, { "farIrIndex", 0.0 }, { "irDistanceMix", 0.0 },
            { "sampleBitDepth", 8.0 } } },
        { "version 5 lacks the sample bit depth", 5,
          with (reverb, { "filterVelocityMode", "sampleFirOrder", "reducerPostFilterEnabled", "reducerPostFilterCutoffPercent",
                          "reducerPostFilterSlope", "filterVelocityMinimumPercent", "sampleInterpolationMode", "farIrIndex",
                          "irDistanceMix", "sampleBitDepth" }),
          {}, { { "sampleBitDepth", 16.0 } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto saved = current.createCopy();
        for (const auto* id : row.missing)
            saved.removeChild (child (saved, id), nullptr);
        // Rows below version 10 also lose the version10 ids, so their migrations must restore
        // those as well.
        if (row.version < 10)
            for (const auto* id : version10)
                saved.removeChild (child (saved, id), nullptr);
        for (const auto& [id, value] : row.saved)
            child (saved, id).setProperty ("value", value, nullptr);

        // ASSERT returns from the whole test body, so a failed migration also skips every later
        // row.
        ASSERT_TRUE (vdr::migrateParameterTree (saved, current, row.version));

        for (const auto& [id, value] : row.expected)
            EXPECT_EQ (vdr::getParameterValueFromTree (saved, id, -999.0), value) << id;
        // Every migrated tree must also be complete and valid, not just hold the expected values.
        EXPECT_TRUE (vdr::isValidParameterTree (saved, host.state));
    }
}

TEST_F (ParameterTreeTest, MigrationsOfTheCurrentVersionChangeNothing)
{
    auto saved = savedTree ({ "reverbWidth" }, { { "sampleInterpolationMode", 2.0 } });
    const auto before = saved.createCopy();

    // At version 15 even the missing reverbWidth is not added: the tree must stay equivalent to
    // its copy.
    ASSERT_TRUE (vdr::migrateParameterTree (saved, current, 15));
    EXPECT_TRUE (saved.isEquivalentTo (before));
}

TEST_F (ParameterTreeTest, MigrationFailsWhenTheCurrentTreeLacksAnAddedParameter)
{
    auto saved = savedTree ({ "reverbFreeze" });
    // The reference lacks reverbFreeze, which a version 14 migration has to add, so the migration
    // must report failure.
    auto currentWithout = savedTree ({ "reverbFreeze" });

    EXPECT_FALSE (vdr::migrateParameterTree (saved, currentWithout, 14));
}
