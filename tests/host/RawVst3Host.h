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

#include <atomic>
#include <cstring>
#include <map>
#include <string>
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
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        const char* text = "Test host";
        for (int i = 0; i < 10; ++i)
            name[i] = (Steinberg::Vst::TChar) text[i];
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
};

/** The module, its component and its controller, connected; released in reverse order. Every
    call is made on the thread that built it, which plays the host's own thread. */
class RawVst3Instance
{
public:
    explicit RawVst3Instance (const juce::File& bundle)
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
    TestHostApplication* hostApplication = new TestHostApplication();
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};

/** The id a host knows one of our parameters by: the framework hashes the parameter's string id,
    keeping the top bit clear. */
inline Steinberg::Vst::ParamID hostParameterId (const char* id)
{
    return (Steinberg::Vst::ParamID) juce::String (id).hashCode() & 0x7fffffffu;
}
} // namespace vdr::test
