// The processor's message-thread work (the standard-pitch sync and program requests) runs because
// of the change that needs it, and a change on the audio thread waits for the poll instead of
// posting a message from there.
#include "core/programs/ProgramFixtures.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vdr::test
{

namespace
{
float held (VelnoraDravoKeysAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

bool tuningFollowsA4Of880 (VelnoraDravoKeysAudioProcessor& processor)
{
    return held (processor, "standardPitchCents") == 1200.0f && held (processor, "standardPitchCrystalKHz") == 64000.0f;
}

void renderOneBlock (VelnoraDravoKeysAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.processBlock (buffer, midi);
}

/** A host's automation as the VST3 wrapper applies it in its process call: the value, then the
    parameter's own listeners, with no processor listener involved. */
void automate (VelnoraDravoKeysAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    const auto normalised = parameter->convertTo0to1 (value);
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
}

struct Cost
{
    std::int64_t allocations = 0, locks = 0;
};

template <typename Work>
Cost costOf (Work&& work)
{
    ScopedAllocationCounter counter;
    work();
    return { counter.allocations(), counter.locks() };
}
} // namespace

TEST (MessageThreadWake, ATuningChangeOnTheMessageThreadIsSettledByTheNextPassOfTheLoop)
{
    auto processor = makeSyntheticProcessor();
    setParameters (*processor, { { "standardPitchInputMode", 1.0f }, { "standardPitchA4Hz", 880.0f } });
    ASSERT_FALSE (tuningFollowsA4Of880 (*processor));

    // Well inside the idle poll's interval: the change itself posted the sync.
    pumpFor (1);
    EXPECT_TRUE (tuningFollowsA4Of880 (*processor));
}

TEST (MessageThreadWake, AProgramRequestFromTheMessageThreadIsServedByTheNextPassOfTheLoop)
{
    auto processor = makeSyntheticProcessor();
    const auto target = hostProgramOf (*processor, "red.two");
    ASSERT_GE (target, 0);
    processor->setCurrentProgram (target);
    pumpFor (1);
    EXPECT_EQ (processor->getActivePresetId(), "red.two");
}

// The audio thread costs no lock and no allocation beyond what the framework's own listener call
// takes for any parameter; the poll then does the work on the message thread.
TEST (MessageThreadWake, ChangesOnTheAudioThreadPostNothingAndThePollServesThem)
{
    auto processor = makeSyntheticProcessor();
    processor->prepareToPlay (48000.0, 256);
    setParameter (*processor, "standardPitchInputMode", 1.0f);
    pumpFor (1);
    const auto target = hostProgramOf (*processor, "blue.one");
    ASSERT_GE (target, 0);

    Cost unwatched, tuning, program;
    const auto onTheAudioThread = [&] (const std::function<void()>& work) {
        std::thread audio ([&] {
            renderOneBlock (*processor);
            work();
        });
        audio.join();
    };

    onTheAudioThread ([&] {
        unwatched = costOf ([&] { automate (*processor, "masterGainDb", -6.0f); });
        tuning = costOf ([&] { automate (*processor, "standardPitchA4Hz", 880.0f); });
    });
    EXPECT_EQ (tuning.allocations, unwatched.allocations);
    if (ScopedAllocationCounter::lockingIsObserved())
        EXPECT_EQ (tuning.locks, unwatched.locks);
    EXPECT_TRUE (pumpUntil ([&] { return tuningFollowsA4Of880 (*processor); }));

    // The program replaces the tuning too, so it comes second.
    onTheAudioThread ([&] { program = costOf ([&] { processor->setCurrentProgram (target); }); });
    EXPECT_EQ (program.allocations, 0);
    if (ScopedAllocationCounter::lockingIsObserved())
        EXPECT_EQ (program.locks, 0);
    EXPECT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "blue.one"; }));
    processor->releaseResources();
}
} // namespace vdr::test
