// A host that serves its tracks' program changes on a thread of its own, reads every value back on
// that thread right after, keeps what it read as the copy its form shows and its sessions store,
// stores values with steps as whole numbers, and reopens a session by restoring the state,
// selecting the track's program again and writing every stored value back. What it reads, stores
// and writes back must be what plays: the program and the edits made after it survive a reopen.
#include <gtest/gtest.h>

#include "HostedBundle.h"
#include "RawVst3Host.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vdr::test::expectedParameters;
using vdr::test::hostParameterId;
using vdr::test::hostProgramOf;
using vdr::test::listedIds;

/** The host's handler: edits and restarts update the host's copy; every call into it is counted
    when it comes from a thread other than the host's interface thread, where the host expects it. */
class CopyKeepingHandler : public vdr::test::TestComponentHandler
{
public:
    using Copy = std::map<Steinberg::Vst::ParamID, double>;

    CopyKeepingHandler (Steinberg::Vst::IEditController& controllerToRead, Copy& hostCopy)
        : controller (controllerToRead), copy (hostCopy), interfaceThread (std::this_thread::get_id())
    {
    }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { noteThread(); return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { noteThread(); return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        noteThread();
        if (copy.count (id) != 0)
            copy[id] = value;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        noteThread();
        if ((flags & Steinberg::Vst::kParamValuesChanged) != 0)
            for (auto& [id, value] : copy)
                value = controller.getParamNormalized (id);
        return Steinberg::kResultOk;
    }

    std::atomic<int> callsFromOtherThreads { 0 };

private:
    void noteThread()
    {
        if (std::this_thread::get_id() != interfaceThread)
            ++callsFromOtherThreads;
    }

    Steinberg::Vst::IEditController& controller;
    Copy& copy;
    const std::thread::id interfaceThread;
};

/** A session as the host stores it: the plug-in's state and the host's own copy of the values. */
struct StoredSession
{
    juce::MemoryBlock pluginState;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> values; // index order
};

class ProgramThreadHost
{
public:
    ProgramThreadHost() : instance (vdr::test::hostedBundleFile(), "qtractorVst3PluginHost"), audio (instance)
    {
        if (! instance.isReady() || ! audio.isReady())
            return;

        auto& controller = instance.getController();
        for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller.getParameterInfo (i, info) != Steinberg::kResultOk)
                continue;
            if ((info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0)
                programParameter = info;
            // The host lists the values it may automate, and only those.
            if ((info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0 && (info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) == 0)
                listed.push_back (info);
        }

        for (const auto& info : listed)
            copy[info.id] = controller.getParamNormalized (info.id);
        handler = std::make_unique<CopyKeepingHandler> (controller, copy);
        controller.setComponentHandler (handler.get());
    }

    ~ProgramThreadHost()
    {
        if (handler != nullptr)
            instance.getController().setComponentHandler (nullptr);
    }

    bool isReady() const { return handler != nullptr && programParameter.stepCount > 0; }

    /** The program change as the host makes it: queued for the processor's next block, then set on
        the controller and every value read back at once, all on the calling thread. */
    void selectProgram (int program)
    {
        const auto value = (double) program / (double) programParameter.stepCount;
        audio.queue (programParameter.id, value);
        instance.getController().setParamNormalized (programParameter.id, value);
        for (auto& [id, held] : copy)
            held = instance.getController().getParamNormalized (id);
    }

    /** A program chosen from the host's menu, served on the host's program thread. */
    void selectProgramOnProgramThread (int program)
    {
        std::thread programThread ([&] { selectProgram (program); });
        programThread.join();
    }

    /** A value written from the host's form. */
    void write (Steinberg::Vst::ParamID id, double value)
    {
        audio.queue (id, value);
        instance.getController().setParamNormalized (id, value);
        copy[id] = value;
    }

    void renderBlock() { audio.renderBlock(); }

    /** What the host stores: a value with steps as the whole number of its normalised form (a
        switch at its nearer end), every value as six significant digits of text. */
    StoredSession save()
    {
        StoredSession session;
        for (auto& [id, held] : copy)
            held = instance.getController().getParamNormalized (id);
        session.pluginState = instance.saveComponentState();
        for (const auto& info : listed)
        {
            auto value = (float) copy[info.id];
            if (info.stepCount > 1)
                value = std::trunc (value);
            else if (info.stepCount == 1)
                value = value > 0.5f ? 1.0f : 0.0f;
            char text[32];
            std::snprintf (text, sizeof (text), "%.6g", (double) value);
            session.values.emplace_back (info.id, std::stod (text));
        }
        return session;
    }

    /** The host's reopening of a session: the state, the track's program, every stored value. */
    void reopen (const StoredSession& session, int trackProgram)
    {
        instance.restoreComponentState (session.pluginState);
        selectProgram (trackProgram);
        for (const auto& [id, value] : session.values)
            write (id, value);
    }

    /** The plug-in's own saved tree now. */
    juce::ValueTree pluginState()
    {
        const auto state = instance.saveComponentState();
        return juce::ValueTree::readFromData (state.getData(), state.getSize());
    }

    /** Our parameters whose value in the host's copy differs from what the plug-in plays. */
    std::vector<std::string> staleInHostCopy()
    {
        return vdr::test::staleParameterIds (pluginState(), [this] (std::size_t i) {
            const auto held = copy.find (hostParameterId (expectedParameters()[i].id));
            return held != copy.end() ? held->second : -1.0;
        });
    }

    vdr::test::RawVst3Instance instance;
    vdr::test::RawAudioThread audio;
    std::unique_ptr<CopyKeepingHandler> handler;

private:
    Steinberg::Vst::ParameterInfo programParameter {};
    std::vector<Steinberg::Vst::ParameterInfo> listed;
    CopyKeepingHandler::Copy copy;
};

TEST (HostedProgramThread, AProgramChosenOnTheHostsProgramThreadIsWhatThatThreadReadsBackAtOnce)
{
    ProgramThreadHost host;
    ASSERT_TRUE (host.isReady());

    for (const int program : { 5, 9, 2 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        host.selectProgramOnProgramThread (program);
        EXPECT_EQ (hostProgramOf (host.pluginState()), program);
        EXPECT_TRUE (host.staleInHostCopy().empty()) << listedIds (host.staleInHostCopy());

        // The block carrying the host's queued program value changes nothing more.
        host.renderBlock();
        host.save();
        EXPECT_EQ (hostProgramOf (host.pluginState()), program);
        EXPECT_TRUE (host.staleInHostCopy().empty()) << listedIds (host.staleInHostCopy());
    }
    EXPECT_EQ (host.handler->callsFromOtherThreads.load(), 0);
}

TEST (HostedProgramThread, ASessionSavedAfterAProgramChoiceAndAnEditReopensWithBoth)
{
    for (const int program : { 5, 9 })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        StoredSession session;
        juce::ValueTree saved;
        {
            ProgramThreadHost host;
            ASSERT_TRUE (host.isReady());
            host.selectProgramOnProgramThread (program);
            host.renderBlock();

            // The main volume raised a step in the host's form after the program was chosen.
            const auto gain = hostParameterId ("masterGainDb");
            host.write (gain, host.instance.getController().getParamNormalized (gain) + 0.1);
            host.renderBlock();
            session = host.save();
            saved = host.pluginState();
            EXPECT_EQ (host.handler->callsFromOtherThreads.load(), 0);
        }

        ProgramThreadHost reopened;
        ASSERT_TRUE (reopened.isReady());
        reopened.reopen (session, program);
        reopened.renderBlock();
        reopened.save();

        const auto state = reopened.pluginState();
        EXPECT_EQ (hostProgramOf (state), program);
        const auto before = vdr::test::normalisedValuesOf (saved);
        const auto after = vdr::test::normalisedValuesOf (state);
        ASSERT_EQ (before.size(), expectedParameters().size());
        ASSERT_EQ (after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR (after[i], before[i], 1.0e-5) << expectedParameters()[i].id;
        EXPECT_TRUE (reopened.staleInHostCopy().empty()) << listedIds (reopened.staleInHostCopy());
    }
}
} // namespace
