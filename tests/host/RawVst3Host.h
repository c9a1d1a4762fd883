#pragma once

// A bare VST3 host for the tests that need to see every call between host and plug-in: it loads
// the bundle's module itself, makes the component and the edit controller, connects them and
// hands the controller a component handler of the test's choosing. Header-only; the SDK classes
// it uses (host application, messages, memory streams) are compiled into the hosting modules.

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vdr::test
{
/** Reference counting for the host's own objects, which live as long as the plug-in keeps them. */
template <typename Interface>
class HostObject : public Interface
{
public:
    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return (Steinberg::uint32) left;
    }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid) || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            addRef();
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    virtual ~HostObject() = default;

private:
    std::atomic<int> references { 1 };
};

/** The base of a test's component handler: the test owns it and outlives the plug-in's use of
    it, so it counts no references. */
class TestComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IComponentHandler::iid) || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    virtual ~TestComponentHandler() = default;
};

/** The attributes of a message between the plug-in's component and controller. */
class HostAttributes : public HostObject<Steinberg::Vst::IAttributeList>
{
public:
    using Steinberg::Vst::IAttributeList::AttrID;
    Steinberg::tresult PLUGIN_API setInt (AttrID id, Steinberg::int64 value) override { ints[id] = value; return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API getInt (AttrID id, Steinberg::int64& value) override { return find (ints, id, value); }
    Steinberg::tresult PLUGIN_API setFloat (AttrID id, double value) override { floats[id] = value; return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API getFloat (AttrID id, double& value) override { return find (floats, id, value); }
    Steinberg::tresult PLUGIN_API setString (AttrID id, const Steinberg::Vst::TChar* text) override
    {
        std::vector<Steinberg::Vst::TChar> copy;
        for (; text != nullptr && *text != 0; ++text)
            copy.push_back (*text);
        copy.push_back (0);
        strings[id] = copy;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getString (AttrID id, Steinberg::Vst::TChar* text, Steinberg::uint32 sizeInBytes) override
    {
        const auto found = strings.find (id);
        if (found == strings.end() || sizeInBytes < sizeof (Steinberg::Vst::TChar))
            return Steinberg::kResultFalse;
        const auto count = std::min ((size_t) sizeInBytes / sizeof (Steinberg::Vst::TChar), found->second.size());
        std::memcpy (text, found->second.data(), count * sizeof (Steinberg::Vst::TChar));
        text[count - 1] = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setBinary (AttrID id, const void* data, Steinberg::uint32 size) override
    {
        binaries[id].assign ((const char*) data, (const char*) data + size);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getBinary (AttrID id, const void*& data, Steinberg::uint32& size) override
    {
        const auto found = binaries.find (id);
        if (found == binaries.end())
            return Steinberg::kResultFalse;
        data = found->second.data();
        size = (Steinberg::uint32) found->second.size();
        return Steinberg::kResultOk;
    }

private:
    template <typename Map, typename Value>
    static Steinberg::tresult find (const Map& map, AttrID id, Value& value)
    {
        const auto found = map.find (id);
        if (found == map.end())
            return Steinberg::kResultFalse;
        value = found->second;
        return Steinberg::kResultOk;
    }

    std::map<std::string, Steinberg::int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::vector<Steinberg::Vst::TChar>> strings;
    std::map<std::string, std::vector<char>> binaries;
};

class HostMessage : public HostObject<Steinberg::Vst::IMessage>
{
public:
    ~HostMessage() override { attributes->release(); }
    Steinberg::FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID (Steinberg::FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    std::string id;
    HostAttributes* attributes = new HostAttributes();
};

/** The host application object the plug-in is initialised with: it names the host and makes the
    messages the component and the controller send each other. */
class TestHostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    explicit TestHostApplication (std::string hostName = "Test host") : name (std::move (hostName)) {}

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 text) override
    {
        const auto length = std::min (name.size(), (size_t) 127);
        for (size_t i = 0; i < length; ++i)
            text[i] = (Steinberg::Vst::TChar) name[i];
        text[length] = 0;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IMessage::iid))
        {
            *obj = static_cast<Steinberg::Vst::IMessage*> (new HostMessage());
            return Steinberg::kResultOk;
        }
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IAttributeList::iid))
        {
            *obj = static_cast<Steinberg::Vst::IAttributeList*> (new HostAttributes());
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kResultFalse;
    }

private:
    const std::string name;
};

/** The values a host hands the processor with its next block: one queue per parameter, each
    point at the block's first sample, in the order the host set them. */
class HostParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    class Queue : public HostObject<Steinberg::Vst::IParamValueQueue>
    {
    public:
        explicit Queue (Steinberg::Vst::ParamID parameterId) : id (parameterId) {}
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) values.size(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& value) override
        {
            if (index < 0 || index >= getPointCount())
                return Steinberg::kResultFalse;
            sampleOffset = 0;
            value = values[(size_t) index];
            return Steinberg::kResultOk;
        }
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
        {
            index = (Steinberg::int32) values.size();
            values.push_back (value);
            return Steinberg::kResultOk;
        }

    private:
        const Steinberg::Vst::ParamID id;
        std::vector<Steinberg::Vst::ParamValue> values;
    };

    ~HostParameterChanges() override { clear(); }

    /** What a host does to hand the processor a value with its next block. */
    void add (Steinberg::Vst::ParamID id, double value)
    {
        Steinberg::int32 index = 0;
        addParameterData (id, index)->addPoint (0, value, index);
    }

    void clear()
    {
        for (auto* queue : queues)
            queue->release();
        queues.clear();
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->getParameterId() == id)
            {
                index = (Steinberg::int32) i;
                return queues[i];
            }
        }
        index = (Steinberg::int32) queues.size();
        queues.push_back (new Queue (id));
        return queues.back();
    }

private:
    std::vector<Queue*> queues;
};

/** The module, its component and its controller, connected; released in reverse order. Every
    call is made on the thread that built it, which plays the host's own thread. */
class RawVst3Instance
{
public:
    explicit RawVst3Instance (const juce::File& bundle, const std::string& hostName = "Test host")
        : hostApplication (new TestHostApplication (hostName))
    {
        const auto binary = bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = Steinberg::IPluginFactory* (*)();
        const auto entry = reinterpret_cast<EntryFunction> (dlsym (module, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (module, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (module))
            return;
        entered = true;

        factory = getFactory();
        if (factory == nullptr)
            return;

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::string (info.category) == kVstAudioEffectClass)
            {
                factory->createInstance (info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component));
                break;
            }
        }
        if (component == nullptr || component->initialize (hostApplication) != Steinberg::kResultOk)
            return;

        Steinberg::TUID controllerId;
        if (component->getControllerClassId (controllerId) != Steinberg::kResultOk
            || factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != Steinberg::kResultOk
            || controller == nullptr || controller->initialize (hostApplication) != Steinberg::kResultOk)
            return;

        component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;

        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        ready = true;
    }

    ~RawVst3Instance()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (componentPoint != nullptr) componentPoint->release();
        if (controllerPoint != nullptr) controllerPoint->release();

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();

        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                exit();
        if (module != nullptr)
            dlclose (module);
        hostApplication->release();
    }

    bool isReady() const noexcept { return ready; }
    Steinberg::Vst::IComponent& getComponent() { return *component; }
    Steinberg::Vst::IEditController& getController() { return *controller; }

    /** The component's state, as a host saves it. */
    juce::MemoryBlock saveComponentState()
    {
        Steinberg::MemoryStream stream;
        component->getState (&stream);
        return { stream.getData(), (size_t) stream.getSize() };
    }

    /** A restore as hosts make it: the component's state first, then the controller's copy. */
    void restoreComponentState (const juce::MemoryBlock& state)
    {
        Steinberg::MemoryStream forComponent, forController;
        Steinberg::int32 written = 0;
        forComponent.write (const_cast<void*> (state.getData()), (Steinberg::int32) state.getSize(), &written);
        forController.write (const_cast<void*> (state.getData()), (Steinberg::int32) state.getSize(), &written);
        forComponent.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        forController.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        component->setState (&forComponent);
        controller->setComponentState (&forController);
    }

    /** The id of the controller's program-change parameter, or kNoParamId. */
    Steinberg::Vst::ParamID programParameterId()
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk
                && (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0)
                return info.id;
        }
        return Steinberg::Vst::kNoParamId;
    }

    /** The normalised value that selects a program through the program-change parameter. */
    double programValue (int program)
    {
        const auto id = programParameterId();
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk && info.id == id)
                return info.stepCount > 0 ? (double) program / (double) info.stepCount : 0.0;
        }
        return 0.0;
    }

private:
    void* module = nullptr;
    bool entered = false, ready = false;
    TestHostApplication* hostApplication;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};

/** The host's audio thread for a raw instance: the processor set up at 48 kHz, stereo out, with
    blocks of 512 samples rendered one at a time on a thread of their own, each carrying the values
    the host queued for it. A block runs when the host asks and the host waits for it, so that the
    order of calls is the test's own. */
class RawAudioThread
{
public:
    explicit RawAudioThread (RawVst3Instance& instanceToPlay) : instance (instanceToPlay)
    {
        instance.getComponent().queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
        if (processor == nullptr)
            return;

        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, blockSize, 48000.0 };
        processor->setupProcessing (setup);
        instance.getComponent().activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
        instance.getComponent().activateBus (Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 0, true);
        instance.getComponent().setActive (true);
        processor->setProcessing (true);
        thread = std::thread ([this] { run(); });
    }

    ~RawAudioThread()
    {
        if (processor == nullptr)
            return;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
        processor->setProcessing (false);
        instance.getComponent().setActive (false);
        processor->release();
        changes->release();
    }

    bool isReady() const noexcept { return processor != nullptr; }

    /** A value for the next block, as a host queues it. */
    void queue (Steinberg::Vst::ParamID id, double value)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        changes->add (id, value);
    }

    /** Renders one block with what was queued, on the audio thread, and waits for it. */
    void renderBlock()
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto target = ++requested;
        wake.notify_all();
        wake.wait (lock, [&] { return rendered >= target; });
    }

private:
    void run()
    {
        std::vector<float> left (blockSize), right (blockSize);
        float* channels[] { left.data(), right.data() };

        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [&] { return stopping || rendered < requested; });
            if (stopping)
                return;

            Steinberg::Vst::AudioBusBuffers outputs {};
            outputs.numChannels = 2;
            outputs.channelBuffers32 = channels;
            Steinberg::Vst::ProcessData data {};
            data.processMode = Steinberg::Vst::kRealtime;
            data.symbolicSampleSize = Steinberg::Vst::kSample32;
            data.numSamples = blockSize;
            data.numOutputs = 1;
            data.outputs = &outputs;
            data.inputParameterChanges = changes;
            processor->process (data);
            changes->clear();

            ++rendered;
            wake.notify_all();
        }
    }

    static constexpr Steinberg::int32 blockSize = 512;

    RawVst3Instance& instance;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    HostParameterChanges* changes = new HostParameterChanges();
    std::mutex mutex;
    std::condition_variable wake;
    long requested = 0, rendered = 0;
    bool stopping = false;
    std::thread thread;
};

/** The id a host knows one of our parameters by: the framework hashes the parameter's string id,
    keeping the top bit clear. */
inline Steinberg::Vst::ParamID hostParameterId (const char* id)
{
    return (Steinberg::Vst::ParamID) juce::String (id).hashCode() & 0x7fffffffu;
}
} // namespace vdr::test
