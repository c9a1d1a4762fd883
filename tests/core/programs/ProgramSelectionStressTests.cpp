// Program changes on the message thread while the host renders on its audio thread and posts
// program changes from yet another thread. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"

#include <atomic>
#include <cmath>
#include <thread>

TEST (ProgramSelectionStress, ProgramChangesWhileAnotherThreadRendersStayConsistent)
{
    VelnoraDravoKeysAudioProcessor processor (vdr::test::syntheticProjects());
    processor.prepareToPlay (48000.0, 256);
    const int programs = processor.getNumPrograms();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> nonFinite { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        int note = 48;
        while (running.load())
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 200);
            note = note == 72 ? 48 : note + 1;
            {
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    nonFinite.store (true);
            // The host also asks for the tail and the current program from its own threads.
            juce::ignoreUnused (processor.getTailLengthSeconds(), processor.getCurrentProgram());
            ++blocks;
        }
    });

    std::thread poster ([&] {
        juce::Random random (7);
        while (running.load())
        {
            processor.setCurrentProgram (random.nextInt (programs));
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    // The message thread serves requests and also selects by itself now and then.
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    int round = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        vdr::test::pumpFor (10);
        if (++round % 7 == 0)
            processor.selectProgramNow (processor.getHostPrograms()[(size_t) (round % programs)], true, nullptr, 0);
    }

    running.store (false);
    poster.join();
    audio.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_FALSE (nonFinite.load());

    // Whatever won last, the active project, its bank, the speaker list and the stage agree.
    vdr::test::pumpFor (100);
    const auto project = processor.getActiveProjectId();
    const auto ids = processor.getActiveImpulseResponseIds();
    ASSERT_EQ (processor.getSpeakerStage()->getNumSlots(), (int) ids.size());
    for (int i = 0; i < (int) ids.size(); ++i)
        EXPECT_EQ (processor.getSpeakerStage()->getSlot (i).id, ids[(size_t) i]);
    if (project == "project.red")
        EXPECT_EQ (processor.getSampleBankRegistry().currentBankId(), "user.red-bank");
    else if (project == "project.blue")
        EXPECT_EQ (processor.getSampleBankRegistry().currentBankId(), "user.blue-bank");
    else
        ADD_FAILURE() << "no project active: '" << project << "'";
}

// Hosts prepare and release from their own thread (a VST3 host on Linux does so while the plug-in's
// message thread serves program requests): the speaker stage being swapped in must never meet a
// release or a prepare half way. Run under ThreadSanitizer as well.
TEST (ProgramSelectionStress, PreparingAndReleasingOnAHostThreadWhileProgramsChangeStaysConsistent)
{
    VelnoraDravoKeysAudioProcessor processor (vdr::test::syntheticProjects());
    const int programs = processor.getNumPrograms();

    std::atomic<bool> running { true };
    std::atomic<int> cycles { 0 };
    std::thread host ([&] {
        while (running.load())
        {
            processor.prepareToPlay (cycles.load() % 2 == 0 ? 48000.0 : 44100.0, 256);
            processor.releaseResources();
            ++cycles;
        }
        processor.prepareToPlay (48000.0, 256);
    });

    // At least a few full prepare/release cycles overlap the selections, however slow the build.
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    int round = 0;
    while (juce::Time::getMillisecondCounter() < end || cycles.load() < 5)
    {
        processor.setCurrentProgram (round % programs);
        vdr::test::pumpFor (10);
        ++round;
    }

    running.store (false);
    host.join();
    vdr::test::pumpFor (100);

    ASSERT_TRUE (processor.isPrepared());
    const auto ids = processor.getActiveImpulseResponseIds();
    ASSERT_EQ (processor.getSpeakerStage()->getNumSlots(), (int) ids.size());
    for (int i = 0; i < (int) ids.size(); ++i)
        EXPECT_EQ (processor.getSpeakerStage()->getSlot (i).id, ids[(size_t) i]);
}
