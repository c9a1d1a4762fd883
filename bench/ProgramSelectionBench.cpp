// Cost of a program selection on the message thread with the factory library: a program of the
// active project with the same samples (no decoding) against one that decodes the project image,
// builds a new speaker stage and stages a new bank.

#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"

#include <memory>

namespace
{
struct PreparedInstrument
{
    PreparedInstrument()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.selectProgramNow (firstFactoryProgram, false, nullptr, 0);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    VelnoraDravoKeysAudioProcessor processor;
    static constexpr int firstFactoryProgram = 4;
    static constexpr int lastFactoryProgram = 14;
};

void selectTheActiveProgramAgain (benchmark::State& state)
{
    PreparedInstrument instrument;
    for (auto _ : state)
    {
        const auto result = instrument.processor.selectProgramNow (PreparedInstrument::firstFactoryProgram, false, nullptr, 0);
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }
}

void switchBetweenTwoFactoryPresets (benchmark::State& state)
{
    PreparedInstrument instrument;
    bool toLast = true;
    for (auto _ : state)
    {
        const auto program = toLast ? PreparedInstrument::lastFactoryProgram : PreparedInstrument::firstFactoryProgram;
        const auto result = instrument.processor.selectProgramNow (program, false, nullptr, 0);
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
        toLast = ! toLast;
    }
}
} // namespace

BENCHMARK (selectTheActiveProgramAgain)->Unit (benchmark::kMillisecond);
BENCHMARK (switchBetweenTwoFactoryPresets)->Unit (benchmark::kMillisecond);
