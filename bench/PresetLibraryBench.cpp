// Activating a program of a project: the full road (decode the whole image, materialise the
// preset's mapping on the Combo bank) against the reuse road (same image and mapping, nothing
// decoded), and building the library (catalog-only indexing). Uses the embedded factory image
// when the plug-in has one, otherwise a synthetic project of about the factory image's size.

#include "data/presets/PresetLibrary.h"
#include "data/project/ProjectWriter.h"
#include "support/SyntheticProject.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
using namespace vdr;

/** 12 stereo 16-bit samples of 33,000 frames: an image of about 1.7 MB. */
const juce::MemoryBlock& syntheticImage()
{
    static const auto image = []
    {
        juce::MemoryBlock block;
        const auto result = project::writeContainer (bench::makeSyntheticProject (12, 33000, 4096), block, {});
        if (result.failed())
            std::fprintf (stderr, "writing the benchmark project failed: %s\n", result.getErrorMessage().toRawUTF8());
        return block;
    }();
    return image;
}

std::vector<BuiltinProjectResource> benchmarkProjects (bool& factory)
{
    auto resources = getBuiltinProjectResources();
    factory = ! resources.empty();
    if (factory)
        return resources;

    const auto& image = syntheticImage();
    return { { "synthetic_vdrproj", static_cast<const std::uint8_t*> (image.getData()), (std::uint64_t) image.getSize() } };
}

/** The first program that belongs to a project, or -1. */
int firstProjectProgram (const PresetLibrary& library)
{
    for (int i = 0; i < library.getNumPrograms(); ++i)
        if (library.getProgramInfo (i).projectId.isNotEmpty())
            return i;
    return -1;
}

void reportSource (benchmark::State& state, bool factory, const std::vector<BuiltinProjectResource>& resources)
{
    state.counters["factory_image"] = factory ? 1.0 : 0.0;
    state.counters["image_MB"] = resources.empty() ? 0.0 : (double) resources.front().bytes / 1.0e6;
}

void BM_ActivateDecodingTheProject (benchmark::State& state)
{
    bool factory = false;
    const auto resources = benchmarkProjects (factory);
    PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, resources);
    const int index = firstProjectProgram (library);
    if (index < 0)
    {
        state.SkipWithError ("no project program in the library");
        return;
    }

    for (auto _ : state)
    {
        ProgramActivation activation;
        const auto result = library.createActivation (index, activation);
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
        benchmark::DoNotOptimize (activation.project.get());
    }
    reportSource (state, factory, resources);
}
BENCHMARK (BM_ActivateDecodingTheProject)->Unit (benchmark::kMillisecond);

void BM_ActivateReusingTheActiveProject (benchmark::State& state)
{
    bool factory = false;
    const auto resources = benchmarkProjects (factory);
    PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, resources);
    const int index = firstProjectProgram (library);
    ProgramActivation active;
    if (index < 0 || library.createActivation (index, active).failed())
    {
        state.SkipWithError ("no activatable project program in the library");
        return;
    }
    const auto mapping = active.program.sampleMapping;

    for (auto _ : state)
    {
        ProgramActivation activation;
        library.createActivation (index, active.projectId, active.sourceRevision, &mapping, activation);
        if (! activation.sameProjectRevision)
            state.SkipWithError ("the reuse road decoded");
        benchmark::DoNotOptimize (activation.program.id);
    }
    reportSource (state, factory, resources);
}
BENCHMARK (BM_ActivateReusingTheActiveProject)->Unit (benchmark::kMicrosecond);

void BM_BuildLibrary (benchmark::State& state)
{
    bool factory = false;
    const auto resources = benchmarkProjects (factory);
    for (auto _ : state)
    {
        PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, resources);
        benchmark::DoNotOptimize (library.getNumPrograms());
    }
    reportSource (state, factory, resources);
}
BENCHMARK (BM_BuildLibrary)->Unit (benchmark::kMillisecond);
} // namespace
