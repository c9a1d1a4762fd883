/*
 * Tests that applying a program record to an AudioProcessorValueTreeState sets every parameter
 * from the record's tone, with or without host gestures, and that a refused record changes no
 * parameter. Each test builds a ParameterState: a test ParameterHost over a parameter layout, a
 * reference to its value tree state, and a HostNotifications listener registered on the host.
 * After the apply call, the listener's counts show what a host would have heard.
 */
#include <gtest/gtest.h>

#include "parameters/ParameterLayout.h"
#include "parameters/ParameterSnapshot.h"
#include "data/presets/ApplyProgram.h"
#include "data/presets/BuiltInPresets.h"
#include "support/ParameterHost.h"

#include <cmath>

namespace
{
/** Counts what the host would hear about. */
struct HostNotifications final : juce::AudioProcessorListener
{
    // Counts one change for each parameter notification; processor-wide changes are ignored.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    // Each ParameterState has its own listener, so every counter starts at zero for each test
    // case.
    int changes = 0, gestureBegins = 0, gestureEnds = 0;
};

struct ParameterState
{
    // state binds to host.state in the initializer list, which works only because host is declared
    // before state.
    explicit ParameterState (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : host (std::move (layout)), state (host.state)
    {
        host.addListener (&notifications);
    }

    // Runs in the destructor body, before any member is destroyed, so the host never holds a
    // pointer to a destroyed listener.
    ~ParameterState() { host.removeListener (&notifications); }

    vdr::test::ParameterHost host;
    juce::AudioProcessorValueTreeState& state;
    HostNotifications notifications;
};

// Relative tolerance with a floor of one: an expected 9800 allows a difference of 0.98, while an
// expected 0.5 allows only 1e-4.
bool nearlyEqual (float actual, float expected)
{
    return std::abs (actual - expected) <= 1e-4f * std::max (1.0f, std::abs (expected));
}
} // namespace

TEST (ApplyProgram, SetsAllParametersFromTheToneWithOptionalGestures)
{
    // The same checks run twice, so one body covers both gesture modes.
    for (const bool withGestures : { true, false })
    {
        SCOPED_TRACE (withGestures ? "with gestures" : "without gestures");
        ParameterState p (vdr::createParameterLayout());
        // Starts from the second built-in preset, whose integer tone values are 32 levels,
        // waveform 1 and 12 bits.
        auto record = vdr::presets::makeBuiltInPresets().at (1);
        record.audio.sampleInterpolationMode = 4; // legacy value: plays as mode 1 with order 3
        record.audio.sampleFirOrder = 0;
        // A fractional rate that is expected to be read back rounded to 22051.
        record.audio.reducerSampleRateHz = 22050.6f;
        // Copied so the test can show that applying does not alter the record passed in.
        const auto before = record;

        const auto result = vdr::applyProgramToParameters (record, p.state, withGestures);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto now = vdr::readParameterSnapshot (p.state);
        EXPECT_TRUE (nearlyEqual (now.attackMs, record.audio.attackMs));
        EXPECT_TRUE (nearlyEqual (now.decayMs, record.audio.decayMs));
        EXPECT_TRUE (nearlyEqual (now.sustain, record.audio.sustain));
        EXPECT_TRUE (nearlyEqual (now.filterCutoffHz, record.audio.filterCutoffHz));
        EXPECT_TRUE (nearlyEqual (now.velocitySensitivity, record.audio.velocitySensitivity));
        EXPECT_EQ (now.envelopeQuantizationLevels, 32);
        EXPECT_EQ (now.lfoWaveform, 1);
        EXPECT_EQ (now.reducerBitDepth, 12);
        // The legacy mode 4 with order 0 is expected to be read back as mode 1 with order 3.
        EXPECT_EQ (now.sampleInterpolationMode, 1);
        EXPECT_EQ (now.sampleFirOrder, 3);
        EXPECT_EQ (now.reducerSampleRateHz, 22051.0f);
        EXPECT_EQ (now.lfoEnabled, record.audio.lfoEnabled);

        // Only the parameters receive the converted mode and order; the record keeps mode 4 and
        // order 0.
        EXPECT_EQ (record.audio.sampleInterpolationMode, before.audio.sampleInterpolationMode);
        EXPECT_EQ (record.audio.sampleFirOrder, 0);
        // The change count is the same in both modes; with gestures, each change is expected to
        // have its own begin and end.
        EXPECT_EQ (p.notifications.changes, 66);
        EXPECT_EQ (p.notifications.gestureBegins, withGestures ? 66 : 0);
        EXPECT_EQ (p.notifications.gestureEnds, withGestures ? 66 : 0);
    }
}

TEST (ApplyProgram, ARefusedProgramChangesNoParameter)
{
    auto invalid = vdr::presets::makeBuiltInPresets().front();
    // Polyphony 0 makes validation refuse the whole record.
    invalid.audio.polyphony = 0;

    ParameterState full (vdr::createParameterLayout());
    EXPECT_EQ (vdr::applyProgramToParameters (invalid, full.state, true).getErrorMessage(),
               "Preset audio values are out of range");

    // A layout with only the first parameter lacks the second one.
    juce::AudioProcessorValueTreeState::ParameterLayout partial;
    // The only parameter: gain in the range -36..12 dB, with a default of -6.
    partial.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "masterGainDb", 1 }, "gain", -36.0f, 12.0f, -6.0f));
    ParameterState lacking (std::move (partial));
    // The record itself is valid, so this refusal comes from the layout check and names the
    // parameter that is missing.
    EXPECT_EQ (vdr::applyProgramToParameters (vdr::presets::makeBuiltInPresets().front(), lacking.state, true).getErrorMessage(),
               "APVTS layout is missing parameter: polyphony");

    // Neither refusal may reach the host: no changes and no gestures.
    for (auto* p : { &full, &lacking })
    {
        EXPECT_EQ (p->notifications.changes, 0);
        EXPECT_EQ (p->notifications.gestureBegins, 0);
    }

    // A default-constructed snapshot supplies the default polyphony to compare against.
    const vdr::ParameterSnapshot defaults;
    EXPECT_EQ (vdr::readParameterSnapshot (full.state).polyphony, defaults.polyphony);
    EXPECT_EQ (lacking.state.getParameter ("masterGainDb")->getValue(),
               lacking.state.getParameter ("masterGainDb")->getDefaultValue());
}
