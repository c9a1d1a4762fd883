#pragma once

// A real processor with its window, opened headless, with HOME pointing at an empty temporary
// folder so that the window's language setting never touches the user's own.

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include "../ui/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vdr::test
{
inline void pumpMessages (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds; returns it. The limit only ends a test that
    would never finish: a loaded machine or a sanitizer build may hold the loop back for seconds. */
inline bool pumpUntil (const std::function<bool()>& condition)
{
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 120000.0;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < giveUpAt)
        pumpMessages (10);
    return condition();
}

inline std::vector<UiNoteEvent> drainNoteQueue (UiNoteQueue& queue)
{
    std::vector<UiNoteEvent> events;
    UiNoteEvent event;
    while (queue.pop (event))
        events.push_back (event);
    return events;
}

/** The processor's state as a host would save it. */
inline juce::MemoryBlock savedState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Let the instance settle on its first program (selected on the message loop) before
        // the window opens.
        ASSERT_TRUE (pumpUntil ([this] { return processor.getActiveProjectId().isNotEmpty(); }));
        editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
    }

    void TearDown() override { editor.reset(); }

public:
    juce::Point<float> toPixels (juce::Point<float> designPoint) const
    {
        return { designPoint.x * static_cast<float> (editor->getWidth()) / 1000.0f,
                 designPoint.y * static_cast<float> (editor->getHeight()) / 660.0f };
    }

    juce::MouseEvent mouseAt (juce::Point<float> designPoint, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) const
    {
        const auto position = toPixels (designPoint);
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                 editor.get(), editor.get(), now, position, now, 1, false };
    }

    void press (juce::Point<float> designPoint) { editor->mouseDown (mouseAt (designPoint)); }
    void drag (juce::Point<float> designPoint) { editor->mouseDrag (mouseAt (designPoint)); }
    void release (juce::Point<float> designPoint) { editor->mouseUp (mouseAt (designPoint, {})); }
    void click (juce::Point<float> designPoint)
    {
        press (designPoint);
        release (designPoint);
    }

    std::vector<UiNoteEvent> takeNoteEvents() { return drainNoteQueue (processor.getUiNoteQueue()); }

    /** Steps the model until the window shows the named one; false when no category has it. */
    bool showModel (const juce::String& modelName)
    {
        for (size_t i = 0; i < editor->getPresetCategories().size(); ++i)
        {
            if (editor->getCurrentModelName() == modelName)
                return true;
            editor->stepModel (1);
        }
        return editor->getCurrentModelName() == modelName;
    }

    ScopedTemporaryHome home;
    VelnoraDravoKeysAudioProcessor processor;
    std::unique_ptr<VelnoraDravoKeysPluginEditor> editor;
};
} // namespace vdr::test
