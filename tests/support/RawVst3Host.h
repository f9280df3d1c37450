#pragma once

// A VST3 host of this project's own, written against the VST3 interface
// headers alone: it opens the built Murel.so the way a DAW does (dlopen,
// GetPluginFactory, IComponent, IAudioProcessor, IEditController) and makes
// exactly the calls a test asks for, in the order it asks, including calls
// that the framework's own hosting never makes (process without
// setupProcessing, a maximum block of 0, blocks longer than announced,
// damaged states).
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <string>
#include <vector>

namespace RawVst3
{
/** The built module, or the one MUREL_RAW_VST3_MODULE names (to run the
    same calls against another build).
*/
std::string modulePath();

/** The module, opened once per process and kept open (as hosts do). */
Steinberg::IPluginFactory* factory (const std::string& modulePath);

/** A memory stream for getState / setState. */
class MemoryStream final : public Steinberg::IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> contents) : bytes (std::move (contents)) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    std::vector<char> bytes;
    Steinberg::int64 position = 0;
};

/** A value for the parameter at this index, at this sample of the block. */
struct ParamChange
{
    int index;
    double normalised;
    Steinberg::int32 offset = 0;
};

/** One instance: component, processor and controller, connected. */
class Instance
{
public:
    explicit Instance (const std::string& modulePath);
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    /** setupProcessing (32-bit, realtime) with this maximum, then activates. */
    bool setup (double sampleRate, int maxBlock);
    /** Activates without any setupProcessing. */
    bool activate();

    /** Processes left/right in place as one host block of their length,
        the changes handed to the processor in its IParameterChanges as a
        host sends automation.
    */
    Steinberg::tresult process (std::vector<float>& left, std::vector<float>& right, const std::vector<ParamChange>& changes = {});

    std::vector<char> getState();
    Steinberg::tresult setState (std::vector<char> state);

    /** Every parameter's normalised value, as the controller reports it. */
    std::vector<double> parameterValues();
    /** Sets the parameter at this index through the controller, as an editor does. */
    void setParameter (int index, double normalised);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false;
};
} // namespace RawVst3
