// What the host reads of the parameters after a restore: exactly the saved values, whatever it
// wrote before and whatever the plug-in's own tick was doing at the time.
#include "ProcessorStateFixtures.h"

#include "parameters/ParameterLayout.h"
#include "core/programs/ProgramFixtures.h"
#include "support/ExpectedParameterTable.h"
#include "support/ProcessorFixtures.h"

#include <atomic>
#include <map>
#include <thread>

namespace vdr::test
{

namespace
{
/** Records the last value the processor told its host about, per parameter index. */
class HostView : private juce::AudioProcessorListener
{
public:
    explicit HostView (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~HostView() override { processor.removeListener (this); }

    std::map<int, float> told;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { told[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

int parameterIndex (const char* id)
{
    for (std::size_t i = 0; i < vdr::parameterIds.size(); ++i)
        if (juce::String (vdr::parameterIds[i]) == id)
            return static_cast<int> (i);
    return -1;
}
} // namespace

// An on/off switch keeps the raw value a host writes (0.3 reads as off). A state that says off
// must bring the host's 0.3 back to 0, not only its 0.7.
TEST (RestoredHostView, ASwitchTheHostLeftBetweenOnAndOffReadsBackAsSaved)
{
    auto processor = makeSyntheticProcessor();
    HostView host (*processor);

    const struct
    {
        float saved;
        float hostValueBeforeRestore;
    } rows[] = {
        { 0.0f, 0.3f }, // reads as off already: the case the framework's replacement skips
        { 1.0f, 0.7f }, // reads as on already: skipped the same way
        { 0.0f, 0.7f },
        { 1.0f, 0.3f },
    };

    int switches = 0;
    for (const auto& expected : expectedParameters())
    {
        if (expected.kind != ExpectedParameter::Kind::toggle)
            continue;

        ++switches;
        auto* parameter = processor->parameters.getParameter (expected.id);
        ASSERT_NE (parameter, nullptr) << expected.id;
        const auto index = parameterIndex (expected.id);

        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (expected.id) + " saved " + juce::String (row.saved) + ", host left "
                          + juce::String (row.hostValueBeforeRestore));
            parameter->setValueNotifyingHost (row.saved);
            const auto saved = saveState (*processor);
            ASSERT_DOUBLE_EQ (savedValue (readState (saved), expected.id), (double) row.saved);

            parameter->setValueNotifyingHost (row.hostValueBeforeRestore);
            host.told.clear();
            restoreState (*processor, saved);

            EXPECT_EQ (parameter->getValue(), row.saved);
            ASSERT_EQ (host.told.count (index), 1u);
            EXPECT_EQ (host.told[index], row.saved);
        }
    }
    EXPECT_EQ (switches, 9);
}

// The standard pitch tick runs on the plug-in's message thread while a host restores from its own
// thread, with audio running on a third. A tick that read the host's values just before a restore
// must not write its result over the restored ones. Run under ThreadSanitizer as well.
TEST (RestoredHostView, RestoresFromTheHostThreadWhileThePitchTickAndAudioRunKeepTheSavedValues)
{
    auto processor = makeSyntheticProcessor();
    setParameters (*processor, { { "standardPitchInputMode", 0.0f }, { "standardPitchCents", 300.0f } });
    processor->runValueSettling();
    const auto settled = saveState (*processor);
    const auto state = readState (settled);
    ASSERT_NEAR (savedValue (state, "standardPitchA4Hz"), 523.25, 0.01);

    const char* const watched[] { "standardPitchInputMode", "standardPitchCents", "standardPitchA4Hz",
                                  "standardPitchCrystalKHz", "lfoEnabled", "reverbFreeze" };
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<float> savedNormalised;
    for (const auto* id : watched)
    {
        parameters.push_back (processor->parameters.getParameter (id));
        savedNormalised.push_back (parameters.back()->convertTo0to1 ((float) savedValue (state, id)));
    }

    processor->prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> mismatches { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        int block = 0;
        while (running.load())
        {
            juce::MidiBuffer midi;
            if (++block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
            {
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    nonFinite.store (true);
        }
    });

    // The host moves the tuning and leaves the switches between on and off, then restores.
    std::thread host ([&] {
        juce::Random random (11);
        for (int round = 0; round < 150; ++round)
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (300)));

            restoreState (*processor, settled);
            for (std::size_t i = 0; i < parameters.size(); ++i)
                if (parameters[i]->getValue() != savedNormalised[i])
                    ++mismatches;
        }
        running.store (false);
    });

    // The message thread ticks far more often than its timer would, to meet the host's writes.
    while (running.load())
        processor->runValueSettling();

    host.join();
    audio.join();
    processor->releaseResources();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_FALSE (nonFinite.load());
}
} // namespace vdr::test
