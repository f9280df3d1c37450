#include "MurelClapPlugin.h"

#include "ClapEventLoop.h"
#include "ClapParameterIds.h"
#include "ClapStateStream.h"
#include "common/EditorSize.h"
#include "state/KelBase64Text.h"
#include "state/KelNumberText.h"
#include "../KelHostCall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* const features[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_FILTER, CLAP_PLUGIN_FEATURE_MONO,
                                CLAP_PLUGIN_FEATURE_STEREO, nullptr};

void copyText (const juce::String& text, char* destination, size_t capacity)
{
    if (capacity == 0)
        return;

    // Cut on a whole UTF-8 character, never through one.
    auto utf8 = text.toUTF8();
    auto length = std::min (std::strlen (utf8), capacity - 1);

    while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xc0) == 0x80)
        --length;

    std::memcpy (destination, utf8, length);
    destination[length] = 0;
}

// The two layouts the processor accepts, in and out alike.
struct PortsConfig
{
    clap_id id;
    const char* name;
    uint32_t channels;
};

constexpr PortsConfig portsConfigs[] = {{0, "Stereo", 2}, {1, "Mono", 1}};
constexpr clap_id inputPortId = 0;
constexpr clap_id outputPortId = 1;

// Every call a host makes goes through one of these: an exception that left
// the plug-in would end the host.
template <typename Result, typename Call>
Result guarded (Result onFailure, Call&& call) noexcept
{
    return KelHostCall::guarded (onFailure, std::forward<Call> (call));
}

template <typename Call>
void guarded (Call&& call) noexcept
{
    KelHostCall::guarded (false, [&] { call(); return true; });
}
} // namespace

//==============================================================================
/** The editor inside a component of the host's window's size: the scale the
    host asks for is the editor's transform, so the window's pixels are the
    host's.
*/
class ClapEditorHolder : public juce::Component, private juce::ComponentListener, private juce::ChangeListener
{
public:
    ClapEditorHolder (MurelClapPlugin& o, juce::AudioProcessorEditor* e) : owner (o), editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        owner.processor->getDesignChanges().addChangeListener (this);
        fitToEditor();
    }

    ~ClapEditorHolder() override
    {
        owner.processor->getDesignChanges().removeChangeListener (this);
        editor->removeComponentListener (this);
        owner.processor->editorBeingDeleted (editor.get());
    }

    void setScale (double scale)
    {
        editor->setScaleFactor (static_cast<float> (scale));
        fitToEditor();
    }

    /** The editor's own size for a host size; the editor keeps to its limits. */
    void setHostSize (int width, int height)
    {
        const auto scale = owner.editorScale;
        editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
        fitToEditor();
    }

    /** The widths the editor takes now, in its own pixels: its resize limits,
        which it narrows to fit the screen it is on at the host's scale.
    */
    juce::Range<int> widthLimits() const
    {
        auto* constrainer = editor->getConstrainer();

        if (constrainer == nullptr)
            return { EditorSize::minWidth, EditorSize::maxWidth };

        return { constrainer->getMinimumWidth(), juce::jmax (constrainer->getMinimumWidth(), constrainer->getMaximumWidth()) };
    }

    /** The host's size of an editor this wide: what fitToEditor gives it. */
    juce::Rectangle<int> hostSizeFor (int editorWidth) const
    {
        return juce::Rectangle<int> (editorWidth, EditorSize::heightPerWidth * editorWidth)
            .toFloat()
            .transformedBy (editor->getTransform())
            .getSmallestIntegerContainer();
    }

    juce::AudioProcessorEditor& getEditor() { return *editor; }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! wasResized)
            return;

        fitToEditor();
        owner.editorResizedItself (getWidth(), getHeight());
        owner.noteEditorSettings();
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { owner.noteEditorSettings(); }

    void fitToEditor()
    {
        editor->setTopLeftPosition (0, 0);
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds()).getSmallestIntegerContainer();
        setSize (area.getWidth(), area.getHeight());
    }

    MurelClapPlugin& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
const clap_plugin_descriptor_t MurelClapPlugin::descriptor = {
    CLAP_VERSION_INIT,
    "audio.tarvo.murel",
    MUREL_PRODUCT_NAME,
    MUREL_COMPANY_NAME,
    MUREL_MAKER_URL,
    "",
    "",
    MUREL_VERSION,
    MUREL_DESCRIPTION,
    features,
};

MurelClapPlugin::MurelClapPlugin (const clap_host_t* h) : host (h)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return guarded (false, [p] { return from (p).init(); }); };
    plugin.destroy = [] (const clap_plugin_t* p) { guarded ([p] { delete &from (p); }); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minimum, uint32_t maximum)
    { return guarded (false, [&] { return from (p).activate (rate, minimum, maximum); }); };
    plugin.deactivate = [] (const clap_plugin_t* p) { guarded ([p] { from (p).deactivate(); }); };
    plugin.start_processing = [] (const clap_plugin_t* p)
    {
        from (p).processing = true;
        return true;
    };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).processing = false; };
    plugin.reset = [] (const clap_plugin_t* p)
    {
        guarded ([p]
                 {
                     if (from (p).processor != nullptr)
                         from (p).processor->reset();
                 });
    };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    {
        return guarded (static_cast<clap_process_status> (CLAP_PROCESS_ERROR),
                        [&] { return process != nullptr ? from (p).process (*process) : static_cast<clap_process_status> (CLAP_PROCESS_ERROR); });
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id)
    { return guarded (static_cast<const void*> (nullptr), [&] { return from (p).getExtension (id); }); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { guarded ([p] { from (p).onMainThread(); }); };

    for (auto& dropped : valueDropped)
        dropped = false;
}

MurelClapPlugin::~MurelClapPlugin()
{
    destroyEditor();

    if (processor != nullptr)
    {
        processor->removeListener (this);

        if (active)
            processor->releaseResources();
    }

    processor.reset();
    eventLoop.reset();
}

bool MurelClapPlugin::init()
{
    if (processor != nullptr)
        return false;

    const auto extension = [this] (const char* id) { return host->get_extension != nullptr ? host->get_extension (host, id) : nullptr; };
    hostParams = static_cast<const clap_host_params_t*> (extension (CLAP_EXT_PARAMS));
    hostTail = static_cast<const clap_host_tail_t*> (extension (CLAP_EXT_TAIL));
    hostGui = static_cast<const clap_host_gui_t*> (extension (CLAP_EXT_GUI));
    hostState = static_cast<const clap_host_state_t*> (extension (CLAP_EXT_STATE));
    hostThreadCheck = static_cast<const clap_host_thread_check_t*> (extension (CLAP_EXT_THREAD_CHECK));

    try
    {
        eventLoop = std::make_unique<ClapEventLoop> (*host);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<MurelAudioProcessor>();
    }
    catch (...)
    {
        return false;
    }

    auto& tree = processor->getParameterTree();

    for (const auto& spec : KelParameters::all)
        if (auto* parameter = tree.getParameter (spec.id))
            parameters.push_back ({ClapParameterIds::forParameter (spec.id), &spec, parameter});

    if (parameters.size() != std::size (KelParameters::all))
        return false;

    processor->addListener (this);
    announcedTail = tailSamples();
    rememberEditorSettings();
    return true;
}

bool MurelClapPlugin::isMainThread() const
{
    return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread == nullptr || hostThreadCheck->is_main_thread (host);
}

//==============================================================================
bool MurelClapPlugin::activate (double rate, uint32_t, uint32_t maximum)
{
    if (processor == nullptr || active || ! isMainThread() || ! (rate > 0.0) || maximum < 1 || maximum > (1u << 24))
        return false;

    try
    {
        const auto channels = processor->getMainBusNumOutputChannels();
        processor->setRateAndBufferSizeDetails (rate, static_cast<int> (maximum));
        processor->prepareToPlay (rate, static_cast<int> (maximum));
        pieceBuffer.setSize (channels, 0);
        midi.ensureSize (256);
    }
    catch (...)
    {
        return false;
    }

    sampleRate = rate;
    maxFrames = maximum;
    active = true;
    announcedTail = tailSamples();
    return true;
}

void MurelClapPlugin::deactivate()
{
    if (! active)
        return;

    active = false;
    processor->releaseResources();
}

clap_process_status MurelClapPlugin::process (const clap_process_t& data)
{
    if (! active)
        return CLAP_PROCESS_ERROR;

    juce::ScopedNoDenormals noDenormals;
    const auto frames = data.frames_count;
    const auto channels = static_cast<uint32_t> (processor->getMainBusNumOutputChannels());

    if (data.audio_outputs_count < 1 || data.audio_outputs == nullptr || data.audio_outputs[0].data32 == nullptr
        || data.audio_outputs[0].channel_count < channels)
    {
        applyEvents (data.in_events);
        return CLAP_PROCESS_ERROR;
    }

    float* out[2] = {};

    for (uint32_t c = 0; c < channels; ++c)
    {
        out[c] = data.audio_outputs[0].data32[c];

        if (out[c] == nullptr)
            return CLAP_PROCESS_ERROR;
    }

    // In place, as the processor works: the input goes to the output first.
    const auto* input = data.audio_inputs_count > 0 && data.audio_inputs != nullptr ? &data.audio_inputs[0] : nullptr;

    for (uint32_t c = 0; c < channels; ++c)
    {
        const float* in = input != nullptr && input->data32 != nullptr && c < input->channel_count ? input->data32[c] : nullptr;

        if (in == nullptr)
            std::fill (out[c], out[c] + frames, 0.0f);
        else if (in != out[c])
            std::memmove (out[c], in, frames * sizeof (float));
    }

    const auto processPiece = [&] (uint32_t start, uint32_t end)
    {
        // A host that sends more than it announced gets pieces of the announced size.
        while (start < end)
        {
            const auto length = std::min (end - start, maxFrames);
            float* piece[2] = {out[0] + start, channels > 1 ? out[1] + start : nullptr};
            pieceBuffer.setDataToReferTo (piece, static_cast<int> (channels), static_cast<int> (length));
            processor->processBlock (pieceBuffer, midi);
            start += length;
        }
    };

    uint32_t split = 0;
    const auto* in = data.in_events;
    const auto count = in != nullptr && in->size != nullptr ? in->size (in) : 0u;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* event = in->get (in, i);

        if (event == nullptr)
            continue;

        const auto time = std::min (event->time, frames);

        if (time >= split + minSplitGap)
        {
            processPiece (split, time);
            split = time;
        }

        applyEvent (*event);
    }

    processPiece (split, frames);
    sendEditorChanges (data.out_events);
    announceTailIfChanged();
    return CLAP_PROCESS_CONTINUE;
}

const void* MurelClapPlugin::getExtension (const char* id) const
{
    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) { return static_cast<uint32_t> (from (p).parameters.size()); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
        { return guarded (false, [&] { return info != nullptr && from (p).getParameterInfo (index, *info); }); },
        [] (const clap_plugin_t* p, clap_id paramId, double* value)
        {
            const auto* parameter = from (p).parameterById (paramId);

            if (parameter == nullptr || value == nullptr)
                return false;

            *value = parameter->parameter->convertFrom0to1 (parameter->parameter->getValue());
            return true;
        },
        [] (const clap_plugin_t* p, clap_id paramId, double value, char* text, uint32_t capacity)
        { return guarded (false, [&] { return text != nullptr && from (p).valueToText (paramId, value, text, capacity); }); },
        [] (const clap_plugin_t* p, clap_id paramId, const char* text, double* value)
        { return guarded (false, [&] { return text != nullptr && value != nullptr && from (p).textToValue (paramId, text, *value); }); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            guarded ([&]
                     {
                         auto& self = from (p);
                         self.applyEvents (in);
                         self.sendEditorChanges (out);
                     });
        },
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream)
        { return guarded (false, [&] { return stream != nullptr && from (p).saveState (*stream); }); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream)
        { return guarded (false, [&] { return stream != nullptr && from (p).loadState (*stream); }); },
    };

    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t*, bool) { return 1u; },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            if (index != 0 || info == nullptr)
                return false;

            return guarded (false,
                            [&]
                            {
                                const auto channels = static_cast<uint32_t> (from (p).processor->getMainBusNumOutputChannels());
                                info->id = isInput ? inputPortId : outputPortId;
                                copyText (isInput ? "Input" : "Output", info->name, sizeof (info->name));
                                info->flags = CLAP_AUDIO_PORT_IS_MAIN;
                                info->channel_count = channels;
                                info->port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
                                info->in_place_pair = isInput ? outputPortId : inputPortId;
                                return true;
                            });
        },
    };

    static const clap_plugin_audio_ports_config_t audioPortsConfig {
        [] (const clap_plugin_t*) { return static_cast<uint32_t> (std::size (portsConfigs)); },
        [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config)
        {
            if (index >= std::size (portsConfigs) || config == nullptr)
                return false;

            const auto& entry = portsConfigs[index];
            config->id = entry.id;
            guarded ([&] { copyText (entry.name, config->name, sizeof (config->name)); });
            config->input_port_count = 1;
            config->output_port_count = 1;
            config->has_main_input = true;
            config->main_input_channel_count = entry.channels;
            config->main_input_port_type = entry.channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
            config->has_main_output = true;
            config->main_output_channel_count = entry.channels;
            config->main_output_port_type = config->main_input_port_type;
            return true;
        },
        [] (const clap_plugin_t* p, clap_id configId)
        {
            auto& self = from (p);

            if (self.active || ! self.isMainThread())
                return false;

            for (const auto& entry : portsConfigs)
            {
                if (entry.id != configId)
                    continue;

                return guarded (false,
                                [&]
                                {
                                    const auto set = entry.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                                    juce::AudioProcessor::BusesLayout layout;
                                    layout.inputBuses.add (set);
                                    layout.outputBuses.add (set);
                                    return self.processor->setBusesLayout (layout);
                                });
            }

            return false;
        },
    };

    static const clap_plugin_latency_t latency {[] (const clap_plugin_t*) { return 0u; }};
    static const clap_plugin_tail_t tail {[] (const clap_plugin_t* p) { return guarded (0u, [p] { return from (p).tailSamples(); }); }};
    static const clap_plugin_render_t render {
        [] (const clap_plugin_t*) { return false; },
        // Murel sounds the same in real time and offline.
        [] (const clap_plugin_t*, clap_plugin_render_mode) { return true; },
    };

    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t*, const char* api, bool floating)
        {
#if JUCE_WINDOWS
            const char* ours = CLAP_WINDOW_API_WIN32;
#else
            const char* ours = CLAP_WINDOW_API_X11;
#endif
            return api != nullptr && ! floating && std::strcmp (api, ours) == 0;
        },
        [] (const clap_plugin_t*, const char** api, bool* floating)
        {
            if (api == nullptr || floating == nullptr)
                return false;
#if JUCE_WINDOWS
            *api = CLAP_WINDOW_API_WIN32;
#else
            *api = CLAP_WINDOW_API_X11;
#endif
            *floating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool floating)
        {
            return p->desc != nullptr && gui.is_api_supported (p, api, floating) && guarded (false, [p] { return from (p).createEditor(); });
        },
        [] (const clap_plugin_t* p) { guarded ([p] { from (p).destroyEditor(); }); },
        [] (const clap_plugin_t* p, double scale) { return guarded (false, [&] { return from (p).setEditorScale (scale); }); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        { return guarded (false, [&] { return width != nullptr && height != nullptr && from (p).getEditorSize (*width, *height); }); },
        [] (const clap_plugin_t*) { return true; },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
        {
            if (hints == nullptr || from (p).editor == nullptr)
                return false;

            hints->can_resize_horizontally = true;
            hints->can_resize_vertically = true;
            hints->preserve_aspect_ratio = true;
            hints->aspect_ratio_width = 1;
            hints->aspect_ratio_height = EditorSize::heightPerWidth;
            return true;
        },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        { return guarded (false, [&] { return width != nullptr && height != nullptr && from (p).adjustEditorSize (*width, *height); }); },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
        { return guarded (false, [&] { return from (p).setEditorSize (width, height); }); },
        [] (const clap_plugin_t* p, const clap_window_t* window)
        { return guarded (false, [&] { return window != nullptr && from (p).setEditorParent (*window); }); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return guarded (false, [p] { return from (p).showEditor (true); }); },
        [] (const clap_plugin_t* p) { return guarded (false, [p] { return from (p).showEditor (false); }); },
    };

    static const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* p, clap_id timerId) { guarded ([&] { from (p).eventLoop->onTimer (timerId); }); },
    };

    static const clap_plugin_posix_fd_support_t fdSupport {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) { guarded ([&] { from (p).eventLoop->onFd (fd); }); },
    };

    if (id == nullptr || processor == nullptr)
        return nullptr;

    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_PARAMS))
        return &params;
    if (is (CLAP_EXT_STATE))
        return &state;
    if (is (CLAP_EXT_AUDIO_PORTS))
        return &audioPorts;
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG))
        return &audioPortsConfig;
    if (is (CLAP_EXT_LATENCY))
        return &latency;
    if (is (CLAP_EXT_TAIL))
        return &tail;
    if (is (CLAP_EXT_RENDER))
        return &render;
    if (is (CLAP_EXT_GUI))
        return &gui;
#if JUCE_LINUX || JUCE_BSD
    if (is (CLAP_EXT_TIMER_SUPPORT))
        return &timerSupport;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))
        return &fdSupport;
#else
    juce::ignoreUnused (timerSupport, fdSupport);
#endif
    return nullptr;
}

//==============================================================================
const MurelClapPlugin::Parameter* MurelClapPlugin::parameterById (clap_id id) const
{
    for (const auto& parameter : parameters)
        if (parameter.id == id)
            return &parameter;

    return nullptr;
}

bool MurelClapPlugin::getParameterInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= parameters.size())
        return false;

    const auto& parameter = parameters[index];
    info = {};
    info.id = parameter.id;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    info.cookie = nullptr;
    copyText (parameter.spec->name, info.name, sizeof (info.name));
    info.module[0] = 0;
    info.min_value = parameter.spec->start;
    info.max_value = parameter.spec->end;
    info.default_value = parameter.spec->defaultValue;
    return true;
}

bool MurelClapPlugin::valueToText (clap_id id, double value, char* text, uint32_t capacity) const
{
    const auto* parameter = parameterById (id);

    if (parameter == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;

    // The parameter's own text, as the other formats show it, with its unit.
    const auto normalised = parameter->parameter->convertTo0to1 (static_cast<float> (value));
    auto shown = parameter->parameter->getText (normalised, 0);
    const juce::String label (parameter->spec->label);

    if (label.isNotEmpty())
        shown << " " << label;

    copyText (shown, text, capacity);
    return true;
}

bool MurelClapPlugin::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* parameter = parameterById (id);

    if (parameter == nullptr)
        return false;

    auto shown = juce::String::fromUTF8 (text).trim();
    const juce::String label (parameter->spec->label);

    if (label.isNotEmpty() && shown.endsWithIgnoreCase (label))
        shown = shown.dropLastCharacters (label.length()).trimEnd();

    // A number and nothing else: the framework's reader gives 0 for any text.
    auto number = shown.trimCharactersAtStart ("+-");

    if (number.startsWithChar ('.'))
        number = number.substring (1);

    if (number.isEmpty() || ! juce::CharacterFunctions::isDigit (number[0])
        || ! shown.containsOnly ("0123456789.+-eE"))
        return false;

    const auto read = KelNumberText::toDouble (shown);

    if (! std::isfinite (read))
        return false;

    auto& p = *parameter->parameter;
    value = p.convertFrom0to1 (p.convertTo0to1 (static_cast<float> (read)));
    return true;
}

void MurelClapPlugin::applyEvent (const clap_event_header_t& event)
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE
        || event.size < sizeof (clap_event_param_value_t))
        return;

    const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
    const auto* parameter = parameterById (change.param_id);

    // NaN, an infinity or a value outside the range is refused; the parameter
    // keeps its last good value, as in the other formats.
    if (parameter == nullptr || ! std::isfinite (change.value) || change.value < parameter->spec->start
        || change.value > parameter->spec->end)
        return;

    auto& p = *parameter->parameter;
    const auto normalised = p.convertTo0to1 (static_cast<float> (change.value));

    if (normalised == p.getValue())
        return;

    applyingThread = juce::Thread::getCurrentThreadId();
    p.setValueNotifyingHost (normalised);
    applyingThread = nullptr;
}

void MurelClapPlugin::applyEvents (const clap_input_events_t* in)
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;

    for (uint32_t i = 0, count = in->size (in); i < count; ++i)
        if (const auto* event = in->get (in, i))
            applyEvent (*event);
}

void MurelClapPlugin::sendEditorChanges (const clap_output_events_t* out)
{
    const auto push = [out] (const clap_event_header_t& header)
    { return out != nullptr && out->try_push != nullptr && out->try_push (out, &header); };

    const auto sendValue = [&] (size_t index, double value)
    {
        clap_event_param_value_t event {};
        event.header = {sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = parameters[index].id;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        return push (event.header);
    };

    const auto ready = outFifo.getNumReady();
    int start1, size1, start2, size2;
    outFifo.prepareToRead (ready, start1, size1, start2, size2);

    const auto send = [&] (const OutEvent& e)
    {
        if (e.type == CLAP_EVENT_PARAM_VALUE)
        {
            sendValue (e.index, e.value);
            return;
        }

        clap_event_param_gesture_t event {};
        event.header = {sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0};
        event.param_id = parameters[e.index].id;
        push (event.header);
    };

    for (int i = 0; i < size1; ++i)
        send (outEvents[static_cast<size_t> (start1 + i)]);

    for (int i = 0; i < size2; ++i)
        send (outEvents[static_cast<size_t> (start2 + i)]);

    outFifo.finishedRead (size1 + size2);

    // A value that found the queue full goes now, as it stands.
    for (size_t i = 0; i < valueDropped.size(); ++i)
        if (valueDropped[i].exchange (false))
            sendValue (i, parameters[i].parameter->convertFrom0to1 (parameters[i].parameter->getValue()));
}

void MurelClapPlugin::queueOutEvent (uint16_t type, int index, double value)
{
    int start1, size1, start2, size2;
    outFifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 == 1)
        outEvents[static_cast<size_t> (start1)] = {type, static_cast<uint16_t> (index), value};
    else if (type == CLAP_EVENT_PARAM_VALUE)
        valueDropped[static_cast<size_t> (index)] = true;

    outFifo.finishedWrite (size1);

    if (! processing && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

int MurelClapPlugin::slotForProcessorIndex (int index) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].parameter->getParameterIndex() == index)
            return static_cast<int> (i);

    return -1;
}

bool MurelClapPlugin::isApplyingOnThisThread() const { return applyingThread.load() == juce::Thread::getCurrentThreadId(); }

void MurelClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    const auto slot = slotForProcessorIndex (index);

    if (slot < 0 || isApplyingOnThisThread())
        return;

    queueOutEvent (CLAP_EVENT_PARAM_VALUE, slot, parameters[(size_t) slot].parameter->convertFrom0to1 (value));
}

void MurelClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    const auto slot = slotForProcessorIndex (index);

    if (slot >= 0 && ! isApplyingOnThisThread())
        queueOutEvent (CLAP_EVENT_PARAM_GESTURE_BEGIN, slot, 0.0);
}

void MurelClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    const auto slot = slotForProcessorIndex (index);

    if (slot >= 0 && ! isApplyingOnThisThread())
        queueOutEvent (CLAP_EVENT_PARAM_GESTURE_END, slot, 0.0);
}

uint32_t MurelClapPlugin::tailSamples() const
{
    if (processor == nullptr || ! (sampleRate > 0.0))
        return 0;

    const auto samples = std::ceil (processor->getTailLengthSeconds() * sampleRate);
    return samples > 0.0 ? static_cast<uint32_t> (std::min (samples, 1.0e9)) : 0u;
}

void MurelClapPlugin::announceTailIfChanged()
{
    const auto now = tailSamples();

    if (now == announcedTail)
        return;

    announcedTail = now;

    if (hostTail != nullptr && hostTail->changed != nullptr)
        hostTail->changed (host);
}

//==============================================================================
bool MurelClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (stream.write == nullptr || ! isMainThread())
        return false;

    juce::MemoryBlock blob;

    try
    {
        processor->getStateInformation (blob);
        rememberEditorSettings();
    }
    catch (...)
    {
        return false;
    }

    return ClapStateStream::writeAll (stream, blob.getData(), blob.getSize());
}

bool MurelClapPlugin::loadState (const clap_istream_t& stream)
{
    if (stream.read == nullptr || ! isMainThread())
        return false;

    std::vector<char> bytes;

    if (! ClapStateStream::readAll (stream, bytes))
        return false;

    // The LV2 saves the same blob as the framework's base64 text, which a
    // host or a user may hand on as it stands; a blob starts with its magic,
    // never with the text's digit.
    juce::MemoryBlock decoded;
    const void* blob = bytes.data();
    auto size = bytes.size();

    if (! bytes.empty() && juce::CharacterFunctions::isDigit (bytes.front()))
    {
        if (KelBase64Text::decode (bytes.data(), bytes.size(), decoded).failed())
            return false;

        blob = decoded.getData();
        size = decoded.getSize();
    }

    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    // The processor's own answer: a refused state changes nothing, and the
    // host hears that it failed.
    applyingThread = juce::Thread::getCurrentThreadId();
    const auto taken = KelHostCall::guarded (false, [&] { return KelStateReceiver::restore (*processor, blob, static_cast<int> (size)); });
    applyingThread = nullptr;

    if (! taken)
        return false;

    rememberEditorSettings();

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);

    return true;
}

//==============================================================================
bool MurelClapPlugin::createEditor()
{
    if (editor != nullptr || ! isMainThread())
        return false;

    eventLoop->editorOpened();
    bool created = false;

    eventLoop->call ([this, &created]
                     {
                         if (auto* e = processor->createEditorIfNeeded())
                         {
                             editor = std::make_unique<ClapEditorHolder> (*this, e);
                             editor->setScale (editorScale);
                             created = true;
                         }
                     });

    if (! created)
        eventLoop->editorClosed();

    return created;
}

void MurelClapPlugin::destroyEditor()
{
    if (editor == nullptr)
        return;

    eventLoop->call ([this] { editor.reset(); });
    eventLoop->editorClosed();
}

bool MurelClapPlugin::setEditorParent (const clap_window_t& window)
{
    if (editor == nullptr || window.ptr == nullptr)
        return false;

    eventLoop->call ([this, &window]
                     {
                         editor->addToDesktop (0, window.ptr);
                         editor->setVisible (true);
                     });
    return true;
}

bool MurelClapPlugin::getEditorSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    eventLoop->call ([this, &width, &height]
                     {
                         width = static_cast<uint32_t> (editor->getWidth());
                         height = static_cast<uint32_t> (editor->getHeight());
                     });
    return true;
}

bool MurelClapPlugin::adjustEditorSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    // The largest 1:3 strip that fits the size asked for, within the widths
    // the editor takes now: on a small screen it takes no more than fits, and
    // a host told more would leave its window and the editor apart.
    eventLoop->call ([this, &width, &height]
                     {
                         const auto limits = editor->widthLimits();
                         const auto asked = std::min (static_cast<double> (width), height / static_cast<double> (EditorSize::heightPerWidth));
                         auto editorWidth = juce::jlimit (limits.getStart(), limits.getEnd(), static_cast<int> (std::floor (asked / editorScale)));

                         // Rounding up to the host's pixels must not pass what was asked.
                         while (editorWidth > limits.getStart() && editor->hostSizeFor (editorWidth).getWidth() > static_cast<double> (width))
                             --editorWidth;

                         const auto size = editor->hostSizeFor (editorWidth);
                         width = static_cast<uint32_t> (size.getWidth());
                         height = static_cast<uint32_t> (size.getHeight());
                     });
    return true;
}

bool MurelClapPlugin::setEditorSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    auto adjustedWidth = width, adjustedHeight = height;
    adjustEditorSize (adjustedWidth, adjustedHeight);
    bool taken = false;

    // True only when the editor now has the size asked for: a host told true
    // keeps its window at that size without asking again.
    eventLoop->call ([this, adjustedWidth, adjustedHeight, width, height, &taken]
                     {
                         const juce::ScopedValueSetter<bool> setting (settingEditorSize, true);
                         editor->setHostSize (static_cast<int> (adjustedWidth), static_cast<int> (adjustedHeight));
                         taken = editor->getWidth() == static_cast<int> (width) && editor->getHeight() == static_cast<int> (height);
                     });
    return taken;
}

bool MurelClapPlugin::setEditorScale (double scale)
{
    if (! std::isfinite (scale) || scale < 0.25 || scale > 8.0)
        return false;

    editorScale = scale;

    if (editor != nullptr)
        eventLoop->call ([this, scale] { editor->setScale (scale); });

    return true;
}

bool MurelClapPlugin::showEditor (bool visible)
{
    if (editor == nullptr)
        return false;

    eventLoop->call ([this, visible] { editor->setVisible (visible); });
    return true;
}

void MurelClapPlugin::editorResizedItself (int width, int height)
{
    if (settingEditorSize || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    hostGui->request_resize (host, static_cast<uint32_t> (width), static_cast<uint32_t> (height));
}

void MurelClapPlugin::rememberEditorSettings()
{
    savedWidth = processor->getWindowWidth();
    savedDesign = static_cast<int> (processor->getDesignMode());
}

void MurelClapPlugin::noteEditorSettings()
{
    const auto width = processor->getWindowWidth();
    const auto design = static_cast<int> (processor->getDesignMode());

    const auto widthChanged = savedWidth.exchange (width) != width;
    const auto designChanged = savedDesign.exchange (design) != design;

    if (! widthChanged && ! designChanged)
        return;

    if (hostState != nullptr && hostState->mark_dirty != nullptr && ! stateDirty.exchange (true) && host->request_callback != nullptr)
        host->request_callback (host);
}

void MurelClapPlugin::onMainThread()
{
    if (stateDirty.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);
}
