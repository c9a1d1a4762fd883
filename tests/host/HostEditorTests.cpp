// The plug-in's window as a host opens it: a real window on a display, opened and closed while
// the instance keeps playing on its own audio thread.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
juce::File hostedBundle()
{
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("VDR_VST3_BINARY_DIR", {});
    return binaryDir.isEmpty() ? juce::File() : juce::File (binaryDir).getParentDirectory().getParentDirectory();
}

float blockPeak (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
} // namespace

TEST (HostedWindow, OpensAndClosesRepeatedlyWhileTheInstancePlaysAndLeavesNoNoteHanging)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, hostedBundle().getFullPathName());
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = formats.createPluginInstance (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    instance->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (instance->hasEditor());

    std::atomic<bool> playing { true };
    std::atomic<float> loudest { 0.0f };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; playing.load(); ++block)
        {
            juce::MidiBuffer midi;
            const int note = 48 + (block / 8) % 24;
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            else if (block % 8 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            loudest.store (juce::jmax (loudest.load(), blockPeak (buffer)));
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GE (editor->getWidth(), 500);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    playing = false;
    audio.join();
    EXPECT_GT (loudest.load(), 0.01f) << "the instance played while the window came and went";

    // The player lets go of the keys it may still hold (note-offs only: nothing that would also
    // silence an on-screen note); then every note ends and the output falls silent.
    juce::AudioBuffer<float> buffer (2, 512);
    float last = 1.0f;
    for (int block = 0; block < 48000 * 4 / 512; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int note = 48; note < 72; ++note)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        buffer.clear();
        instance->processBlock (buffer, midi);
        last = blockPeak (buffer);
    }
    EXPECT_LT (last, 1.0e-4f);
    instance->releaseResources();
}
