// What the window costs: its timer tick while nothing changes (the price of an open but
// idle window) and a full paint at the design size and at twice that size.

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
struct OpenWindow
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    std::unique_ptr<VelnoraDravoKeysPluginEditor> editor;

    OpenWindow()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
        editor->setUiLanguage (vdr::UiLanguage::English, false);
    }
};

OpenWindow& getWindow()
{
    static OpenWindow window;
    return window;
}

void idleTimerTick (benchmark::State& state)
{
    auto& window = getWindow();
    window.editor->setSize (1000, 660);
    double now = juce::Time::getMillisecondCounterHiRes() + 1000.0;
    window.editor->tick (now);

    for (auto _ : state)
    {
        now += 16.0;
        window.editor->tick (now);
    }
}
BENCHMARK (idleTimerTick);

/** Argument 0: width; argument 1: 1 for the whole window with the control panel, 0 for the
    window's own surface (frame, artwork, bars) without its children. */
void fullPaint (benchmark::State& state)
{
    auto& window = getWindow();
    const int width = static_cast<int> (state.range (0));
    const int height = width * 660 / 1000;
    const bool withChildren = state.range (1) != 0;
    window.editor->setSize (width, height);

    juce::Image image (juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (withChildren)
            window.editor->paintEntireComponent (g, true);
        else
            window.editor->paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (width / 2, height / 3));
    }
    state.SetLabel (juce::String (width).toStdString() + " x " + juce::String (height).toStdString()
                    + (withChildren ? ", whole window" : ", own surface"));
}
BENCHMARK (fullPaint)->Args ({ 1000, 1 })->Args ({ 2000, 1 })->Args ({ 1000, 0 })->Args ({ 2000, 0 })->Unit (benchmark::kMillisecond);
} // namespace
