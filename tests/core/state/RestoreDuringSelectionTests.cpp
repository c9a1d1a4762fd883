// A host restores a session on one thread while another is in the middle of a
// program selection: the restore waits for the selection to end and then takes effect, instead of
// being dropped while the host believes it done.
#include "ProcessorStateFixtures.h"

#include "core/programs/ProgramFixtures.h"
#include "parameters/ParameterLayout.h"
#include "support/ProcessorFixtures.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vdr::test
{

namespace
{
/** Starts the host's restore on a thread of its own at the first value a program selection
    writes, while that selection's parameter transaction is open, and gives it time to arrive. */
class RestoreDuringSelection : private juce::AudioProcessorParameter::Listener
{
public:
    RestoreDuringSelection (VelnoraDravoKeysAudioProcessor& processorToRestore, juce::MemoryBlock stateToRestore)
        : processor (processorToRestore), state (std::move (stateToRestore))
    {
        for (const auto* id : vdr::parameterIds)
            processor.parameters.getParameter (id)->addListener (this);
    }

    ~RestoreDuringSelection() override
    {
        finish();
        for (const auto* id : vdr::parameterIds)
            processor.parameters.getParameter (id)->removeListener (this);
    }

    void finish()
    {
        if (restore.joinable())
            restore.join();
    }

    bool restoreStarted() const { return started.load(); }

private:
    void parameterValueChanged (int, float) override
    {
        if (started.exchange (true))
            return;
        restore = std::thread ([this] { restoreState (processor, state); });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    void parameterGestureChanged (int, bool) override {}

    VelnoraDravoKeysAudioProcessor& processor;
    const juce::MemoryBlock state;
    std::atomic<bool> started { false };
    std::thread restore;
};
} // namespace

TEST (RestoreDuringSelection, ARestoreArrivingWhileAnotherThreadSelectsAProgramTakesEffectAfterIt)
{
    auto processor = makeSyntheticProcessor();
    processor->setCurrentProgram (hostProgramOf (*processor, "red.three"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three"; }));
    setParameters (*processor, { { "attackMs", 24.0f }, { "masterGainDb", -5.0f } });
    const auto saved = saveState (*processor);

    processor->setCurrentProgram (hostProgramOf (*processor, "blue.one"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "blue.one"; }));

    {
        RestoreDuringSelection host (*processor, saved);
        processor->setCurrentProgram (hostProgramOf (*processor, "red.one"));
        host.finish();
        ASSERT_TRUE (host.restoreStarted());
    }

    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three"; }));
    EXPECT_NEAR (parameterValue (*processor, "attackMs"), 24.0f, 1.0e-3f);
    EXPECT_NEAR (parameterValue (*processor, "masterGainDb"), -5.0f, 1.0e-3f);
    EXPECT_TRUE (savedParameters (readState (saveState (*processor))).isEquivalentTo (savedParameters (readState (saved))));
}
} // namespace vdr::test
