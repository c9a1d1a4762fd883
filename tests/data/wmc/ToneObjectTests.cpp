/*
 * Checks the two ways a tone snapshot becomes a JSON object and back. The catalog writer and
 * strict reader in wmc round the reducer rate and reject the first bad member. The preset writer
 * and lenient reader keep the rate and saturate or skip bad values. Most tests start from a tone
 * that differs from the defaults in every field, then write it, edit the object, read it back and
 * compare the stored bits field by field. A last table checks checkParameterSnapshot, the range
 * check that the lenient reader's output must still pass.
 */
#include "ContainerFixtures.h"

#include "data/wmc/ToneMembers.h"
#include "data/wmc/ToneObject.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace vdr
{

namespace
{
/** A tone that differs from the defaults in every member, inside every range. */
ParameterSnapshot unusualTone()
{
    // forEachParameterField passes each field with its index, and that index picks the member's
    // rule from toneMemberRules, so both must list members in the same order. Switches are
    // flipped. Integers go to their minimum, or to their maximum when the current value already is
    // the minimum. Floats go to a point about 31 percent of the way from minimum to maximum,
    // strictly inside the range.
    ParameterSnapshot t;
    const auto& rules = toneMemberRules();
    forEachParameterField (t, [&] (int index, auto& field)
    {
        using Field = std::decay_t<decltype (field)>;
        const auto& r = rules[(std::size_t) index];
        if constexpr (std::is_same_v<Field, bool>)
            field = ! field;
        else if constexpr (std::is_same_v<Field, int>)
            field = field == (int) r.minimum ? (int) r.maximum : (int) r.minimum;
        else
            field = (float) (r.minimum + (r.maximum - r.minimum) * 0.3141592653589793);
    });
    // These two are pinned after the loop because the readers rewrite some values. The legacy
    // interpolation mode 4 is read as 1, and rates are rounded to whole hertz, so a whole 22050
    // keeps round trips exact.
    t.sampleInterpolationMode = 2;
    t.reducerSampleRateHz = 22050.0f;
    return t;
}

// The clone is a separate object, so a row can add, change or remove properties without touching
// the written base that later rows copy again.
juce::DynamicObject::Ptr copyOf (const juce::var& object)
{
    return object.getDynamicObject()->clone();
}

// Compares the stored bits of every field, so floats must come back exactly, not just
// approximately.
bool sameBits (const ParameterSnapshot& a, const ParameterSnapshot& b)
{
    return test::toneFieldBits (a) == test::toneFieldBits (b);
}
} // namespace

TEST (ToneObject, CatalogTonesRoundTripThroughJsonTextExceptTheRoundedRate)
{
    auto tone = unusualTone();
    // A fractional rate exposes the catalog writer's rounding, while every other field must
    // survive unchanged.
    tone.reducerSampleRateHz = 22050.6f;

    // The text keeps up to 15 decimal places, and the bit comparison below shows this is enough
    // for each float member to parse back unchanged.
    const auto text = juce::JSON::toString (wmc::writeToneObject (tone), false, 15);
    ParameterSnapshot read;
    const auto result = wmc::readToneObject (*juce::JSON::parse (text).getDynamicObject(), read);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // 22050.6 is rounded to 22051 on writing, so the expectation is moved to the one value allowed
    // to differ.
    tone.reducerSampleRateHz = 22051.0f;
    EXPECT_TRUE (sameBits (read, tone));
}

TEST (ToneObject, RequiredMembersAloneGiveDefaultsAndCurvesFollowTheirMainCurve)
{
    auto tone = unusualTone();
    // The main envelope curve is set to 0 so the missing decay and release curves can be seen to
    // copy it.
    tone.envelopeCurve = 0;
    auto object = copyOf (wmc::writeToneObject (tone));

    // Every member not marked requiredInCatalog is removed, and exactly 28 must remain, which pins
    // the number of required members.
    for (std::size_t i = 0; i < parameterIds.size(); ++i)
        if (! toneMemberRules()[i].requiredInCatalog)
            object->removeProperty (parameterIds[i]);
    ASSERT_EQ (object->getProperties().size(), 28);

    ParameterSnapshot read;
    ASSERT_TRUE (wmc::readToneObject (*object, read).wasOk());

    // Absent members take their defaults, except the curves. The envelope decay and release curves
    // copy the main envelope curve read from the object. The filter envelope decay curve copies
    // the filter envelope curve, which is itself absent and so default.
    const ParameterSnapshot defaults;
    EXPECT_EQ (read.polyphony, tone.polyphony);
    EXPECT_EQ (read.envelopeDecayCurve, 0);
    EXPECT_EQ (read.envelopeReleaseCurve, 0);
    EXPECT_EQ (read.filterEnvelopeCurve, defaults.filterEnvelopeCurve);
    EXPECT_EQ (read.filterEnvelopeDecayCurve, defaults.filterEnvelopeCurve);
    EXPECT_EQ (read.reverbEnabled, defaults.reverbEnabled);
    EXPECT_EQ (read.standardPitchA4Hz, defaults.standardPitchA4Hz);
    EXPECT_EQ (read.sampleFirOrder, defaults.sampleFirOrder);
}

// Each row breaks one thing in a copy of a valid object, and the strict reader must fail with that
// member's message. A missing number and a null number give different messages, while a missing,
// null or numeric switch all give the same one.
TEST (ToneObject, StrictReadingNamesTheFirstBadMemberAndKeepsTheTarget)
{
    using Change = std::function<void (juce::DynamicObject&)>;
    struct Row { const char* name; Change change; const char* message; };
    // The rate row uses 3999.6, which would round to 4000, yet it fails, so the range is checked
    // before rounding. In the last row saturationMix is also bad, but polyphony comes earlier in
    // the layout and is the one named.
    const Row rows[] = {
        { "fractional polyphony", [] (auto& o) { o.setProperty ("polyphony", 24.5); }, "Catalog property must be an integer: polyphony" },
        { "null switch", [] (auto& o) { o.setProperty ("reverbEnabled", juce::var()); }, "Missing or invalid boolean catalog property: reverbEnabled" },
        { "required switch missing", [] (auto& o) { o.removeProperty ("reducerEnabled"); }, "Missing or invalid boolean catalog property: reducerEnabled" },
        { "gain beyond the float range", [] (auto& o) { o.setProperty ("masterGainDb", 1e39); }, "Invalid numeric catalog property: masterGainDb" },
        { "gain below its range", [] (auto& o) { o.setProperty ("masterGainDb", -40); }, "Invalid numeric catalog property: masterGainDb" },
        { "required number missing", [] (auto& o) { o.removeProperty ("attackMs"); }, "Missing numeric catalog property: attackMs" },
        { "required number null", [] (auto& o) { o.setProperty ("attackMs", juce::var()); }, "Invalid numeric catalog property: attackMs" },
        { "number as text", [] (auto& o) { o.setProperty ("decayMs", "120"); }, "Invalid numeric catalog property: decayMs" },
        { "switch as number", [] (auto& o) { o.setProperty ("lfoEnabled", 1); }, "Missing or invalid boolean catalog property: lfoEnabled" },
        { "interpolation 5", [] (auto& o) { o.setProperty ("sampleInterpolationMode", 5); }, "Invalid numeric catalog property: sampleInterpolationMode" },
        { "rate below 4000 before rounding", [] (auto& o) { o.setProperty ("reducerSampleRateHz", 3999.6); }, "Invalid numeric catalog property: reducerSampleRateHz" },
        { "first failure in layout order wins", [] (auto& o) { o.setProperty ("saturationMix", 2); o.setProperty ("polyphony", 0); },
          "Invalid numeric catalog property: polyphony" },
    };

    const auto base = wmc::writeToneObject (unusualTone());
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto object = copyOf (base);
        row.change (*object);
        ParameterSnapshot target;
        // 7 is a sentinel: a failed read must leave it in place, so the reader writes nothing into
        // the target unless every member passes.
        target.polyphony = 7;
        EXPECT_EQ (wmc::readToneObject (*object, target).getErrorMessage(), row.message);
        EXPECT_EQ (target.polyphony, 7);
    }
}

TEST (ToneObject, LegacyInterpolationAndTheSampleRateAreNormalisedByBothReaders)
{
    struct Row { int mode, order; double rate; int expectedMode, expectedOrder; float expectedRate; };
    // Mode 4 is read as mode 1, an FIR order of 0 with it becomes 3 and an order of 8 is kept, and
    // mode 2 keeps order 0. Rates round to the nearest whole hertz (22050.5 to 22051, 22050.4 to
    // 22050), and 4000 sits on the lower bound and is accepted.
    const Row rows[] = {
        { 4, 0, 22050.5, 1, 3, 22051.0f },
        { 4, 8, 22050.4, 1, 8, 22050.0f },
        { 2, 0, 4000.0, 2, 0, 4000.0f },
    };

    for (const auto& row : rows)
    {
        // mode * 100 + order gives 400, 408 and 200, one distinct trace key per row.
        SCOPED_TRACE (row.mode * 100 + row.order);
        auto object = copyOf (wmc::writeToneObject (unusualTone()));
        object->setProperty ("sampleInterpolationMode", row.mode);
        object->setProperty ("sampleFirOrder", row.order);
        object->setProperty ("reducerSampleRateHz", row.rate);

        ParameterSnapshot strict, lenient;
        ASSERT_TRUE (wmc::readToneObject (*object, strict).wasOk());
        presets::readAudioObject (*object, lenient);

        // The strict and the lenient reader must normalise in the same way.
        for (const auto* t : { &strict, &lenient })
        {
            EXPECT_EQ (t->sampleInterpolationMode, row.expectedMode);
            EXPECT_EQ (t->sampleFirOrder, row.expectedOrder);
            EXPECT_EQ (t->reducerSampleRateHz, row.expectedRate);
        }
    }
}

TEST (ToneObject, CatalogWriterRoundsTheRateWhileThePresetWriterKeepsIt)
{
    ParameterSnapshot tone;
    tone.reducerSampleRateHz = 22050.6f;
    EXPECT_EQ ((double) wmc::writeToneObject (tone)["reducerSampleRateHz"], 22051.0);
    // The preset writer keeps the float's own value widened to double, which is not exactly
    // 22050.6, so the expectation widens the same float.
    EXPECT_EQ ((double) presets::writeAudioObject (tone)["reducerSampleRateHz"], (double) 22050.6f);

    const auto written = wmc::writeToneObject (tone);
    const auto& properties = written.getDynamicObject()->getProperties();
    // The catalog writer emits one property per parameter, in parameterIds order, with integers
    // stored as int, switches as bool and floats as double.
    ASSERT_EQ (properties.size(), parameterCount);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ (properties.getName (i).toString(), parameterIds[(std::size_t) i]);
    EXPECT_TRUE (written["polyphony"].isInt());
    EXPECT_TRUE (written["reverbEnabled"].isBool());
    EXPECT_TRUE (written["masterGainDb"].isDouble());
}

TEST (ToneObject, LenientReadingKeepsAbsentMembersAndSaturatesWhatValidationMustReject)
{
    // Each value here is one the strict reader rejects; the lenient reader stores what it can
    // instead of failing.
    juce::DynamicObject audio;
    audio.setProperty ("polyphony", 24.5);
    audio.setProperty ("reverbEnabled", juce::var());
    audio.setProperty ("masterGainDb", 1e39);
    audio.setProperty ("filterEnvelopeCurve", 0);
    audio.setProperty ("irIndex", -3.5);

    ParameterSnapshot read;
    presets::readAudioObject (audio, read);

    const ParameterSnapshot defaults;
    // 24.5 and -3.5 are not integers; the positive one saturates to the int maximum and the
    // negative one to the minimum.
    EXPECT_EQ (read.polyphony, std::numeric_limits<int>::max());
    EXPECT_EQ (read.irIndex, std::numeric_limits<int>::min());
    // A null switch keeps the target's default, and 1e39, beyond the float range, becomes
    // infinity.
    EXPECT_EQ (read.reverbEnabled, defaults.reverbEnabled);
    EXPECT_TRUE (std::isinf (read.masterGainDb));
    // The filter envelope curve of 0 is copied into its absent decay and release curves. The main
    // envelope curve is absent, so the envelope decay curve follows the default main curve.
    EXPECT_EQ (read.filterEnvelopeDecayCurve, 0);
    EXPECT_EQ (read.filterEnvelopeReleaseCurve, 0);
    EXPECT_EQ (read.envelopeDecayCurve, defaults.envelopeCurve);
    // The saturated result must then fail the range check.
    EXPECT_FALSE (checkParameterSnapshot (read).wasOk());

    ParameterSnapshot empty;
    // An empty object changes nothing, so every field keeps its default bits.
    presets::readAudioObject (juce::DynamicObject(), empty);
    EXPECT_TRUE (sameBits (empty, defaults));
}

TEST (ToneObject, RangeCheckCoversNumbersAndIntegersButNotSwitches)
{
    using Change = std::function<void (ParameterSnapshot&)>;
    struct Row { const char* name; Change change; bool ok; };
    // All failures share one message. The bounds are inclusive and compared in float: an attack of
    // exactly 0.1 passes, while the float just below it, taken with nextafter, fails. Legacy mode
    // 4 passes the range check.
    const Row rows[] = {
        { "defaults", [] (auto&) {}, true },
        { "slowest LFO as a float", [] (auto& t) { t.lfoRateHz = 0.01f; }, true },
        { "legacy interpolation", [] (auto& t) { t.sampleInterpolationMode = 4; }, true },
        { "shortest attack", [] (auto& t) { t.attackMs = 0.1f; }, true },
        { "not a number", [] (auto& t) { t.sustain = std::numeric_limits<float>::quiet_NaN(); }, false },
        { "infinite cutoff", [] (auto& t) { t.filterCutoffHz = std::numeric_limits<float>::infinity(); }, false },
        { "negative integer", [] (auto& t) { t.reducerMode = -1; }, false },
        { "too many voices", [] (auto& t) { t.polyphony = 65; }, false },
        { "rate above range", [] (auto& t) { t.reducerSampleRateHz = 192001.0f; }, false },
        { "just below the attack range", [] (auto& t) { t.attackMs = std::nextafter (0.1f, 0.0f); }, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ParameterSnapshot t;
        row.change (t);
        const auto result = checkParameterSnapshot (t);
        EXPECT_EQ (result.wasOk(), row.ok);
        if (! row.ok)
            EXPECT_EQ (result.getErrorMessage(), "Tone parameter is non-finite or outside its supported range");
    }
}
} // namespace vdr
