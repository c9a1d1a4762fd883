#include "support/ProgramRig.h"

#include "../tests/support/ProcessorFixtures.h"

namespace vdr::bench
{
ProgramRig::ProgramRig (int hostProgram, double sampleRate, int block, int chordNotes, bool effectsOn, bool onlyOnce)
    : TimedProcessor (sampleRate, block), rate (sampleRate), blockSize (block), notes (chordNotes), preparedOnce (onlyOnce)
{
    auto& p = processor();
    const auto& programs = p.getHostPrograms();
    ready = hostProgram >= 0 && hostProgram < static_cast<int> (programs.size())
            && p.selectProgramNow (programs[(size_t) hostProgram], false, nullptr, 0).wasOk();

    test::setParameters (p, { { "polyphony", 64.0f } });
    if (! effectsOn)
        test::setParameters (p, { { "reducerEnabled", 0.0f }, { "reverbEnabled", 0.0f }, { "irEnabled", 0.0f },
                                  { "saturationEnabled", 0.0f } });
    p.prepareToPlay (rate, blockSize);
    strikeChord();
}

void ProgramRig::strikeChord()
{
    juce::MidiBuffer events;
    for (int channel = 1; channel <= 16; ++channel)
        events.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
    play (events);

    juce::MidiBuffer chord;
    for (int i = 0; i < notes; ++i)
        chord.addEvent (test::noteOn (1 + i % 16, 36 + i, 60 + i % 60), 0);
    play (chord);

    // Attacks finish; without notes, every tail of the program decays.
    for (double played = 0.0; played < (notes > 0 ? 0.1 : 2.0) * rate; played += blockSize)
        processBlock();
    samplesSinceStrike = 0;
}

void ProgramRig::restartChordIfDue()
{
    if (samplesSinceStrike < static_cast<std::int64_t> (rate) || (notes == 0 && preparedOnce))
        return;

    if (notes > 0)
    {
        strikeChord();
        return;
    }

    // Without notes, the instance starts afresh: what is measured is an instance that has played
    // nothing for less than a second, before any rest the processor allows itself after long tails.
    processor().prepareToPlay (rate, blockSize);
    samplesSinceStrike = 0;
}

void ProgramRig::chordBlock()
{
    processBlock();
    samplesSinceStrike += blockSize;
}

double ProgramRig::timedBlocks (int count)
{
    const auto start = threadSeconds();
    for (int i = 0; i < count; ++i)
        chordBlock();
    return threadSeconds() - start;
}
} // namespace vdr::bench
