// Program changes while notes sound: held chords with the sustain pedal, the factory programs
// switched many times in a seeded random order, measured against the same playing without changes.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double windowSeconds = 0.05;

/** What a run plays: chords struck under the pedal, and the blocks before which a program change
    is asked for. */
struct Score
{
    struct Event
    {
        std::int64_t sample;
        juce::MidiMessage message;
    };

    struct Change
    {
        std::int64_t sample; // the change is made before the block that starts here
        int program;
    };

    std::vector<Event> events;
    std::vector<Change> changes;
    std::int64_t length = 0;
    int firstProgram = 0;
};

/** Chords of five notes every 0.5 to 1.1 s, each held by the pedal (lifted and pressed again
    before the next chord), and a change to another program every 60 to 300 ms, on block
    starts; at least the given length. */
Score makeScore (int programs, int numChanges, int blockSize, juce::int64 seed, double minimumSeconds)
{
    juce::Random random (seed);
    Score score;
    score.firstProgram = random.nextInt (programs);

    std::int64_t at = (std::int64_t) (0.3 * rate);
    int program = score.firstProgram;
    for (int c = 0; c < numChanges; ++c)
    {
        at += (std::int64_t) ((0.06 + 0.24 * random.nextDouble()) * rate);
        at -= at % blockSize;
        int next = random.nextInt (programs - 1);
        next += next >= program ? 1 : 0;
        score.changes.push_back ({ at, next });
        program = next;
    }
    score.length = std::max (at + (std::int64_t) (0.4 * rate), (std::int64_t) (minimumSeconds * rate));

    for (std::int64_t chord = 0; chord < score.length; chord += (std::int64_t) ((0.5 + 0.6 * random.nextDouble()) * rate))
    {
        if (chord > 0)
            score.events.push_back ({ chord - 1, juce::MidiMessage::controllerEvent (1, 64, 0) });
        score.events.push_back ({ chord, juce::MidiMessage::controllerEvent (1, 64, 127) });
        for (int n = 0; n < 5; ++n)
        {
            const int note = 36 + random.nextInt (49);
            const auto velocity = (juce::uint8) (50 + random.nextInt (78));
            const auto strike = chord + n * 37;
            score.events.push_back ({ strike, juce::MidiMessage::noteOn (1, note, velocity) });
            score.events.push_back ({ strike + (std::int64_t) (0.1 * rate), juce::MidiMessage::noteOff (1, note) });
        }
    }
    std::stable_sort (score.events.begin(), score.events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return score;
}

bool select (VelnoraDravoKeysAudioProcessor& processor, int program)
{
    const auto libraryIndex = processor.getHostPrograms()[(size_t) program];
    const auto id = processor.getPresetLibrary().getProgramInfo (libraryIndex).programId;
    processor.setCurrentProgram (program);
    processor.runAsyncUpdateNowForTesting();
    return vdr::test::pumpUntil ([&] { return processor.getActivePresetId() == id && processor.getCurrentProgram() == program; });
}

struct Figures
{
    float peak = 0.0f;
    float step = 0.0f;

    void take (float value, float previous) noexcept
    {
        peak = std::max (peak, std::abs (value));
        step = std::max (step, std::abs (value - previous));
    }
};

/** Plays the score on a fresh processor; with switching, the changes are made, otherwise the first
    program plays throughout. Figures are gathered within the window after each change (or after
    where it would be) and elsewhere. */
struct Run
{
    std::vector<Figures> nearChanges;
    Figures elsewhere;
    Figures whole;
    std::int64_t allocations = 0, locks = 0; // made by the audio callback
};

Run play (const Score& score, int blockSize, bool switching, int fixedProgram)
{
    VelnoraDravoKeysAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    EXPECT_TRUE (select (processor, switching ? score.firstProgram : fixedProgram));

    Run run;
    run.nearChanges.resize (score.changes.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    float previous[2] = {};
    size_t nextEvent = 0, nextChange = 0;
    const auto window = (std::int64_t) (windowSeconds * rate);

    for (std::int64_t start = 0; start < score.length; start += blockSize)
    {
        while (nextChange < score.changes.size() && score.changes[nextChange].sample <= start)
        {
            if (switching)
                EXPECT_TRUE (select (processor, score.changes[nextChange].program));
            ++nextChange;
        }

        juce::MidiBuffer midi;
        for (; nextEvent < score.events.size() && score.events[nextEvent].sample < start + blockSize; ++nextEvent)
            midi.addEvent (score.events[nextEvent].message, (int) (score.events[nextEvent].sample - start));

        {
            const juce::ScopedLock sl (processor.getCallbackLock());
            vdr::test::ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            run.allocations += counter.allocations();
            if (vdr::test::ScopedAllocationCounter::lockingIsObserved())
                run.locks += counter.locks();
        }

        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = start + i;
            int change = -1;
            for (size_t c = 0; c < score.changes.size(); ++c)
                if (score.changes[c].sample <= t && t < score.changes[c].sample + window)
                    change = (int) c;

            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = buffer.getSample (ch, i);
                run.whole.take (x, previous[ch]);
                (change >= 0 ? run.nearChanges[(size_t) change] : run.elsewhere).take (x, previous[ch]);
                previous[ch] = x;
            }
        }
    }
    return run;
}

void checkProgramChanges (int blockSize, juce::int64 seed)
{
    VelnoraDravoKeysAudioProcessor probe;
    const int programs = probe.getNumPrograms();
    ASSERT_GE (programs, 2);

    // Each program's own playing of the same kind of score: its peak and its largest step.
    const auto plain = makeScore (programs, 0, blockSize, seed + 1, 12.0);
    std::vector<Figures> own ((size_t) programs);
    for (int p = 0; p < programs; ++p)
        own[(size_t) p] = play (plain, blockSize, false, p).whole;

    const auto score = makeScore (programs, 20 * programs, blockSize, seed, 0.0);
    const auto run = play (score, blockSize, true, 0);
    EXPECT_EQ (run.allocations, 0);
    EXPECT_EQ (run.locks, 0);

    // Peaks: the louder of the two programs' own playing, with a margin for the other
    // performance of the score it was measured on. Steps: no larger than anywhere in ordinary
    // playing, away from the changes of this run or in either program's own.
    Figures near;
    int from = score.firstProgram;
    for (size_t c = 0; c < score.changes.size(); ++c)
    {
        const int to = score.changes[c].program;
        const auto& figures = run.nearChanges[c];
        const float peakBound = 1.25f * std::max (own[(size_t) from].peak, own[(size_t) to].peak);
        const float stepBound = std::max ({ run.elsewhere.step, own[(size_t) from].step, own[(size_t) to].step });
        EXPECT_LE (figures.peak, peakBound) << "change " << c << ": program " << from << " -> " << to;
        EXPECT_LE (figures.step, stepBound) << "change " << c << ": program " << from << " -> " << to;
        near.peak = std::max (near.peak, figures.peak);
        near.step = std::max (near.step, figures.step);
        from = to;
    }

    Figures ownBest;
    for (const auto& f : own)
        ownBest = { std::max (ownBest.peak, f.peak), std::max (ownBest.step, f.step) };

    std::printf ("[ program changes, %d-sample blocks, %d changes ] near changes: peak %.4f, step %.4f;"
                 " elsewhere: peak %.4f, step %.4f; programs alone: peak %.4f, step %.4f\n",
                 blockSize, (int) score.changes.size(), near.peak, near.step, run.elsewhere.peak, run.elsewhere.step,
                 ownBest.peak, ownBest.step);
}
} // namespace

TEST (ProgramChangeTransients, HeldChordsStayWithinTheProgramsOwnPeaksAndStepsIn64SampleBlocks)
{
    checkProgramChanges (64, 20261214);
}

TEST (ProgramChangeTransients, HeldChordsStayWithinTheProgramsOwnPeaksAndStepsIn512SampleBlocks)
{
    checkProgramChanges (512, 1214);
}
