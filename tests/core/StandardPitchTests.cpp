/*
 * Checks how a standard pitch converts between three input units: a cents offset, an A4 frequency
 * in Hz and a crystal frequency in kHz. It also checks the processor's sync, which rewrites the
 * two inactive units from the active one. Table rows first run through the free conversion
 * functions. The fixture then drives a real processor: it sets parameters through the host path
 * and calls runValueSettling as one sync tick, while a listener records which parameters that tick
 * wrote. Later tests cover a transaction that holds the sync off, the timer that runs it with no
 * tick called, and a sweep showing that a settled tuning is never rewritten.
 */
#include <gtest/gtest.h>

#include "parameters/ParameterSnapshot.h"
#include "core/PluginProcessor.h"
#include "parameters/StandardPitch.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>

TEST (StandardPitch, EachInputModeGivesItsOffsetInCents)
{
    // Mode 0 reads the cents field, 1 the A4 field and 2 the crystal field, and any other mode
    // falls back to cents. The unused fields hold values that would give a different answer, so a
    // row fails if the wrong field is read. The rows fit one octave per doubling: 880 Hz and 64000
    // kHz give 1200, 220 Hz and 16000 kHz give -1200, and each unit is clamped to that one-octave
    // range.
    const struct { const char* name; int mode; float cents, a4Hz, crystalKHz; float expected; float tolerance; } rows[] = {
        { "A4 440", 1, 55.0f, 440.0f, 20000.0f, 0.0f, 0.0f },
        { "A4 442 stays fractional", 1, 0.0f, 442.0f, 32000.0f, 7.851412f, 1.0e-5f },
        { "A4 880", 1, 0.0f, 880.0f, 32000.0f, 1200.0f, 1.0e-4f },
        { "A4 220", 1, 0.0f, 220.0f, 32000.0f, -1200.0f, 1.0e-4f },
        { "A4 above the range is clamped", 1, 0.0f, 1000.0f, 32000.0f, 1200.0f, 1.0e-4f },
        { "A4 is read at 0.01 Hz, halves up", 1, 0.0f, 441.995f, 32000.0f, 7.851412f, 1.0e-5f },
        { "crystal 32000", 2, 99.0f, 500.0f, 32000.0f, 0.0f, 0.0f },
        { "crystal 64000", 2, 0.0f, 440.0f, 64000.0f, 1200.0f, 1.0e-4f },
        { "crystal 16000", 2, 0.0f, 440.0f, 16000.0f, -1200.0f, 1.0e-4f },
        { "crystal below the range is clamped", 2, 0.0f, 440.0f, 1000.0f, -1200.0f, 1.0e-4f },
        { "cents round half away from zero", 0, 7.5f, 880.0f, 64000.0f, 8.0f, 0.0f },
        { "negative cents too", 0, -7.5f, 880.0f, 64000.0f, -8.0f, 0.0f },
        { "cents are clamped", 0, 5000.0f, 440.0f, 32000.0f, 1200.0f, 0.0f },
        { "an unknown mode reads cents", 7, 3.0f, 880.0f, 64000.0f, 3.0f, 0.0f },
    };
    // A tolerance of zero demands the exact value; only the logarithmic rows allow a small float
    // error.
    for (const auto& row : rows)
        EXPECT_NEAR (vdr::standardPitchToCents (row.mode, row.cents, row.a4Hz, row.crystalKHz), row.expected, row.tolerance)
            << row.name;
}

TEST (StandardPitch, AnOffsetSpellsOutInAllThreeUnits)
{
    // Offset is the input, and the other three columns are what centsToStandardPitch writes back.
    // Cents round to a whole number half away from zero, so 7.851412 becomes 8 and -0.5 becomes
    // -1. A4 and the crystal keep the fractional offset, so 32145.455 kHz is 32000 scaled by
    // 442/440.
    const struct { const char* name; float offset; float cents, a4Hz, crystalKHz; } rows[] = {
        { "octave up", 1200.0f, 1200.0f, 880.0f, 64000.0f },
        { "octave down", -1200.0f, -1200.0f, 220.0f, 16000.0f },
        { "none", 0.0f, 0.0f, 440.0f, 32000.0f },
        { "A4 442", 7.851412f, 8.0f, 442.0f, 32145.455f },
        { "half a cent rounds away from zero", -0.5f, -1.0f, 439.87f, 31990.759f },
        { "beyond an octave is clamped", 2000.0f, 1200.0f, 880.0f, 64000.0f },
    };
    for (const auto& row : rows)
    {
        // Reset on every row so that no output can be left over from the previous row.
        float cents = 0.0f, a4Hz = 0.0f, crystalKHz = 0.0f;
        vdr::centsToStandardPitch (row.offset, cents, a4Hz, crystalKHz);
        // Cents are compared exactly because they are whole numbers; the frequencies get the
        // few-ulp slack of EXPECT_FLOAT_EQ.
        EXPECT_EQ (cents, row.cents) << row.name;
        EXPECT_FLOAT_EQ (a4Hz, row.a4Hz) << row.name;
        EXPECT_FLOAT_EQ (crystalKHz, row.crystalKHz) << row.name;
    }
}

namespace
{
/** A processor with a recorder of the parameter changes its host is told about. */
class PitchSyncFixture : public ::testing::Test, private juce::AudioProcessorListener
{
protected:
    // The listener is removed in the destructor body, which runs before the processor member is
    // destroyed, so the processor never calls into a dead listener.
    PitchSyncFixture() { processor.addListener (this); }
    ~PitchSyncFixture() override { processor.removeListener (this); }

    // Takes a value in the parameter's own units and converts it to the normalised 0..1 range that
    // setValueNotifyingHost expects. The listener hears these writes too, which is why tick clears
    // the record before settling.
    void set (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the stored value in real units, not the normalised one.
    float held (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    /** Runs one tick of the pitch sync and returns the ids of the parameters it wrote. */
    std::set<std::string> tick()
    {
        // Clearing first means the returned set holds only what runValueSettling wrote, not the
        // set calls made before it.
        written.clear();
        processor.runValueSettling();
        return written;
    }

    VelnoraDravoKeysAudioProcessor processor;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // Maps the processor's parameter index back to an id. This relies on vdr::parameterIds
        // listing ids in the processor's parameter order; at() throws for an index past the list.
        written.insert (vdr::parameterIds.at ((size_t) index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::set<std::string> written;
};

const std::set<std::string> nothing {};
} // namespace

TEST_F (PitchSyncFixture, TheInactiveModesFollowTheActiveOne)
{
    using Ids = std::set<std::string>;
    // Each row sets all four parameters and expects the first tick to write exactly the two
    // inactive units, leaving the active one alone. The last two rows keep the active value even
    // when the offset cannot reproduce it. A crystal of 16010.4 kHz settles to a rounded -1199
    // cents and an A4 of 220.14 Hz, yet the crystal itself is not rewritten.
    const struct { const char* name; int mode; float cents, a4Hz, crystalKHz; float wantCents, wantA4, wantCrystal; Ids writes; } rows[] = {
        { "cents 1200", 0, 1200.0f, 440.0f, 32000.0f, 1200.0f, 880.0f, 64000.0f, { "standardPitchA4Hz", "standardPitchCrystalKHz" } },
        { "A4 880", 1, 0.0f, 880.0f, 32000.0f, 1200.0f, 880.0f, 64000.0f, { "standardPitchCents", "standardPitchCrystalKHz" } },
        { "A4 220", 1, 0.0f, 220.0f, 32000.0f, -1200.0f, 220.0f, 16000.0f, { "standardPitchCents", "standardPitchCrystalKHz" } },
        { "crystal 32000", 2, 300.0f, 500.0f, 32000.0f, 0.0f, 440.0f, 32000.0f, { "standardPitchCents", "standardPitchA4Hz" } },
        { "crystal 16000", 2, 0.0f, 440.0f, 16000.0f, -1200.0f, 220.0f, 16000.0f, { "standardPitchCents", "standardPitchA4Hz" } },
        { "A4 442 is left where it is", 1, 0.0f, 442.0f, 32000.0f, 8.0f, 442.0f, 32145.455f, { "standardPitchCents", "standardPitchCrystalKHz" } },
        { "a crystal the offset cannot spell back is left where it is", 2, 0.0f, 440.0f, 16010.4f, -1199.0f, 220.14f, 16010.4f, { "standardPitchCents", "standardPitchA4Hz" } },
    };
    for (const auto& row : rows)
    {
        set ("standardPitchInputMode", (float) row.mode);
        set ("standardPitchCents", row.cents);
        set ("standardPitchA4Hz", row.a4Hz);
        set ("standardPitchCrystalKHz", row.crystalKHz);

        EXPECT_EQ (tick(), row.writes) << row.name;
        EXPECT_EQ (held ("standardPitchCents"), row.wantCents) << row.name;
        EXPECT_NEAR (held ("standardPitchA4Hz"), row.wantA4, 1.0e-4f) << row.name;
        EXPECT_NEAR (held ("standardPitchCrystalKHz"), row.wantCrystal, 0.002f) << row.name;
        // A second tick must write nothing, so a settled state stops notifying the host.
        EXPECT_EQ (tick(), nothing) << row.name << ": second tick";
    }
}

TEST_F (PitchSyncFixture, ATransactionKeepsThePitchParametersUntilItEnds)
{
    {
        // While the transaction object lives the sync is held off, so the A4 change reaches
        // neither cents nor the crystal. Leaving the scope ends the transaction.
        auto transaction = processor.beginParameterTransaction();
        ASSERT_TRUE (transaction.isEngaged());
        set ("standardPitchInputMode", 1.0f);
        set ("standardPitchA4Hz", 880.0f);
        EXPECT_EQ (tick(), nothing);
        EXPECT_EQ (held ("standardPitchCents"), 0.0f);
    }
    // The first tick after the transaction ends applies the held-back A4 of 880 Hz: cents become
    // 1200 and the crystal follows.
    EXPECT_EQ (tick(), (std::set<std::string> { "standardPitchCents", "standardPitchCrystalKHz" }));
    EXPECT_EQ (held ("standardPitchCents"), 1200.0f);
}

TEST_F (PitchSyncFixture, TheTimerDrivesTheSync)
{
    // Runs the loop until the condition holds; the limit only ends a test that would never finish,
    // as a loaded machine or a sanitizer build may hold the loop back for seconds.
    const auto pumpUntil = [] (const std::function<bool()>& condition) {
        // Each pass runs the message loop for up to 5 ms so the processor's timer can fire between
        // checks. The condition is tested once more after the deadline, so a success that lands
        // just as the deadline passes still counts.
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 120000.0;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < giveUpAt)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return condition();
    };

    // The same message loop first selects the instance's first program, which writes every
    // parameter; the tuning is set after that.
    ASSERT_TRUE (pumpUntil ([&] { return processor.getActivePresetId() != "builtin.init-silent"; }));
    // No tick is called here, so only the timer can carry the -1200 cents through to A4 and the
    // crystal.
    set ("standardPitchInputMode", 0.0f);
    set ("standardPitchCents", -1200.0f);
    EXPECT_TRUE (pumpUntil ([&] { return held ("standardPitchA4Hz") == 220.0f && held ("standardPitchCrystalKHz") == 16000.0f; }));
    // Rechecked with EXPECT_EQ so that a timeout reports the values actually held.
    EXPECT_EQ (held ("standardPitchA4Hz"), 220.0f);
    EXPECT_EQ (held ("standardPitchCrystalKHz"), 16000.0f);
}

// The crystal's 0.001 kHz step is finer than a float can hold above 16000 kHz, so many targets
// cannot be stored exactly, and the single-precision offset cannot spell every crystal back.
// A settled tuning must still leave the host undisturbed on every following tick, and the active
// mode's own value must stay where it was put, across the whole range of every input mode.
TEST_F (PitchSyncFixture, ASettledTuningIsNeverWrittenAgain)
{
    // Counts settled crystals that differ from the crystal spelled back from the effective offset
    // by more than a quarter of the 0.001 kHz step.
    int unrepresentableTargets = 0;
    int cases = 0;
    // For each case the first tick settles the tuning, then the second must write nothing and
    // leave the source as it was. The first failure stops the sweep, so it is reported once rather
    // than thousands of times.
    const auto settleAndCheck = [&] (const char* sourceId) {
        ++cases;
        const float source = held (sourceId);
        tick();
        const auto second = tick();
        if (! second.empty() || held (sourceId) != source)
        {
            ADD_FAILURE() << sourceId << " " << source << ": second tick wrote " << second.size()
                          << " parameters; source now " << held (sourceId);
            return false;
        }
        // The effective offset is taken from a parameter snapshot and spelled back into a crystal,
        // which is then compared with the crystal held.
        const auto snapshot = vdr::readParameterSnapshot (processor.parameters);
        float cents = 0.0f, a4Hz = 0.0f, crystalKHz = 0.0f;
        vdr::centsToStandardPitch (snapshot.effectiveStandardPitchCents, cents, a4Hz, crystalKHz);
        if (std::abs (held ("standardPitchCrystalKHz") - crystalKHz) > 0.00025f)
            ++unrepresentableTargets;
        return true;
    };

    set ("standardPitchInputMode", 0.0f);
    // Every whole cent from -1200 to 1200, 2401 cases.
    for (int cents = -1200; cents <= 1200; ++cents)
    {
        set ("standardPitchCents", (float) cents);
        if (! settleAndCheck ("standardPitchCents"))
            return;
    }

    set ("standardPitchInputMode", 1.0f);
    // Every 0.01 Hz from 220 to 880 Hz, 66001 cases, with each step built from an integer so that
    // float error cannot accumulate.
    for (int hundredths = 22000; hundredths <= 88000; ++hundredths)
    {
        set ("standardPitchA4Hz", (float) hundredths / 100.0f);
        if (! settleAndCheck ("standardPitchA4Hz"))
            return;
    }

    set ("standardPitchInputMode", 2.0f);
    auto* crystal = processor.parameters.getParameter ("standardPitchCrystalKHz");
    // The crystal is swept in normalised steps rather than kHz, so each value is one the parameter
    // itself produces from its 0..1 range.
    constexpr int crystalSteps = 60000;
    for (int i = 0; i <= crystalSteps; ++i)
    {
        crystal->setValueNotifyingHost ((float) i / (float) crystalSteps);
        if (! settleAndCheck ("standardPitchCrystalKHz"))
            return;
    }

    // More than 1% of all cases must meet a crystal the offset cannot spell back, which shows the
    // sweep really reaches that path; an early return skips this check.
    EXPECT_GT (unrepresentableTargets, cases / 100) << "the sweep should meet crystal targets a float cannot hold";
}
