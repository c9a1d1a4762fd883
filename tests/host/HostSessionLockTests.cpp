// A host that treats every edit the plug-in reports as the user moving a control (it queues the
// value for its next block, and records it on a lane that is recording), holds a lock of its own
// around its program and preset calls that its restart handler takes again, rereads every value
// after a restore, and reopens a session by writing the saved program first, then its stored
// values, then the plug-in's state. A program or a state the host asks for is the plug-in's own
// change: the host learns of it by reading the values back and by a restart after its call, never
// by edits, so nothing it asked for can overwrite what it restored.
#include <gtest/gtest.h>

#include "HostedBundle.h"
#include "RawVst3Host.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vdr::test::expectedParameters;
using vdr::test::hostParameterId;
using vdr::test::hostProgramOf;
using vdr::test::listedIds;

/** The host's lock around its program, preset and state calls. Its restart handler takes it too:
    a restart from inside one of those calls would hang the host, so such a call is counted
    instead of waited for. */
class HostLock
{
public:
    void lock()
    {
        mutex.lock();
        owner = std::this_thread::get_id();
    }

    void unlock()
    {
        owner = std::thread::id();
        mutex.unlock();
    }

    bool isHeldByThisThread() const { return owner.load() == std::this_thread::get_id(); }

private:
    std::mutex mutex;
    std::atomic<std::thread::id> owner {};
};

class EditQueueingHandler : public vdr::test::TestComponentHandler
{
public:
    EditQueueingHandler (Steinberg::Vst::IEditController& controllerToRead, HostLock& hostLock)
        : controller (controllerToRead), lock (hostLock)
    {
    }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { ++edits; return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { ++edits; return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        ++edits;
        userMoves.emplace_back (id, value);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        if (lock.isHeldByThisThread())
        {
            ++restartsThatWouldHang;
            return Steinberg::kResultOk;
        }

        const std::lock_guard<HostLock> held (lock);
        ++restarts;
        if ((flags & Steinberg::Vst::kParamValuesChanged) != 0)
            for (auto& [id, value] : view)
                value = controller.getParamNormalized (id);
        return Steinberg::kResultOk;
    }

    std::map<Steinberg::Vst::ParamID, double> view;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> userMoves;
    int edits = 0, restarts = 0, restartsThatWouldHang = 0;

private:
    Steinberg::Vst::IEditController& controller;
    HostLock& lock;
};

/** A session as the host stores it: the program it chose, its own copy of each automatable value
    and the plug-in's state. */
struct HostSession
{
    int program = 0;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> values;
    juce::MemoryBlock pluginState;
};

class LockingHost
{
public:
    LockingHost() : instance (vdr::test::hostedBundleFile()), audio (instance)
    {
        if (! instance.isReady() || ! audio.isReady())
            return;

        auto& controller = instance.getController();
        handler = std::make_unique<EditQueueingHandler> (controller, lock);
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller.getParameterInfo (i, info) == Steinberg::kResultOk
                && (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0
                && (info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) == 0)
                automatable.push_back (info.id);
        }
        controller.setComponentHandler (handler.get());
        rereadEveryValue();
    }

    ~LockingHost()
    {
        if (handler != nullptr)
            instance.getController().setComponentHandler (nullptr);
    }

    bool isReady() const { return handler != nullptr; }

    void rereadEveryValue()
    {
        for (const auto id : automatable)
            handler->view[id] = instance.getController().getParamNormalized (id);
    }

    /** A program from the host's menu: queued for the next block and written to the controller,
        both under the host's lock, which it releases once the call has returned. */
    void chooseProgram (int program)
    {
        const std::lock_guard<HostLock> held (lock);
        const auto value = instance.programValue (program);
        audio.queue (instance.programParameterId(), value);
        instance.getController().setParamNormalized (instance.programParameterId(), value);
        chosenProgram = program;
    }

    /** The user's move of a control in the host's own window. */
    void edit (Steinberg::Vst::ParamID id, double value)
    {
        audio.queue (id, value);
        instance.getController().setParamNormalized (id, value);
        handler->view[id] = value;
    }

    /** A preset or a state loaded under the host's lock: the component's state, the controller's
        copy, then every value read back. */
    void loadState (const juce::MemoryBlock& state)
    {
        const std::lock_guard<HostLock> held (lock);
        instance.restoreComponentState (state);
        rereadAfterRestore();
    }

    /** The next block, carrying what the host queued for it, and first the edits it was sent. */
    void renderBlock()
    {
        for (const auto& [id, value] : handler->userMoves)
            audio.queue (id, value);
        handler->userMoves.clear();
        audio.renderBlock();
    }

    HostSession save()
    {
        HostSession session;
        session.program = chosenProgram;
        for (const auto id : automatable)
            session.values.emplace_back (id, handler->view[id]);
        session.pluginState = instance.saveComponentState();
        // The controller's state is asked for too, as hosts save it; it holds nothing this host
        // keeps, but the call is one outside the host's lock.
        Steinberg::MemoryStream controllerState;
        instance.getController().getState (&controllerState);
        return session;
    }

    /** The host's reopening of a session: the saved program first, then its stored values queued
        for the next block, then the plug-in's state and a reread of every value. */
    void reopen (const HostSession& session)
    {
        instance.getController().setParamNormalized (instance.programParameterId(), instance.programValue (session.program));
        chosenProgram = session.program;
        for (const auto& [id, value] : session.values)
        {
            audio.queue (id, value);
            handler->view[id] = value;
        }
        instance.restoreComponentState (session.pluginState);
        rereadAfterRestore();
    }

    juce::ValueTree pluginState()
    {
        const auto state = instance.saveComponentState();
        return juce::ValueTree::readFromData (state.getData(), state.getSize());
    }

    std::vector<std::string> staleInController()
    {
        return vdr::test::staleParameterIds (pluginState(), [this] (std::size_t i) {
            return instance.getController().getParamNormalized (hostParameterId (expectedParameters()[i].id));
        });
    }

    std::vector<std::string> staleInView()
    {
        return vdr::test::staleParameterIds (pluginState(), [this] (std::size_t i) {
            return handler->view[hostParameterId (expectedParameters()[i].id)];
        });
    }

    vdr::test::RawVst3Instance instance;
    vdr::test::RawAudioThread audio;
    std::unique_ptr<EditQueueingHandler> handler;

private:
    // Whatever the host's copy lacks is queued for the next block, as the host hands its values on.
    void rereadAfterRestore()
    {
        for (const auto id : automatable)
        {
            const auto value = instance.getController().getParamNormalized (id);
            if (value != handler->view[id])
                audio.queue (id, value);
            handler->view[id] = value;
        }
    }

    HostLock lock;
    std::vector<Steinberg::Vst::ParamID> automatable;
    int chosenProgram = 0;
};

struct EditAfterProgram
{
    int program;
    const char* parameter;
    double value;
};

TEST (HostedSessionLock, AnEditMadeAfterAProgramChoiceSurvivesTheReopenedSession)
{
    const EditAfterProgram cases[] {
        { 5, "masterGainDb", 0.3 },
        { 9, "filterCutoffHz", 0.2 },
        { 2, "masterGainDb", 0.8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("program ") + std::to_string (c.program) + ", " + c.parameter);
        HostSession session;
        juce::ValueTree saved;
        {
            LockingHost host;
            ASSERT_TRUE (host.isReady());
            host.chooseProgram (c.program);
            host.renderBlock();
            host.edit (hostParameterId (c.parameter), c.value);
            host.renderBlock();
            session = host.save();
            saved = host.pluginState();
        }
        ASSERT_EQ (hostProgramOf (saved), c.program);

        LockingHost reopened;
        ASSERT_TRUE (reopened.isReady());
        reopened.reopen (session);
        // The host's engine runs its first cycle once the whole session has loaded.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        for (int block = 0; block < 3; ++block)
            reopened.renderBlock();

        const auto state = reopened.pluginState();
        EXPECT_EQ (hostProgramOf (state), c.program);
        const auto before = vdr::test::normalisedValuesOf (saved);
        const auto after = vdr::test::normalisedValuesOf (state);
        ASSERT_EQ (before.size(), expectedParameters().size());
        ASSERT_EQ (after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR (after[i], before[i], 1.0e-5) << expectedParameters()[i].id;
        EXPECT_EQ (reopened.handler->edits, 0);
    }
}

TEST (HostedSessionLock, AProgramOrAStateTheHostAsksForUnderItsLockIsReadBackAtOnceAndAnnouncedAfterIt)
{
    LockingHost host;
    ASSERT_TRUE (host.isReady());

    host.chooseProgram (9);
    host.renderBlock();
    const auto savedOnNine = host.instance.saveComponentState();

    for (const int program : { 4, 10, 1 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        host.chooseProgram (program);
        EXPECT_EQ (hostProgramOf (host.pluginState()), program);
        EXPECT_TRUE (host.staleInController().empty()) << listedIds (host.staleInController());
        host.renderBlock();

        // A preset of the host's own: the state saved on another program.
        host.loadState (savedOnNine);
        EXPECT_EQ (hostProgramOf (host.pluginState()), 9);
        EXPECT_TRUE (host.staleInController().empty()) << listedIds (host.staleInController());
        EXPECT_TRUE (host.staleInView().empty()) << listedIds (host.staleInView());
        host.renderBlock();
    }

    // The host's next call outside its lock (a save) brings the restart it was owed.
    const auto restartsBefore = host.handler->restarts;
    host.save();
    EXPECT_GT (host.handler->restarts, restartsBefore);
    EXPECT_TRUE (host.staleInView().empty()) << listedIds (host.staleInView());

    EXPECT_EQ (host.handler->restartsThatWouldHang, 0);
    EXPECT_EQ (host.handler->edits, 0);
}

// A host that keeps its writes in a queue of its own and hands them to the controller later, and
// that answers a restart by taking every value from the controller, loses a queued write when a
// restart reaches it before the queue is handed over. Opening the plug-in's window is no moment
// for the restart it is owed: the host's write made right before wins.
TEST (HostedSessionLock, AWriteTheHostStillHoldsWhenItOpensTheWindowKeepsItsValue)
{
    LockingHost host;
    ASSERT_TRUE (host.isReady());
    auto& controller = host.instance.getController();
    const auto id = hostParameterId ("masterGainDb");

    for (const int program : { 5, 9 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        host.chooseProgram (program);
        const auto written = std::abs (controller.getParamNormalized (id) - 0.3) > 0.01 ? 0.3 : 0.7;
        host.handler->view[id] = written;

        if (auto* view = controller.createView (Steinberg::Vst::ViewType::kEditor))
            view->release();

        controller.setParamNormalized (id, written);
        EXPECT_EQ (host.handler->view[id], written);
        EXPECT_EQ (controller.getParamNormalized (id), written);
    }
}

// A host flushes the value it last gave a parameter to the controller, then restores a state:
// what it reads after the restore is the restored value, however busy the plug-in's own thread is
// with the program the previous restore brought. Whether the host plays or not: when it does not,
// its value reaches the processor at once, and only the restore puts the saved one back.
TEST (HostedSessionLock, AValueTheHostFlushedRightBeforeARestoreLosesToTheRestoredOne)
{
    for (const bool playing : { false, true })
    {
        SCOPED_TRACE (playing ? "playing" : "not playing");
        vdr::test::RawVst3Instance instance (vdr::test::hostedBundleFile());
        ASSERT_TRUE (instance.isReady());
        std::optional<vdr::test::RawAudioThread> audio;
        if (playing)
            audio.emplace (instance);

        auto& controller = instance.getController();
        controller.setParamNormalized (instance.programParameterId(), instance.programValue (5));
        const auto saved = instance.saveComponentState();
        const auto expected = vdr::test::normalisedValuesOf (juce::ValueTree::readFromData (saved.getData(), saved.getSize()));
        ASSERT_EQ (expected.size(), expectedParameters().size());
        ASSERT_EQ (hostProgramOf (juce::ValueTree::readFromData (saved.getData(), saved.getSize())), 5);

        juce::Random random (6);
        for (int round = 0; round < 3; ++round)
        {
            for (std::size_t i = 0; i < expectedParameters().size(); ++i)
            {
                const auto id = hostParameterId (expectedParameters()[i].id);
                controller.setParamNormalized (id, random.nextDouble());
                instance.restoreComponentState (saved);
                EXPECT_NEAR (controller.getParamNormalized (id), expected[i], 1.0e-5) << "round " << round << " " << expectedParameters()[i].id;
            }
        }
    }
}
} // namespace
