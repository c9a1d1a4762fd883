// libFuzzer target for the processor's whole restore path, as a host drives it: the input goes to
// setStateInformation, the asynchronous update serves what the restore requested (the program's
// project, bank and speaker responses, then the saved sound on top), three blocks with a note are
// rendered, and the state is saved again. The processor plays the two small synthetic projects of
// the program tests, so a selection decodes in a moment. Every input starts from the same sound:
// the first program's own save is restored before it, so a finding reproduces from its input alone.
//
// It stops on what a sanitizer reports and on two faults of its own: audio that is not finite, and
// a save that the processor's own restore would refuse. Seed it with the processor's saves that
// vdr_fuzz_seeds writes below processor-state/, for example:
//     ./vdr_fuzz_processor_restore -max_len=65536 corpus/ seeds/processor-state/

#include "core/programs/ProgramFixtures.h"
#include "support/SavedStateFixtures.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>

namespace
{
constexpr int blockSize = 256;

struct Host
{
    Host();

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<VelnoraDravoKeysAudioProcessor> processor = vdr::test::makeSyntheticProcessor();
    juce::MemoryBlock startingState;
    /** What the processor saves once startingState is restored and served. An input that leaves
        the same save behind (most are refused) needs no restore of the start before the next. */
    juce::MemoryBlock startingSave;
    bool atStart = false;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

Host& host()
{
    static auto instance = std::make_unique<Host>();
    return *instance;
}

void restore (VelnoraDravoKeysAudioProcessor& processor, const void* data, std::size_t size)
{
    processor.setStateInformation (data, (int) size);
    processor.runAsyncUpdateNowForTesting();
}

Host::Host()
{
    processor->prepareToPlay (48000.0, blockSize);
    processor->getStateInformation (startingState);
    restore (*processor, startingState.getData(), startingState.getSize());
    processor->getStateInformation (startingSave);
    atStart = true;
}

[[noreturn]] void fail (const char* what)
{
    std::cerr << "processor restore fuzz: " << what << "\n";
    std::abort();
}

void renderNote (Host& h)
{
    for (int block = 0; block < 3; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        if (block == 2)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), blockSize - 1);

        {
            const juce::ScopedLock sl (h.processor->getCallbackLock());
            h.processor->processBlock (h.buffer, midi);
        }

        for (int channel = 0; channel < h.buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (h.buffer.getSample (channel, i)))
                    fail ("the rendered audio is not finite");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& h = host();
    if (! h.atStart)
        restore (*h.processor, h.startingState.getData(), h.startingState.getSize());

    restore (*h.processor, data, size);
    renderNote (h);

    juce::MemoryBlock saved;
    h.processor->getStateInformation (saved);
    if (! vdr::test::passesRestoreChecks (h.processor->parameters, saved))
        fail ("the processor's own save would be refused");

    h.atStart = saved == h.startingSave;

    return 0;
}
