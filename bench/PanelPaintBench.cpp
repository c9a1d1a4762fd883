// What the control panel costs the message thread: one paint of the whole panel on each page in a
// 1000 x 660 window, one repaint of the live curve each telemetry tick (cached geometry, a frame of
// sounding voices) and the rebuild a parameter change causes.
#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"
#include "panel/CurveDisplay.h"
#include "panel/ParameterPage.h"
#include "panel/ProductControlPanel.h"

namespace
{
/** A frame of voices spread over the envelope's states, as a chord being played and released. */
vdr::VoiceTraceFrame chordFrame (int voices)
{
    vdr::VoiceTraceFrame frame;
    frame.timeMs = juce::Time::getMillisecondCounterHiRes() + 1.0e9;
    for (int i = 0; i < voices; ++i)
    {
        auto& trace = frame.traces[static_cast<size_t> (frame.count++)];
        trace.ampEnvelope.state = static_cast<std::uint32_t> (1 + i % 5);
        trace.ampEnvelope.releasing = trace.ampEnvelope.state >= 4;
        trace.ampEnvelope.segmentProgress = static_cast<float> (i) / static_cast<float> (voices);
        trace.ampEnvelope.segmentLengthMs = 100.0f;
    }
    return frame;
}

/** The curve of the amplitude page at its size in a 1000 x 660 window. */
void curveRepaintPerTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    vdr::VdrLookAndFeel lookAndFeel;
    const auto frame = chordFrame (static_cast<int> (state.range (0)));
    vdr::CurveDisplay view (processor.parameters, lookAndFeel, frame);
    view.designWidth = 588.0f;
    view.setSize (588, 132);
    juce::Image image (juce::Image::ARGB, 588, 132, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }

    state.counters["geometryBuilds"] = view.getGeometryBuilds();
}

/** The same repaint when a parameter of the curve moved since the last one. */
void curveRepaintAfterParameterChange (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    vdr::VdrLookAndFeel lookAndFeel;
    const auto frame = chordFrame (8);
    vdr::CurveDisplay view (processor.parameters, lookAndFeel, frame);
    view.designWidth = 588.0f;
    view.setSize (588, 132);
    juce::Image image (juce::Image::ARGB, 588, 132, true);
    auto* attack = processor.parameters.getParameter ("attackMs");
    float value = 0.1f;

    for (auto _ : state)
    {
        value = value > 0.5f ? 0.1f : value + 0.01f;
        attack->setValueNotifyingHost (value);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
}
} // namespace

/** The whole panel painted once, as the window shows it: page (state.range 0), section (range 1);
    the panel is 1000 x 230 on the BASIC page and 1000 x 380 on the advanced ones. */
void panelPaintPerPage (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::ProductControlPanel panel (processor.parameters, lookAndFeel, processor.getVoiceTelemetry(),
                                    [] { return std::array<int, 4> { 1, 2, 3, 4 }; });
    const auto page = static_cast<int> (state.range (0));
    panel.setSize (1000, page == 0 ? 230 : 380);
    panel.setVisible (true);
    panel.setPage (page);
    if (auto* advanced = dynamic_cast<vdr::ProductControlPanel::ParameterPage*> (&panel.getPage (page));
        advanced != nullptr && advanced->getNumSections() > 0)
        advanced->setCurrentSection (static_cast<int> (state.range (1)));

    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }
}

BENCHMARK (panelPaintPerPage)
    ->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 1, 1 })->Args ({ 2, 0 })->Args ({ 2, 1 })->Args ({ 3, 0 })
    ->Args ({ 4, 0 })->Args ({ 4, 1 })->Args ({ 4, 2 })->Args ({ 4, 3 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (curveRepaintPerTick)->Arg (0)->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (curveRepaintAfterParameterChange)->Unit (benchmark::kMicrosecond);
