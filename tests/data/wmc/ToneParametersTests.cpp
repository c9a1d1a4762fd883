/*
 * Checks applyToneToParameters, which writes every member of a snapshot into the host's parameter
 * state, against readParameterSnapshot reading it back. A ChangeLog listener on every parameter
 * records gesture and value events in order. It shows that, with gestures requested, every gesture
 * begins before any value moves and ends after the last one. It also shows that a layout lacking
 * one ID fails before any parameter is touched.
 */
#include <gtest/gtest.h>

#include "parameters/ParameterLayout.h"
#include "data/wmc/ToneParameters.h"
#include "support/ParameterHost.h"

#include <cmath>
#include <vector>

namespace vdr
{

namespace
{
using LayoutHost = vdr::test::ParameterHost;

/** Records, in order, every gesture and value change that parameters report to their listeners. */
struct ChangeLog : juce::AudioProcessorParameter::Listener
{
    enum Kind { begin, value, end };
    // Each entry keeps the event kind and the parameter index; the new value itself is dropped,
    // since only which parameter moved and when is checked.
    std::vector<std::pair<Kind, int>> events;

    void parameterValueChanged (int index, float) override { events.emplace_back (value, index); }
    void parameterGestureChanged (int index, bool starting) override { events.emplace_back (starting ? begin : end, index); }
};
} // namespace

TEST (ToneParameters, SetsAll66WithGesturesAroundTheWholeChange)
{
    LayoutHost host (createParameterLayout());
    ChangeLog log;
    for (auto* p : host.getParameters())
        p->addListener (&log);

    ParameterSnapshot tone;
    tone.masterGainDb = -7.5f;
    tone.polyphony = 12;
    tone.filterType = 3;
    tone.reverbEnabled = true;
    tone.lfoEnabled = false;
    tone.sampleInterpolationMode = 4;
    tone.sampleFirOrder = 0;
    tone.reducerSampleRateHz = 22050.6f;
    tone.saturationMix = 0.25f;

    // The last argument asks for gestures around the whole change.
    ASSERT_TRUE (applyToneToParameters (tone, host.state, true).wasOk());

    const auto read = readParameterSnapshot (host.state);
    EXPECT_EQ (read.polyphony, 12);
    EXPECT_EQ (read.filterType, 3);
    EXPECT_TRUE (read.reverbEnabled);
    EXPECT_FALSE (read.lfoEnabled);
    EXPECT_EQ (read.sampleInterpolationMode, 1) << "the legacy mode is applied as mode 1";
    // Applying the legacy mode also turns an FIR order of 0 into 3, and the rate 22050.6 is
    // rounded to 22051.
    EXPECT_EQ (read.sampleFirOrder, 3);
    EXPECT_EQ (read.reducerSampleRateHz, 22051.0f);
    // Floats pass through the parameters' ranges, so they are compared within a tolerance.
    EXPECT_NEAR (read.masterGainDb, -7.5f, 1e-5f);
    EXPECT_NEAR (read.saturationMix, 0.25f, 1e-6f);
    // attackMs was left at its default in the tone and must come back as that default.
    EXPECT_NEAR (read.attackMs, ParameterSnapshot().attackMs, 1e-4f);

    // Every gesture begins before the first value moves, and every one ends after the last.
    ASSERT_GE (log.events.size(), 132u);
    // With 66 parameters, the first 66 events must be begins in index order and the last 66 must
    // be ends in index order, hence at least 132 events.
    for (int i = 0; i < parameterCount; ++i)
    {
        EXPECT_EQ (log.events[(std::size_t) i], std::make_pair (ChangeLog::begin, i));
        EXPECT_EQ (log.events[log.events.size() - parameterCount + (std::size_t) i], std::make_pair (ChangeLog::end, i));
    }

    log.events.clear();
    // Without gestures only value events may appear; an empty log, from values that did not move,
    // also passes.
    ASSERT_TRUE (applyToneToParameters (ParameterSnapshot(), host.state, false).wasOk());
    for (const auto& e : log.events)
        EXPECT_EQ (e.first, ChangeLog::value);

    // The log is declared after the host and so is destroyed first, so the listeners are removed
    // before that happens.
    for (auto* p : host.getParameters())
        p->removeListener (&log);
}

TEST (ToneParameters, LayoutMissingAnIdChangesNothingAndNamesIt)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Every ID but irWet is added, as a float from 0 to 1e6.
    for (const auto* id : parameterIds)
        if (juce::String (id) != "irWet")
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                     juce::NormalisableRange<float> { 0.0f, 1.0e6f }, 0.5f));
    LayoutHost host (std::move (layout));
    ChangeLog log;
    for (auto* p : host.getParameters())
        p->addListener (&log);

    EXPECT_EQ (applyToneToParameters (ParameterSnapshot(), host.state, true).getErrorMessage(),
               "APVTS layout is missing parameter: irWet");
    // No events at all: the missing ID is found before any parameter changes.
    EXPECT_TRUE (log.events.empty());

    for (auto* p : host.getParameters())
        p->removeListener (&log);
}
} // namespace vdr
