#include <benchmark/benchmark.h>

#include "editor/VdrLookAndFeel.h"
#include "editor/VectorDesign.h"
#include "support/KeyboardDesignFixture.h"

#include <array>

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
} // namespace

BENCHMARK (BM_LoadKeyboardDesign)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DrawKeyboardDesign)->Args ({ 1000, 660 })->Args ({ 2000, 1320 })->Unit (benchmark::kMillisecond);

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
