// What a host sees of its program changes and restores while it plays. The host's calls take
// effect in the order it made them, and a host that learns values only from the plug-in's own
// edits and restarts (this framework host reads its own copy of every value) reads what plays.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/ExpectedParameterTable.h"
#include "HostedBundle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vdr::test::expectedParameters;
using vdr::test::instrumentStateNow;
using vdr::test::listedIds;
using vdr::test::savedInstrumentState;

constexpr double orderRate = 48000.0;
constexpr int orderBlock = 512;

void pumpHostLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool pumpHostLoopUntil (const std::function<bool()>& condition)
{
    return vdr::test::pumpMessagesUntil (condition, 60000);
}

/** Renders blocks on a thread of its own while it lives, as a host's audio thread does, with a
    chord held from the first block. */
class HostAudioThread
{
public:
    explicit HostAudioThread (juce::AudioPluginInstance& pluginInstance) : instance (pluginInstance)
    {
        instance.prepareToPlay (orderRate, orderBlock);
        worker = std::thread ([this] { run(); });
    }

    ~HostAudioThread()
    {
        running.store (false);
        worker.join();
        instance.releaseResources();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, orderBlock);
        bool first = true;
        while (running.load())
        {
            juce::MidiBuffer midi;
            if (first)
                for (const int note : { 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            first = false;
            buffer.clear();
            instance.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        instance.processBlock (buffer, off);
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true };
    std::thread worker;
};

/** The host's parameters that are the instrument's own, in table order (not the wrapper's bypass,
    program and MIDI controller parameters). */
std::vector<juce::AudioProcessorParameter*> instrumentParametersOf (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
    {
        const auto name = parameter->getName (1024);
        if (name == "Bypass" || name == "Program" || name.startsWith ("MIDI CC "))
            continue;
        result.push_back (parameter);
    }
    return result;
}

int tableIndexOf (const char* id)
{
    const auto& table = expectedParameters();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (juce::String (table[i].id) == id)
            return (int) i;
    return -1;
}

/** Whether the plug-in itself plays this host program, its project and bank loaded. Saves. */
bool playsHostProgram (juce::AudioPluginInstance& instance, int hostProgram)
{
    return vdr::test::pluginServesHostProgram (instance, hostProgram);
}

/** A fresh instance once it plays its first program. */
std::unique_ptr<juce::AudioPluginInstance> startedInstance()
{
    auto instance = vdr::test::createHostedInstance();
    if (instance != nullptr && ! pumpHostLoopUntil ([&] { return playsHostProgram (*instance, 0); }))
        return {};
    return instance;
}

/** What the host reads of these parameters now, from its own copies only. */
std::vector<double> readingsOf (const std::vector<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<double> readings;
    for (auto* parameter : parameters)
        readings.push_back (parameter->getValue());
    return readings;
}

/** The host's reading of every instrument parameter now. */
std::vector<double> hostReadings (juce::AudioPluginInstance& instance)
{
    return readingsOf (instrumentParametersOf (instance));
}

/** The ids of the values the host read that differ from what the plug-in saves (and plays). */
std::vector<std::string> staleReadings (const std::vector<double>& readings, const juce::ValueTree& instrumentState)
{
    if (readings.size() != expectedParameters().size())
        return { "(the host reads other parameters)" };
    return vdr::test::staleParameterIds (instrumentState, [&] (std::size_t i) { return readings[i]; });
}

juce::ValueTree parametersOf (const juce::ValueTree& instrumentState)
{
    return instrumentState.getChildWithName ("PARAMETERS");
}

/** A state saved by an instance playing host program 4 with two values changed by the host. */
juce::MemoryBlock savedTweakedSession()
{
    auto instance = startedInstance();
    if (instance == nullptr)
        return {};
    instance->setCurrentProgram (4);
    if (! pumpHostLoopUntil ([&] { return playsHostProgram (*instance, 4); }))
        return {};
    const auto parameters = instrumentParametersOf (*instance);
    parameters[(size_t) tableIndexOf ("masterGainDb")]->setValueNotifyingHost (0.3f);
    parameters[(size_t) tableIndexOf ("attackMs")]->setValueNotifyingHost (0.6f);
    pumpHostLoop (100);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}
} // namespace

// The framework's host learns values only from the plug-in's edits and restarts. A program it
// chose is no edit of its user's: the restart reaches it once it hands back what its next blocks
// reported, so it reads the values of the program that plays with no window and no save to prompt it.
TEST (HostedProgramOrder, AfterEveryProgramChangeTheHostReadsWhatPlaysOnceItsNextBlocksRan)
{
    const std::vector<int> programs { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0 };

    // What each program plays, learnt from an instance of its own: the instance under test is not
    // asked (a save would be a call of the host's that brings the restart itself).
    std::map<int, std::vector<double>> playedBy;
    {
        auto reference = startedInstance();
        ASSERT_NE (reference, nullptr);
        for (const int program : programs)
        {
            reference->setCurrentProgram (program);
            ASSERT_TRUE (pumpHostLoopUntil ([&] { return playsHostProgram (*reference, program); }));
            playedBy[program] = vdr::test::normalisedValuesOf (instrumentStateNow (*reference));
        }
    }

    auto instance = startedInstance();
    ASSERT_NE (instance, nullptr);
    HostAudioThread audio (*instance);

    int staleInAll = 0;
    for (const int program : programs)
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        instance->setCurrentProgram (program);
        // A tenth of a second on an idle machine; a loaded one (a sanitizer build beside other
        // tests) may take longer to run the blocks.
        pumpHostLoopUntil ([&] {
            const auto readings = hostReadings (*instance);
            for (std::size_t i = 0; i < readings.size() && i < playedBy[program].size(); ++i)
                if (std::abs (readings[i] - playedBy[program][i]) > 1.0e-5)
                    return false;
            return readings.size() == playedBy[program].size();
        });

        const auto readings = hostReadings (*instance);
        const auto hostProgram = instance->getCurrentProgram();
        const auto state = instrumentStateNow (*instance);
        const auto stale = staleReadings (readings, state);
        staleInAll += (int) stale.size();

        EXPECT_TRUE (stale.empty()) << stale.size() << " stale: " << listedIds (stale);
        EXPECT_EQ ((int) state.getProperty ("hostProgram", -1), program);
        EXPECT_EQ (hostProgram, program);
    }
    EXPECT_EQ (staleInAll, 0);
}

// The processor derives two of the standard pitch settings from the one its input mode names, and
// puts a host's write of a derived one back. The host must read back what the plug-in holds.
TEST (HostedProgramOrder, AHostWriteOfADerivedStandardPitchValueReadsBackAsDerived)
{
    auto instance = startedInstance();
    ASSERT_NE (instance, nullptr);
    HostAudioThread audio (*instance);
    const auto parameters = instrumentParametersOf (*instance);

    struct Row
    {
        float mode; // normalised input mode: 0 cents, 0.5 A4 frequency, 1 crystal frequency
        const char* written;
        float value;
    };
    const Row rows[] {
        { 1.0f, "standardPitchCents", 0.75f },
        { 1.0f, "standardPitchA4Hz", 0.2f },
        { 0.0f, "standardPitchCrystalKHz", 0.9f },
        { 0.5f, "standardPitchCents", 0.3f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.written) + " written with mode " + juce::String (row.mode));
        parameters[(size_t) tableIndexOf ("standardPitchInputMode")]->setValueNotifyingHost (row.mode);
        pumpHostLoop (100);
        instrumentStateNow (*instance);
        pumpHostLoop (100);

        auto* written = parameters[(size_t) tableIndexOf (row.written)];
        written->setValueNotifyingHost (row.value);
        // The write reaches the processor with the next block, and its message thread answers
        // within its idle poll; the host hears of the answer without any call of its own.
        EXPECT_TRUE (pumpHostLoopUntil ([&] { return std::abs (written->getValue() - row.value) > 1.0e-3f; }))
            << "the host still reads its own write";

        const auto readings = hostReadings (*instance);
        const auto state = instrumentStateNow (*instance);
        const auto held = vdr::test::normalisedValuesOf (state);
        ASSERT_EQ (held.size(), readings.size());
        const auto index = (size_t) tableIndexOf (row.written);
        EXPECT_GT (std::abs (held[index] - row.value), 1.0e-3) << "the plug-in kept the host's write of a derived value";
        EXPECT_NEAR (readings[index], held[index], 1.0e-5);
        const auto stale = staleReadings (readings, state);
        EXPECT_TRUE (stale.empty()) << listedIds (stale);
    }
}

// A speaker position beyond the program's responses plays the last one: a host that writes it
// reads back the position that plays, and so do its saved session and a restore of it.
TEST (HostedProgramOrder, AHostWriteOfASpeakerPositionBeyondTheResponsesReadsBackAsThePositionThatPlays)
{
    auto instance = startedInstance();
    ASSERT_NE (instance, nullptr);
    HostAudioThread audio (*instance);
    const auto parameters = instrumentParametersOf (*instance);
    const auto normalisedPosition = [] (int position) { return (float) position / 15.0f; };

    for (const auto* id : { "irIndex", "farIrIndex" })
    {
        SCOPED_TRACE (id);
        auto* written = parameters[(size_t) tableIndexOf (id)];
        written->setValueNotifyingHost (normalisedPosition (13));
        EXPECT_TRUE (pumpHostLoopUntil ([&] { return std::abs (written->getValue() - normalisedPosition (13)) > 1.0e-3f; }))
            << "the host still reads its own write";

        const auto lastSlot = (int) std::lround (written->getValue() * 15.0f);
        EXPECT_LT (lastSlot, 13);
        const auto state = instrumentStateNow (*instance);
        EXPECT_EQ ((int) parametersOf (state).getChildWithProperty ("id", id).getProperty ("value"), lastSlot);
        const auto stale = staleReadings (hostReadings (*instance), state);
        EXPECT_TRUE (stale.empty()) << listedIds (stale);

        // The answer is the last slot: positions up to it are kept as the host wrote them.
        for (const int kept : { lastSlot - 1, lastSlot })
        {
            written->setValueNotifyingHost (normalisedPosition (kept));
            pumpHostLoop (100);
            EXPECT_NEAR (written->getValue(), normalisedPosition (kept), 1.0e-5f) << kept;
        }

        written->setValueNotifyingHost (normalisedPosition (15));
        ASSERT_TRUE (pumpHostLoopUntil ([&] { return std::abs (written->getValue() - normalisedPosition (lastSlot)) < 1.0e-5f; }));
        juce::MemoryBlock session;
        instance->getStateInformation (session);
        auto reopened = startedInstance();
        ASSERT_NE (reopened, nullptr);
        reopened->setStateInformation (session.getData(), (int) session.getSize());
        ASSERT_TRUE (pumpHostLoopUntil ([&] { return playsHostProgram (*reopened, instance->getCurrentProgram()); }));
        pumpHostLoop (100);
        EXPECT_NEAR (instrumentParametersOf (*reopened)[(size_t) tableIndexOf (id)]->getValue(), normalisedPosition (lastSlot), 1.0e-5f);
    }
}

// A host that changes the program and then restores a session in the same turn of its loop, or a
// few milliseconds later, ends with the session it restored.
TEST (HostedProgramOrder, ARestoreAfterAProgramChangeKeepsTheRestoredSession)
{
    const auto session = savedTweakedSession();
    ASSERT_GT (session.getSize(), 0u);
    const auto sessionParameters = parametersOf (savedInstrumentState (session));

    auto instance = startedInstance();
    ASSERT_NE (instance, nullptr);
    HostAudioThread audio (*instance);

    for (const int gapMs : { 0, 3, 8, 15, 20 })
    {
        SCOPED_TRACE ("gap " + std::to_string (gapMs) + " ms");
        instance->setCurrentProgram (1);
        ASSERT_TRUE (pumpHostLoopUntil ([&] { return playsHostProgram (*instance, 1); }));

        instance->setCurrentProgram (7);
        if (gapMs > 0)
            pumpHostLoop (gapMs);
        instance->setStateInformation (session.getData(), (int) session.getSize());
        pumpHostLoop (300);

        const auto readings = hostReadings (*instance);
        const auto state = instrumentStateNow (*instance);
        EXPECT_EQ ((int) state.getProperty ("hostProgram", -1), 4);
        EXPECT_TRUE (parametersOf (state).isEquivalentTo (sessionParameters)) << "the restored values were replaced";
        EXPECT_EQ (instance->getCurrentProgram(), 4);
        const auto stale = staleReadings (readings, state);
        EXPECT_TRUE (stale.empty()) << listedIds (stale);
    }
}

// Values the host writes right after a program change are its newest word: the change must not
// overwrite them when it is served.
TEST (HostedProgramOrder, HostWritesRightAfterAProgramChangeAreKept)
{
    auto instance = startedInstance();
    ASSERT_NE (instance, nullptr);
    HostAudioThread audio (*instance);
    const auto parameters = instrumentParametersOf (*instance);

    struct Write
    {
        const char* id;
        float value;
    };
    const Write writes[] { { "masterGainDb", 0.25f }, { "attackMs", 0.7f }, { "sustain", 0.42f } };

    for (const int program : { 6, 2, 9 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        instance->setCurrentProgram (program);
        for (const auto& write : writes)
            parameters[(size_t) tableIndexOf (write.id)]->setValueNotifyingHost (write.value);
        pumpHostLoop (300);

        const auto readings = hostReadings (*instance);
        const auto state = instrumentStateNow (*instance);
        const auto held = vdr::test::normalisedValuesOf (state);
        ASSERT_EQ (held.size(), readings.size());
        EXPECT_EQ ((int) state.getProperty ("hostProgram", -1), program);
        for (const auto& write : writes)
            EXPECT_NEAR (held[(size_t) tableIndexOf (write.id)], write.value, 1.0e-4) << write.id;
        const auto stale = staleReadings (readings, state);
        EXPECT_TRUE (stale.empty()) << listedIds (stale);
    }
}

namespace
{
/** Half a second of a held note from a freshly prepared instance. */
std::vector<float> freshNote (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (orderRate, orderBlock);
    std::vector<float> samples;
    juce::AudioBuffer<float> buffer (2, orderBlock);
    for (int block = 0; block < 47; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        buffer.clear();
        instance.processBlock (buffer, midi);
        for (int i = 0; i < orderBlock; ++i)
            samples.push_back (buffer.getSample (0, i));
    }
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    instance.processBlock (buffer, off);
    instance.releaseResources();
    return samples;
}

/** The parameters a host stores with a session and pushes back when it loads it, in the host's
    index order: every one but the wrapper's MIDI controller parameters, the program included. */
std::vector<juce::AudioProcessorParameter*> storedParametersOf (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
        if (! parameter->getName (1024).startsWith ("MIDI CC "))
            result.push_back (parameter);
    return result;
}

float largestSampleDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = a.size() == b.size() ? 0.0f : 1.0f;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}
} // namespace

// Some hosts load a session by restoring the state, selecting the track's program again and then
// pushing every value they stored, in index order. The session must sound and save as it was.
TEST (HostedProgramOrder, ASessionReloadedByAHostThatPushesItsStoredValuesSoundsAndSavesAsSaved)
{
    auto first = startedInstance();
    ASSERT_NE (first, nullptr);
    first->setCurrentProgram (3);
    ASSERT_TRUE (pumpHostLoopUntil ([&] { return playsHostProgram (*first, 3); }));
    instrumentParametersOf (*first)[(size_t) tableIndexOf ("masterGainDb")]->setValueNotifyingHost (0.45f);
    pumpHostLoop (100);
    juce::MemoryBlock session;
    first->getStateInformation (session);
    pumpHostLoop (100);
    const auto stored = readingsOf (storedParametersOf (*first));
    const auto heard = freshNote (*first);

    auto second = startedInstance();
    ASSERT_NE (second, nullptr);
    {
        HostAudioThread audio (*second);
        second->setStateInformation (session.getData(), (int) session.getSize());
        second->setCurrentProgram (3);
        const auto parameters = storedParametersOf (*second);
        ASSERT_EQ (parameters.size(), stored.size());
        for (std::size_t i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost ((float) stored[i]);
        pumpHostLoop (300);
    }
    // The restored program's project may still be loading on the plug-in's message thread.
    ASSERT_TRUE (pumpHostLoopUntil ([&] { return playsHostProgram (*second, 3); }));

    const auto state = instrumentStateNow (*second);
    EXPECT_EQ ((int) state.getProperty ("hostProgram", -1), 3);
    EXPECT_TRUE (parametersOf (state).isEquivalentTo (parametersOf (savedInstrumentState (session))));
    EXPECT_LT (largestSampleDifference (heard, freshNote (*second)), 1.0e-6f);
}

// How long a host's call to change the program keeps its thread while many instances load sessions
// (each restore loads its program's project on the plug-in's message thread, which all instances
// share). Measured by hand, the figure depends on the machine: --gtest_also_run_disabled_tests.
TEST (HostedProgramOrder, DISABLED_LongestWaitInAProgramChangeWithSixteenInstances)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 16; ++i)
    {
        instances.push_back (startedInstance());
        ASSERT_NE (instances.back(), nullptr);
    }

    std::vector<juce::MemoryBlock> sessions;
    for (const int program : { 10, 3, 7, 1, 9 })
    {
        instances.front()->setCurrentProgram (program);
        pumpHostLoopUntil ([&] { return playsHostProgram (*instances.front(), program); });
        sessions.emplace_back();
        instances.front()->getStateInformation (sessions.back());
    }

    // Each round changes every instance's program once while nothing else happens, then once
    // right after every instance has been given a session to restore.
    std::vector<double> alone, busy;
    for (std::size_t round = 0; round < sessions.size(); ++round)
    {
        const auto changeAll = [&] (int program, std::vector<double>& waits) {
            for (auto& instance : instances)
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                instance->setCurrentProgram (program);
                waits.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            }
            pumpHostLoopUntil ([&] {
                for (auto& instance : instances)
                    if (! playsHostProgram (*instance, program))
                        return false;
                return true;
            });
        };

        changeAll ((int) ((round * 4 + 5) % 11), alone);
        for (auto& instance : instances)
            instance->setStateInformation (sessions[round].getData(), (int) sessions[round].getSize());
        changeAll ((int) ((round * 4 + 2) % 11), busy);
    }

    const auto describe = [] (std::vector<double> waits) {
        std::sort (waits.begin(), waits.end());
        return "median " + juce::String (waits[waits.size() / 2], 1) + " ms, longest " + juce::String (waits.back(), 1) + " ms";
    };
    std::cout << "setCurrentProgram, instances at rest: " << describe (alone) << std::endl;
    std::cout << "setCurrentProgram, every instance restoring a session: " << describe (busy) << std::endl;
}
