#include <benchmark/benchmark.h>

#include "ui/KeyboardModels.h"
#include "ui/VdrLookAndFeel.h"
#include "ui/VectorDesign.h"
#include "support/KeyboardDesignFixture.h"

#include <array>
#include <utility>

namespace
{
const std::string& designJson()
{
    static const auto json = vdr::bench::makeKeyboardDesignJson();
    return json;
}

/** Loading a keyboard design: structure scan, parse, path cache, keyboard layers. */
void BM_LoadKeyboardDesign (benchmark::State& state)
{
    const auto& json = designJson();

    for (auto _ : state)
    {
        vdr::VectorDesign design (-12);
        benchmark::DoNotOptimize (design.loadFromJson (json.data(), json.size()).wasOk());
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (json.size()));
}

/** One paint of the keyboard design filling a window of the given size, as the editor paints
    it: the software renderer into an image, three keys held, the lamp lit, the knob tinted. */
void BM_DrawKeyboardDesign (benchmark::State& state)
{
    const vdr::VdrLookAndFeel lookAndFeel;
    vdr::VectorDesign design (-12);
    const auto& json = designJson();
    if (design.loadFromJson (json.data(), json.size()).failed())
    {
        state.SkipWithError ("the fixture design did not load");
        return;
    }

    const auto width = (int) state.range (0), height = (int) state.range (1);
    std::array<float, 128> levels {};
    levels[48] = levels[52] = levels[55] = 1.0f;

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff242831));
        design.draw (g, lookAndFeel, image.getBounds().toFloat(), levels.data(), 0.5f, -0.3f);
    }

    state.counters["elements"] = (double) design.keyboardLayers.size();
}

/** One paint of the window's artwork as the editor shows it: the embedded window frame over the
    whole window and a keyboard model in its artwork rectangle, three keys held, the lamp lit and
    the knob tinted. Arguments: window width and height, model index, and whether the frame is
    drawn from its design (0) or copied from an image it was drawn into once (1), which is what
    a paint costs when the unchanging frame is cached between repaints. */
void BM_DrawWindowFrameWithModel (benchmark::State& state)
{
    const vdr::VdrLookAndFeel lookAndFeel;
    const auto model = (vdr::KeyboardModel) state.range (2);
    const auto& info = vdr::getKeyboardModelInfo (model);
    const vdr::VectorDesign frame ("VelnoraDravoKeysUI.vdrui", 0);
    const vdr::VectorDesign keyboard (info.designResource, info.noteOffset);

    if (frame.document.isVoid() || keyboard.document.isVoid())
    {
        state.SkipWithError ("an embedded design did not load");
        return;
    }

    const auto width = (int) state.range (0), height = (int) state.range (1);
    const auto scale = (float) width / 1000.0f;
    std::array<float, 128> levels {};
    levels[48] = levels[52] = levels[55] = 1.0f;

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Image cachedFrame (juce::Image::RGB, width, height, true, juce::SoftwareImageType());  // opaque: copied, not blended
    const auto drawFrame = [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff242831));
        frame.draw (g, lookAndFeel, image.getBounds().toFloat(), nullptr, 0.0f, 0.0f);
    };
    {
        juce::Graphics g (cachedFrame);
        drawFrame (g);
    }
    const auto frameIsCached = state.range (3) != 0;

    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (frameIsCached)
            g.drawImageAt (cachedFrame, 0, 0);
        else
            drawFrame (g);

        keyboard.draw (g, lookAndFeel, info.artwork * scale, levels.data(), 0.5f, -0.3f);
    }

    state.SetLabel ((juce::String (info.name) + (frameIsCached ? ", frame cached" : ", frame drawn")).toStdString());
}
} // namespace

BENCHMARK (BM_LoadKeyboardDesign)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DrawKeyboardDesign)->Args ({ 1000, 660 })->Args ({ 2000, 1320 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DrawWindowFrameWithModel)
    ->Apply ([] (benchmark::internal::Benchmark* b)
             {
                 for (const auto size : { std::pair<int, int> { 1000, 660 }, std::pair<int, int> { 2000, 1320 } })
                     for (int cached = 0; cached < 2; ++cached)
                         for (int model = 0; model < 4; ++model)
                             b->Args ({ size.first, size.second, model, cached });
             })
    ->Unit (benchmark::kMillisecond);

// The framework's GUI side (fonts, images) is set up around the whole run and shut down before
// static destruction, which it needs.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
