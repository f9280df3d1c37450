#pragma once

#include "MurelAudioProcessor.h"
#include "state/KelParameters.h"

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class ClapEditorHolder;
class ClapEventLoop;

/** One Murel instance as a CLAP host sees it: the processor behind the CLAP
    plug-in interface and its extensions (parameters, state, audio ports and
    their two layouts, latency, tail, render, the editor and, on Linux, the
    host's timers and file descriptors that drive the framework's messages).

    A parameter event inside a block takes effect at its own sample: the block
    is processed in pieces split at the events. An event that comes less than
    minSplitGap samples after the previous split (or the block's start) is
    applied at that split instead, so a dense run of automation cannot cut a
    block into slivers.
*/
class MurelClapPlugin : private juce::AudioProcessorListener
{
public:
    static constexpr uint32_t minSplitGap = 16;

    static const clap_plugin_descriptor_t descriptor;

    explicit MurelClapPlugin (const clap_host_t* host);
    ~MurelClapPlugin() override;

    const clap_plugin_t* clapPlugin() const { return &plugin; }

private:
    friend class ClapEditorHolder;
    friend class ClapEventLoop;

    struct Parameter
    {
        clap_id id;
        const KelParameters::Spec* spec;
        juce::RangedAudioParameter* parameter;
    };

    struct OutEvent
    {
        uint16_t type;
        uint16_t index;
        double value;
    };

    static MurelClapPlugin& from (const clap_plugin_t* p) { return *static_cast<MurelClapPlugin*> (p->plugin_data); }

    bool init();
    bool activate (double rate, uint32_t minimum, uint32_t maximum);
    void deactivate();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;

    // Parameters.
    const Parameter* parameterById (clap_id id) const;
    bool getParameterInfo (uint32_t index, clap_param_info_t& info) const;
    bool valueToText (clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void applyEvent (const clap_event_header_t& event);
    void applyEvents (const clap_input_events_t* in);
    void sendEditorChanges (const clap_output_events_t* out);
    void queueOutEvent (uint16_t type, int index, double value);
    void announceTailIfChanged();
    uint32_t tailSamples() const;

    // State.
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    // The editor.
    bool isMainThread() const;
    bool createEditor();
    void destroyEditor();
    bool setEditorParent (const clap_window_t& window);
    bool getEditorSize (uint32_t& width, uint32_t& height) const;
    bool adjustEditorSize (uint32_t& width, uint32_t& height) const;
    bool setEditorSize (uint32_t width, uint32_t height);
    bool setEditorScale (double scale);
    bool showEditor (bool visible);
    void editorResizedItself (int width, int height);
    void noteEditorSettings();
    void rememberEditorSettings();
    void onMainThread();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    int slotForProcessorIndex (int index) const;
    bool isApplyingOnThisThread() const;

    const clap_host_t* host;
    clap_plugin_t plugin;

    const clap_host_params_t* hostParams = nullptr;
    const clap_host_tail_t* hostTail = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_posix_fd_support_t* hostFds = nullptr;

    // Before the processor: the framework's message handling comes up first.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<ClapEventLoop> eventLoop;
    std::unique_ptr<MurelAudioProcessor> processor;
    std::vector<Parameter> parameters;

    // The audio thread's room, made in activate.
    juce::AudioBuffer<float> pieceBuffer;
    juce::MidiBuffer midi;
    uint32_t maxFrames = 0;
    double sampleRate = 0.0;
    bool active = false;
    std::atomic<bool> processing { false };
    uint32_t announcedTail = 0;

    // The thread applying a host's values or a state, whose parameter
    // callbacks are not sent back to the host.
    std::atomic<void*> applyingThread { nullptr };

    // The editor's changes on their way to the host: written on the message
    // thread, read by whichever thread processes or flushes.
    static constexpr int outCapacity = 512;
    juce::AbstractFifo outFifo { outCapacity };
    std::array<OutEvent, outCapacity> outEvents {};
    std::array<std::atomic<bool>, std::size (KelParameters::all)> valueDropped {};

    std::unique_ptr<ClapEditorHolder> editor;
    double editorScale = 1.0;

    // The width and design the host last saw in a state: one the editor
    // changes is news to the host (marked dirty from its main thread, as the
    // framework's own message thread may run the editor).
    std::atomic<int> savedWidth { 0 };
    std::atomic<int> savedDesign { 0 };
    std::atomic<bool> stateDirty { false };
    bool settingEditorSize = false;
};
