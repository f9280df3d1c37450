#include "RawVst3Host.h"
#include "support/RawModule.h"

#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// The interface IDs this host asks for (the SDK's coreiids.cpp has the base ones).
namespace Steinberg::Vst
{
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IHostApplication)
DEF_CLASS_IID (IMessage)
DEF_CLASS_IID (IAttributeList)
DEF_CLASS_IID (IUnitInfo)
DEF_CLASS_IID (IParameterChanges)
DEF_CLASS_IID (IParamValueQueue)
} // namespace Steinberg::Vst

namespace RawVst3
{
using namespace Steinberg;

namespace
{
[[noreturn]] void fail (const std::string& what)
{
    std::fprintf (stderr, "raw VST3 host: %s\n", what.c_str());
    std::abort();
}

/** Names itself and creates nothing: the plug-in has to cope. */
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Murel raw host";
        for (int i = 0; i < 128; ++i)
        {
            name[i] = (Vst::TChar) text[i];
            if (text[i] == 0)
                break;
        }
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

HostApplication hostApplication;

/** One parameter's points in one block. */
class ValueQueue final : public Vst::IParamValueQueue
{
public:
    explicit ValueQueue (Vst::ParamID parameter) : id (parameter) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IParamValueQueue::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

/** A block's changes, one queue per parameter, points in the order given. */
class ParameterChanges final : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IParameterChanges::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
            {
                index = (int32) i;
                return &queues[i];
            }
        index = (int32) queues.size();
        return &queues.emplace_back (id);
    }

    std::vector<ValueQueue> queues;
};

template <typename Interface>
Interface* query (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}
} // namespace

std::string modulePath()
{
    if (const auto* other = std::getenv ("MUREL_RAW_VST3_MODULE"); other != nullptr && *other != 0)
        return other;
    return MUREL_VST3_MODULE;
}

IPluginFactory* factory (const std::string& modulePath)
{
    static IPluginFactory* opened = [&modulePath]
    {
        std::string error;
        auto* handle = RawModule::open (modulePath, error);
        if (handle == nullptr)
            fail ("cannot open " + modulePath + ": " + error);

        // VST3 modules are entered before their factory is asked for.
#ifdef _WIN32
        if (auto* entry = reinterpret_cast<bool (*)()> (RawModule::symbol (handle, "InitDll")))
            if (! entry())
                fail ("InitDll failed");
#else
        if (auto* entry = reinterpret_cast<bool (*) (void*)> (RawModule::symbol (handle, "ModuleEntry")))
            if (! entry (handle))
                fail ("ModuleEntry failed");
#endif

        auto* get = reinterpret_cast<IPluginFactory* (*) ()> (RawModule::symbol (handle, "GetPluginFactory"));
        if (get == nullptr)
            fail ("no GetPluginFactory in " + modulePath);

        auto* result = get();
        if (result == nullptr)
            fail ("GetPluginFactory returned nothing");
        return result;
    }();
    return opened;
}

tresult PLUGIN_API MemoryStream::queryInterface (const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
    {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    const auto available = (int64) bytes.size() - position;
    const auto count = (int32) std::max<int64> (0, std::min<int64> (numBytes, available));
    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, (size_t) count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    if ((size_t) position + (size_t) numBytes > bytes.size())
        bytes.resize ((size_t) position + (size_t) numBytes);
    std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
    position += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
    if (base + pos < 0)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos != nullptr)
        *pos = position;
    return kResultOk;
}

Instance::Instance (const std::string& modulePath)
{
    auto* plugins = factory (modulePath);
    TUID componentId {}, controllerId {};
    bool found = false;

    for (int32 i = 0; i < plugins->countClasses(); ++i)
    {
        PClassInfo info {};
        if (plugins->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (componentId, info.cid, sizeof (TUID));
            found = true;
        }
    }

    if (! found)
        fail ("the factory has no audio module class");

    // The component and the controller are made and initialised alike.
    const auto create = [&] (auto*& made, const TUID classId, const TUID iid, const char* what)
    {
        void* object = nullptr;
        if (plugins->createInstance (classId, iid, &object) != kResultOk || object == nullptr)
            fail (std::string ("cannot create the ") + what);
        made = static_cast<std::remove_reference_t<decltype (made)>> (object);

        if (made->initialize (&hostApplication) != kResultOk)
            fail (std::string ("the ") + what + " does not initialise");
    };

    create (component, componentId, Vst::IComponent::iid, "component");

    processor = query<Vst::IAudioProcessor> (component);
    if (processor == nullptr)
        fail ("the component is no IAudioProcessor");

    if (component->getControllerClassId (controllerId) != kResultOk)
        fail ("no controller class");

    create (controller, controllerId, Vst::IEditController::iid, "controller");

    componentPoint = query<Vst::IConnectionPoint> (component);
    controllerPoint = query<Vst::IConnectionPoint> (controller);
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    // Hosts switch the main buses on before processing.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
}

Instance::~Instance()
{
    if (active)
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    for (FUnknown* object : std::initializer_list<FUnknown*> { componentPoint, controllerPoint, processor })
        if (object != nullptr)
            object->release();

    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
}

bool Instance::setup (double sampleRate, int maxBlock)
{
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = maxBlock;
    setup.sampleRate = sampleRate;

    if (processor->setupProcessing (setup) != kResultOk)
        return false;

    return activate();
}

bool Instance::activate()
{
    if (component->setActive (true) != kResultOk)
        return false;
    processor->setProcessing (true);
    active = true;
    return true;
}

tresult Instance::process (std::vector<float>& left, std::vector<float>& right, const std::vector<ParamChange>& changes)
{
    ParameterChanges inputChanges;
    for (const auto& change : changes)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (change.index, info) != kResultOk)
            fail ("no parameter " + std::to_string (change.index));
        int32 index = 0;
        inputChanges.addParameterData (info.id, index)->addPoint (change.offset, change.normalised, index);
    }

    float* channels[] { left.data(), right.data() };

    Vst::AudioBusBuffers input {};
    input.numChannels = 2;
    input.channelBuffers32 = channels;
    Vst::AudioBusBuffers output = input; // in place, as many hosts do

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = (int32) left.size();
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = &inputChanges;
    return processor->process (data);
}

std::vector<char> Instance::getState()
{
    MemoryStream stream;
    if (component->getState (&stream) != kResultOk)
        fail ("getState failed");
    return stream.bytes;
}

tresult Instance::setState (std::vector<char> state)
{
    MemoryStream stream (std::move (state));
    const auto result = component->setState (&stream);

    // Hosts then hand the same state to the controller, which takes the values from the processor.
    stream.position = 0;
    controller->setComponentState (&stream);
    return result;
}

std::vector<double> Instance::parameterValues()
{
    std::vector<double> values;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultOk)
            values.push_back (controller->getParamNormalized (info.id));
    }
    return values;
}
void Instance::setParameter (int index, double normalised)
{
    Vst::ParameterInfo info {};
    if (controller->getParameterInfo (index, info) != kResultOk)
        fail ("no parameter " + std::to_string (index));
    controller->setParamNormalized (info.id, normalised);
}
} // namespace RawVst3
