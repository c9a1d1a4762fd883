// The live curve fed end to end: the processor's audio callback publishes voice frames only while
// the panel shows a page with a live curve, and the curve places a marker for each sounding voice.

#include "ui/VdrLookAndFeel.h"
#include "panel/ParameterPage.h"
#include "panel/ProductControlPanel.h"
#include "support/ProcessorFixtures.h"
#include "support/SyntheticBank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace vdr::test
{
TEST (PanelWithProcessor, PlayedNotesAppearOnTheCurveOnScreenAndNothingIsPublishedForTheBasicPage)
{
    // This test puts the panel on the desktop, so it needs a display.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    VelnoraDravoKeysAudioProcessor processor;
    ASSERT_TRUE (processor.getSampleBankRegistry()
                     .publishOwned (makeSyntheticBank ({ { 44100.0, 2, 1.0, 60, true, false } }))
                     .wasOk());
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    // Renders eight blocks. midi is taken by value and cleared after the first block, so the notes
    // are sent only once.
    const auto render = [&] (juce::MidiBuffer midi = {})
    {
        for (int block = 0; block < 8; ++block)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
    };

    VdrLookAndFeel lookAndFeel;
    auto& telemetry = processor.getVoiceTelemetry();
    // The last argument gives the four speaker positions the panel reads.
    ProductControlPanel panel (processor.parameters, lookAndFeel, telemetry, [] { return std::array<int, 4> { 1, 2, 3, 4 }; });
    panel.setSize (1000, 380);
    panel.setVisible (true);
    // On the desktop the panel is showing, which the next line asserts.
    panel.addToDesktop (0);
    ASSERT_TRUE (panel.isShowing());

    // The BASIC page asks for nothing: the audio thread publishes no frame.
    panel.timerCallback();
    juce::MidiBuffer chord;
    for (int note : { 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
    render (chord);
    // The chord sounds, but with the BASIC page shown no frame is ready.
    EXPECT_EQ (telemetry.getNumReady(), 0);

    // The amplitude page asks, and its curve shows the three held notes.
    panel.setPage (1);
    // This tick turns capture on because the shown page has a live curve.
    panel.timerCallback();
    ASSERT_TRUE (telemetry.isCaptureEnabled());
    render();
    EXPECT_GT (telemetry.getNumReady(), 0);
    // This tick reads the published frames, and the three held notes give three voices.
    panel.timerCallback();
    EXPECT_EQ (panel.getLiveFrame().count, 3);

    auto& curve = dynamic_cast<ProductControlPanel::ParameterPage&> (panel.getPage (1)).getCurve();
    // Painting the curve through a snapshot sets its vdrVisibleTraceCount property.
    curve.createComponentSnapshot (curve.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (static_cast<int> (curve.getProperties()["vdrVisibleTraceCount"]), 3);

    panel.removeFromDesktop();
}

TEST (PanelWithProcessor, TheFeedAndARunningAudioThreadShareOnlyTheRing)
{
    VelnoraDravoKeysAudioProcessor processor;
    ASSERT_TRUE (processor.getSampleBankRegistry()
                     .publishOwned (makeSyntheticBank ({ { 44100.0, 2, 1.0, 60, true, false } }))
                     .wasOk());
    processor.prepareToPlay (48000.0, 64);

    VdrLookAndFeel lookAndFeel;
    auto& telemetry = processor.getVoiceTelemetry();
    // This panel is never put on the desktop.
    ProductControlPanel panel (processor.parameters, lookAndFeel, telemetry, [] { return std::array<int, 4> { 1, 2, 3, 4 }; });
    panel.setSize (1000, 380);
    panel.setPage (1);
    auto& curve = dynamic_cast<ProductControlPanel::ParameterPage&> (panel.getPage (1)).getCurve();

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        // A note on every 50 blocks and its note off 25 blocks later, stepping through 24 notes
        // upward from 48.
        for (int block = 0; running.load(); ++block)
        {
            juce::MidiBuffer midi;
            if (block % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (block / 50) % 24, static_cast<juce::uint8> (90)), 0);
            if (block % 50 == 25)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block / 50) % 24), 0);
            processor.processBlock (buffer, midi);
        }
    });

    int framesWithVoices = 0;
    // 200 ticks about 2 ms apart read frames and paint the curve while the audio thread keeps
    // rendering.
    for (int tick = 0; tick < 200; ++tick)
    {
        panel.timerCallback();
        telemetry.setCaptureEnabled (true); // off screen the tick turns it off; the window would keep it on
        if (panel.getLiveFrame().count > 0)
            ++framesWithVoices;
        curve.createComponentSnapshot (curve.getLocalBounds(), true, 1.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // The audio thread is stopped and joined before the processor and panel go out of scope.
    running = false;
    audio.join();
    // At least one tick must have seen a sounding voice.
    EXPECT_GT (framesWithVoices, 0);
}
} // namespace vdr::test
