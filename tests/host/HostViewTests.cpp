// What a host sees of the instrument's values while the instrument changes them itself: a program
// chosen by the host, a state restored, a fresh instance's first program. The host's view must
// equal what the instrument plays before the host next reads it, the host must hear of every
// change on its own thread, and never while it is handling one of the plug-in's own calls.
#include <gtest/gtest.h>

#include "HostedBundle.h"
#include "RawVst3Host.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using vdr::test::expectedParameters;
using vdr::test::hostParameterId;
using vdr::test::listedIds;

/** A component handler that behaves as a strict host does: it rereads every value inside its
    restart handler, synchronously, keeps the values it was told of as its own view, and records
    every call the plug-in makes into it from inside another such call, or from a thread other
    than the host's. */
class RereadingHandler : public vdr::test::TestComponentHandler
{
public:
    explicit RereadingHandler (Steinberg::Vst::IEditController& controllerToRead)
        : controller (controllerToRead), hostThread (std::this_thread::get_id())
    {
    }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { const Entry entry (*this); return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { const Entry entry (*this); return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        const Entry entry (*this);
        view[id] = value;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        const Entry entry (*this);
        ++restarts;
        if ((flags & Steinberg::Vst::kParamValuesChanged) != 0)
            rereadEveryValue();
        return Steinberg::kResultOk;
    }

    /** What a host does when it first meets the plug-in. */
    void rereadEveryValue()
    {
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller.getParameterInfo (i, info) == Steinberg::kResultOk)
                view[info.id] = controller.getParamNormalized (info.id);
        }
    }

    double viewOf (Steinberg::Vst::ParamID id) const
    {
        const auto found = view.find (id);
        return found != view.end() ? found->second : -1.0;
    }

    int restarts = 0;
    std::atomic<int> callsFromInside { 0 }, callsFromOtherThreads { 0 };

private:
    struct Entry
    {
        explicit Entry (RereadingHandler& h) : handler (h)
        {
            if (handler.depth++ > 0)
                ++handler.callsFromInside;
            if (std::this_thread::get_id() != handler.hostThread)
                ++handler.callsFromOtherThreads;
        }
        ~Entry() { --handler.depth; }
        RereadingHandler& handler;
    };

    Steinberg::Vst::IEditController& controller;
    const std::thread::id hostThread;
    std::map<Steinberg::Vst::ParamID, double> view;
    int depth = 0;
};

/** A raw instance with the strict handler in place, as a host has it once the plug-in is loaded. */
struct StrictHost
{
    StrictHost() : instance (vdr::test::hostedBundleFile())
    {
        if (! instance.isReady())
            return;
        handler = std::make_unique<RereadingHandler> (instance.getController());
        instance.getController().setComponentHandler (handler.get());
        handler->rereadEveryValue();
    }

    ~StrictHost()
    {
        if (handler != nullptr)
            instance.getController().setComponentHandler (nullptr);
    }

    /** Our parameters whose view differs from what the plug-in's state says it plays. */
    std::vector<std::string> staleValues (const std::function<double (Steinberg::Vst::ParamID)>& readView)
    {
        const auto state = instance.saveComponentState();
        return vdr::test::staleParameterIds (juce::ValueTree::readFromData (state.getData(), state.getSize()),
                                             [&] (std::size_t i) { return readView (hostParameterId (expectedParameters()[i].id)); });
    }

    std::vector<std::string> staleInHostView()
    {
        return staleValues ([this] (Steinberg::Vst::ParamID id) { return handler->viewOf (id); });
    }

    std::vector<std::string> staleInController()
    {
        return staleValues ([this] (Steinberg::Vst::ParamID id) { return instance.getController().getParamNormalized (id); });
    }

    /** The host program the plug-in's saved state says it plays. */
    int playingProgram()
    {
        const auto state = instance.saveComponentState();
        return (int) juce::ValueTree::readFromData (state.getData(), state.getSize()).getProperty ("hostProgram", -1);
    }

    /** What a host does when it saves the controller's part of a session. */
    void saveControllerState()
    {
        Steinberg::MemoryStream stream;
        instance.getController().getState (&stream);
    }

    void selectProgram (int program)
    {
        instance.getController().setParamNormalized (instance.programParameterId(), instance.programValue (program));
    }

    vdr::test::RawVst3Instance instance;
    std::unique_ptr<RereadingHandler> handler;
};

void waitFor (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

TEST (HostedView, AFreshInstanceShowsTheValuesOfTheProgramItPlays)
{
    StrictHost host;
    ASSERT_TRUE (host.instance.isReady());

    // Read at once, as a host reads when it loads the plug-in: no time for the plug-in to catch up.
    EXPECT_TRUE (host.staleInHostView().empty()) << listedIds (host.staleInHostView());
    EXPECT_EQ (host.handler->callsFromInside.load(), 0);
    EXPECT_EQ (host.handler->callsFromOtherThreads.load(), 0);
}

TEST (HostedView, AProgramChosenByTheHostIsWhatTheHostReadsWhenItsCallReturns)
{
    StrictHost host;
    ASSERT_TRUE (host.instance.isReady());

    for (const int program : { 9, 3, 10, 0 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        host.selectProgram (program);

        // Nothing pumped, nothing waited for: what the host reads right after its call, and its own
        // view once it has made its next call (a save), whose restart it handles.
        EXPECT_EQ (host.playingProgram(), program);
        EXPECT_TRUE (host.staleInController().empty()) << listedIds (host.staleInController());
        host.saveControllerState();
        EXPECT_TRUE (host.staleInHostView().empty()) << listedIds (host.staleInHostView());
        EXPECT_EQ (host.instance.getController().getParamNormalized (host.instance.programParameterId()),
                   host.instance.programValue (program));
    }
    EXPECT_EQ (host.handler->callsFromInside.load(), 0);
    EXPECT_EQ (host.handler->callsFromOtherThreads.load(), 0);
}

// The hang a host met on reopening a session: the plug-in had changed values on its own thread,
// and the host's reread inside the restore's restart made the plug-in restart the host again.
TEST (HostedView, ARestoreWhileChangesWaitForTheHostNeverCallsBackIntoTheHost)
{
    StrictHost host;
    ASSERT_TRUE (host.instance.isReady());
    host.selectProgram (9);
    const auto saved = host.instance.saveComponentState();
    host.selectProgram (2);

    // A tuning change makes the plug-in settle the other two tuning values on its own thread.
    host.instance.getController().setParamNormalized (hostParameterId ("standardPitchInputMode"), 0.5);
    host.instance.getController().setParamNormalized (hostParameterId ("standardPitchA4Hz"), 0.75);
    waitFor (600);

    // The restore is read back at once; the restart that tells the host so never comes inside the
    // restore (a host may hold a lock around it that its handler takes), but at its next call.
    host.instance.restoreComponentState (saved);
    EXPECT_TRUE (host.staleInController().empty()) << listedIds (host.staleInController());
    host.saveControllerState();
    EXPECT_EQ (host.handler->callsFromInside.load(), 0);
    EXPECT_EQ (host.handler->callsFromOtherThreads.load(), 0);
    EXPECT_TRUE (host.staleInHostView().empty()) << listedIds (host.staleInHostView());
}

// A host that saw stale values wrote one of them back: the write must still take effect.
TEST (HostedView, AHostWriteOfTheValueItLastSawTakesEffect)
{
    StrictHost host;
    ASSERT_TRUE (host.instance.isReady());
    auto& controller = host.instance.getController();

    struct Write
    {
        const char* id;
        double value;
    };
    for (const auto& write : { Write { "sampleInterpolationMode", 0.0 }, Write { "reverbEnabled", 0.0 }, Write { "reverbEnabled", 1.0 } })
    {
        SCOPED_TRACE (write.id);
        const auto id = hostParameterId (write.id);
        controller.setParamNormalized (id, write.value);
        const auto seen = controller.getParamNormalized (id);

        // Another program moves the value; the host writes what it saw before.
        for (const int program : { 9, 4 })
        {
            host.selectProgram (program);
            ASSERT_EQ (host.playingProgram(), program);
            controller.setParamNormalized (id, seen);
            EXPECT_TRUE (host.staleInController().empty()) << listedIds (host.staleInController());
            EXPECT_EQ (controller.getParamNormalized (id), seen);
        }
    }
}

// Every value a host set reads back exactly as it set it, after a save and a restore.
TEST (HostedView, EveryValueTheHostSetReadsBackBitForBitAfterARestore)
{
    StrictHost host;
    ASSERT_TRUE (host.instance.isReady());
    auto& controller = host.instance.getController();

    juce::Random random (7);
    std::map<Steinberg::Vst::ParamID, double> written;
    std::map<Steinberg::Vst::ParamID, std::string> names;
    for (const auto& parameter : expectedParameters())
    {
        const juce::String id (parameter.id);
        // Continuous values only: a stepped one reads back as the step the plug-in holds (the
        // unlabelled 0..1 amounts step by 0.01).
        const bool unlabelledAmount = juce::String (parameter.label).isEmpty() && parameter.minimum == 0.0f && parameter.maximum == 1.0f;
        if (parameter.step > 0.0f || unlabelledAmount || id.startsWith ("standardPitch"))
            continue;
        // Away from the ends of the travel, where a skewed range holds values too small to keep.
        const auto value = 0.05 + 0.9 * random.nextDouble();
        controller.setParamNormalized (hostParameterId (parameter.id), value);
        written[hostParameterId (parameter.id)] = value;
        names[hostParameterId (parameter.id)] = parameter.id;
    }

    const auto saved = host.instance.saveComponentState();
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        host.instance.restoreComponentState (saved);
        host.saveControllerState();
        for (const auto& [id, value] : written)
        {
            EXPECT_EQ (controller.getParamNormalized (id), value) << "cycle " << cycle << " " << names[id];
            EXPECT_EQ (host.handler->viewOf (id), value) << "cycle " << cycle << " " << names[id];
        }
    }
}

/** What the plug-in plays on a program, in table order, learnt from an instance of its own. */
std::vector<double> valuesOfProgram (int program)
{
    auto reference = vdr::test::createHostedInstance();
    if (reference == nullptr)
        return {};
    reference->setCurrentProgram (program);
    if (! vdr::test::pumpMessagesUntil ([&] { return vdr::test::pluginServesHostProgram (*reference, program); }, 120000))
        return {};
    return vdr::test::normalisedValuesOf (vdr::test::instrumentStateNow (*reference));
}

// The framework's own host: a program chosen through each of its ways reaches what its parameters
// show without any further call of the host's (its view is its own copy, which only the plug-in's
// reports move).
TEST (HostedView, TheFrameworkHostShowsTheChosenProgramsValuesWhicheverWayItChoseIt)
{
    auto instance = vdr::test::createHostedInstance();
    ASSERT_NE (instance, nullptr);

    std::map<juce::String, juce::AudioProcessorParameter*> byId;
    juce::AudioProcessorParameter* programParameter = nullptr;
    for (auto* parameter : instance->getParameters())
    {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            byId[withId->getParameterID()] = parameter;
        if (parameter->getName (64) == "Program")
            programParameter = parameter;
    }
    ASSERT_NE (programParameter, nullptr);
    const int programs = instance->getNumPrograms();

    const auto staleInView = [&] (const std::vector<double>& playing) {
        std::vector<std::string> stale;
        for (std::size_t i = 0; i < playing.size(); ++i)
        {
            auto* parameter = byId[juce::String (hostParameterId (expectedParameters()[i].id))];
            if (parameter == nullptr || std::abs (parameter->getValue() - playing[i]) > 1.0e-5)
                stale.push_back (expectedParameters()[i].id);
        }
        return stale;
    };

    struct Way
    {
        const char* name;
        std::function<void (int)> choose;
    };
    const Way ways[] {
        { "setCurrentProgram", [&] (int program) { instance->setCurrentProgram (program); } },
        { "the program parameter", [&] (int program) { programParameter->setValueNotifyingHost ((float) program / (float) (programs - 1)); } },
    };

    for (const int program : { 9, 1 })
    {
        const auto expected = valuesOfProgram (program);
        ASSERT_EQ (expected.size(), expectedParameters().size());

        for (const auto& way : ways)
        {
            SCOPED_TRACE (std::string (way.name) + ", program " + std::to_string (program));
            way.choose (program);

            // The host's own loop hands the change over; the plug-in's report reaches the host's view
            // at the host's next call (a save here, which also says what plays).
            EXPECT_TRUE (vdr::test::pumpMessagesUntil ([&] { return vdr::test::pluginServesHostProgram (*instance, program); }, 20000));
            EXPECT_TRUE (staleInView (expected).empty()) << staleInView (expected).size() << " stale: " << listedIds (staleInView (expected));

            const auto playing = vdr::test::instrumentStateNow (*instance);
            EXPECT_EQ ((int) playing.getProperty ("hostProgram", -1), program);
            EXPECT_TRUE (staleInView (vdr::test::normalisedValuesOf (playing)).empty());

            // Away again, so the other way starts from another program.
            instance->setCurrentProgram (program == 9 ? 4 : 6);
            vdr::test::pumpMessagesUntil ([&] { return vdr::test::pluginServesHostProgram (*instance, program == 9 ? 4 : 6); }, 120000);
        }
    }
}
} // namespace
