// The built LV2 in a raw host of this project's own, through lilv: what hosts
// that bend the rules do (an input left unconnected, a NaN on a port), and
// what every host relies on: the parameters are control ports, whose values
// the plug-in takes when the host writes them and keeps otherwise (after a
// state restore the host made without them), and the plug-in's editor tells
// the host what changed other than through a port by writing to the port.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The host's URI map. */
struct Urids
{
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<Urids*> (handle)->ids;
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature { this, map };
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

/** lilv's world with the built bundle, and the host's features. */
struct Host
{
    Host()
    {
        auto* bundle = lilv_new_file_uri (world, nullptr, MUREL_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, MUREL_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Host() { lilv_world_free (world); }

    /** The port's declared default; none when the bundle declares none. */
    std::optional<float> defaultOf (const LilvPort* port) const
    {
        LilvNode* def = nullptr;
        lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
        const auto value = def != nullptr ? std::optional<float> (lilv_node_as_float (def)) : std::nullopt;
        lilv_node_free (def);
        return value;
    }

    /** The index of the port with this symbol. */
    uint32_t portIndex (const std::string& symbol) const
    {
        auto* node = lilv_new_string (world, symbol.c_str());
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        EXPECT_NE (port, nullptr) << symbol;
        return port != nullptr ? lilv_port_get_index (plugin, port) : std::numeric_limits<uint32_t>::max();
    }

    /** The plug-in's parameters: its input control ports without a
        designation (the framework's own ports have one), by symbol, with
        their declared defaults. */
    std::map<std::string, float> parameterDefaults()
    {
        std::map<std::string, float> defaults;
        auto* input = lilv_new_uri (world, LV2_CORE__InputPort);
        auto* control = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* designation = lilv_new_uri (world, LV2_CORE__designation);

        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (! lilv_port_is_a (plugin, port, input) || ! lilv_port_is_a (plugin, port, control))
                continue;

            auto* designations = lilv_port_get_value (plugin, port, designation);
            const auto designated = lilv_nodes_size (designations) != 0;
            lilv_nodes_free (designations);
            if (designated)
                continue;

            // NaN for a missing default, so that no comparison passes for it.
            defaults[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = defaultOf (port).value_or (NAN);
        }

        lilv_node_free (designation);
        lilv_node_free (control);
        lilv_node_free (input);
        return defaults;
    }

    LilvWorld* world = [] {
        auto* w = lilv_world_new();
        return w;
    }();
    const LilvPlugin* plugin = nullptr;
    Urids urids;

    int32_t maxBlock = blockSize;
    int32_t sequenceSize = 8192;
    LV2_Options_Option options[3] {
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urids (LV2_ATOM__Int), &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature* features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
};

Host& host()
{
    static Host h;
    return h;
}

/** One instance with every port connected to buffers of its own. */
struct Instance
{
    Instance()
    {
        auto& h = host();
        instance = lilv_plugin_instantiate (h.plugin, sampleRate, h.features);
        if (instance == nullptr)
            return;

        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (h.plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (h.plugin, i);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (h.plugin, port));

            if (symbol.rfind ("audio_", 0) == 0)
                lilv_instance_connect_port (instance, i, (audio[symbol] = std::vector<float> (blockSize)).data());
            else if (symbol == "in")
                lilv_instance_connect_port (instance, i, input.data());
            else if (symbol == "out")
                lilv_instance_connect_port (instance, i, output.data());
            else if (symbol == "enabled")
                lilv_instance_connect_port (instance, i, &enabled);
            else // hosts start a control port at its declared default
                lilv_instance_connect_port (instance, i, &(controls[symbol] = h.defaultOf (port).value_or (0.0f)));
        }

        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    void connect (const std::string& symbol, void* data)
    {
        lilv_instance_connect_port (instance, host().portIndex (symbol), data);
    }

    /** The instance's state as lilv saves it, without port values; the caller frees it. */
    LilvState* state()
    {
        auto& h = host();
        return lilv_state_new_from_instance (h.plugin, instance, &h.urids.feature, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, 0, h.features);
    }

    void run()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (input.data());
        in->atom.type = host().urids (LV2_ATOM__Sequence);
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->body = {};

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = 0;
        out->atom.size = (uint32_t) (output.size() * sizeof (output[0]) - sizeof (LV2_Atom));

        lilv_instance_run (instance, blockSize);
    }

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    /** The state text the plug-in saves: the framework's base64 of its blob. */
    std::string savedText()
    {
        const auto* iface = stateInterface();
        if (iface == nullptr)
            return {};

        struct Store
        {
            static LV2_State_Status store (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
            {
                static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
                return LV2_STATE_SUCCESS;
            }
        };

        std::string text;
        iface->save (lilv_instance_get_handle (instance), Store::store, &text, LV2_STATE_IS_POD, host().features);
        return text;
    }

    /** Hands the plug-in this state text as a host restores a saved state; the plug-in's answer. */
    LV2_State_Status restoreText (const std::string& text)
    {
        struct Retrieve
        {
            static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
            {
                if (key != host().urids (MUREL_LV2_URI ":StateString"))
                    return nullptr;
                const auto& stored = *static_cast<const std::string*> (handle);
                *size = stored.size() + 1;
                *type = host().urids (LV2_ATOM__String);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return stored.c_str();
            }
        };

        const auto* iface = stateInterface();
        return iface != nullptr ? iface->restore (lilv_instance_get_handle (instance), Retrieve::retrieve,
                                                  const_cast<std::string*> (&text), 0, host().features)
                                : LV2_STATE_ERR_NO_FEATURE;
    }

    /** The plug-in's own XML state, from the framework's blob inside the
        state it saves. */
    std::string savedXml()
    {
        const auto text = savedText();

        // The framework's base64: "<bytes>.<chars>", six bits a character from
        // the low end of the data, in an alphabet of its own.
        static const std::string alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
        const auto dot = text.find ('.');
        if (dot == std::string::npos)
            return {};
        std::string bytes ((size_t) std::stoul (text.substr (0, dot)), '\0');
        for (size_t i = dot + 1; i < text.size(); ++i)
        {
            const auto bits = alphabet.find (text[i]);
            for (size_t b = 0; b < 6 && bits != std::string::npos; ++b)
                if (const auto at = 6 * (i - dot - 1) + b; ((bits >> b) & 1) != 0 && at / 8 < bytes.size())
                    bytes[at / 8] = (char) (bytes[at / 8] | (1 << (at % 8)));
        }

        return bytes;
    }

    /** The parameter values in the state the plug-in saves, by ID. */
    std::map<std::string, float> saved()
    {
        const auto bytes = savedXml();
        std::map<std::string, float> values;
        static const std::regex param ("<PARAM id=\"(\\w+)\" value=\"([^\"]+)\"");
        for (std::sregex_iterator it (bytes.begin(), bytes.end(), param), end; it != end; ++it)
            values[(*it)[1]] = std::stof ((*it)[2]);
        return values;
    }

    LilvInstance* instance = nullptr;
    std::map<std::string, std::vector<float>> audio;
    std::map<std::string, float> controls;
    float enabled = 1.0f;
    std::vector<uint64_t> input = std::vector<uint64_t> (1024);
    std::vector<uint64_t> output = std::vector<uint64_t> (1024);
};

void expectValues (const std::map<std::string, float>& saved, const std::map<std::string, float>& expected)
{
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (saved.count (id), 1u) << id << " is not in the saved state";
        EXPECT_NEAR (saved.at (id), value, 1.0e-4f * (1.0f + std::abs (value))) << id;
    }
}

TEST (Lv2Host, TheBundleLoads)
{
    ASSERT_NE (host().plugin, nullptr);
    EXPECT_EQ (host().parameterDefaults().size(), 3u);
}

TEST (Lv2Host, AnUnconnectedInputIsSilence)
{
    Instance instance;
    ASSERT_NE (instance.instance, nullptr);

    for (int i = 0; i < blockSize; ++i)
        instance.audio["audio_in_1"][(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * i / sampleRate);

    for (const auto* unconnected : { "audio_in_2", "audio_in_1" })
    {
        instance.connect (unconnected, nullptr);

        for (int block = 0; block < 4; ++block)
        {
            instance.run();
            for (const auto* out : { "audio_out_1", "audio_out_2" })
                for (const auto sample : instance.audio[out])
                    ASSERT_TRUE (std::isfinite (sample)) << out;
        }

        // The unconnected side reads as silence: the gate passes none of the other's tone.
        const auto& quiet = instance.audio[std::string (unconnected) == "audio_in_2" ? "audio_out_2" : "audio_out_1"];
        for (const auto sample : quiet)
            EXPECT_LT (std::abs (sample), 0.01f);
    }
}

TEST (Lv2Host, AnyPortLeftUnconnectedIsAbsent)
{
    // A host may leave any port NULL, declared optional or not: the atom
    // ports, the framework's control ports, a parameter's, an audio port.
    // Each run then plays on without it, and what is connected stays finite.
    for (const auto* symbol : { "out", "in", "enabled", "freeWheeling", "latency", "frontier", "audio_out_2", "audio_in_2" })
    {
        SCOPED_TRACE (symbol);
        Instance instance;
        ASSERT_NE (instance.instance, nullptr);
        instance.connect (symbol, nullptr);

        for (int block = 0; block < 4; ++block)
        {
            for (const auto* in : { "audio_in_1", "audio_in_2" })
                for (int i = 0; i < blockSize; ++i)
                    instance.audio[in][(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * (i + block * blockSize) / sampleRate);

            instance.run();

            for (const auto* out : { "audio_out_1", "audio_out_2" })
                for (const auto sample : instance.audio[out])
                    ASSERT_TRUE (std::isfinite (sample)) << out;
        }

        auto peak = 0.0f;
        for (const auto sample : instance.audio["audio_out_1"])
            peak = std::max (peak, std::abs (sample));
        EXPECT_GT (peak, 0.1f) << "the connected side still plays";
    }
}

TEST (Lv2Host, TheEnabledPortFadesInsteadOfStepping)
{
    // A gate held closed on a 1 kHz tone of amplitude 0.5 (its largest step
    // from one sample to the next 0.065); the host switches the plug-in off
    // and on through lv2:enabled at peaks of the tone, a block's start.
    Instance instance;
    ASSERT_NE (instance.instance, nullptr);
    instance.controls["frontier"] = 6.0f;
    instance.controls["deviance"] = 16.0f;

    std::vector<float> played;
    for (int block = 0; block < 108; ++block)
    {
        if (block == 90 || block == 99)
            instance.enabled = block == 90 ? 0.0f : 1.0f;

        for (const auto* in : { "audio_in_1", "audio_in_2" })
            for (int i = 0; i < blockSize; ++i)
                instance.audio[in][(size_t) i] = 0.5f * (float) std::cos (2.0 * M_PI * 1000.0 * (i + block * blockSize) / sampleRate);

        instance.run();

        if (block >= 80)
            played.insert (played.end(), instance.audio["audio_out_1"].begin(), instance.audio["audio_out_1"].end());
    }

    auto largestStep = 0.0f, bypassedPeak = 0.0f;
    for (size_t i = 1; i < played.size(); ++i)
        largestStep = std::max (largestStep, std::abs (played[i] - played[i - 1]));
    for (size_t i = 13 * blockSize; i < 18 * blockSize; ++i)
        bypassedPeak = std::max (bypassedPeak, std::abs (played[i]));

    EXPECT_LE (largestStep, 3.0f * 0.066f) << "the output steps at a switch";
    EXPECT_NEAR (bypassedPeak, 0.5f, 1.0e-3f) << "switched off, the tone passes as it came";
}

TEST (Lv2Host, ParametersFollowTheirPortsAndKeepARestoredState)
{
    const auto defaults = host().parameterDefaults();
    ASSERT_EQ (defaults.size(), 3u);

    // A fresh instance, its ports at the declared defaults: the parameters at them.
    Instance instance;
    ASSERT_NE (instance.instance, nullptr);
    instance.run();
    expectValues (instance.saved(), defaults);

    // The settings a user makes in a session, written to the ports.
    const std::map<std::string, float> set { { "frontier", -24.0f }, { "deviance", 8.0f }, { "dissolve", 2.5f } };
    ASSERT_EQ (defaults.count ("frontier") + defaults.count ("deviance") + defaults.count ("dissolve"), 3u);
    for (const auto& [symbol, value] : set)
        instance.controls[symbol] = value;
    instance.run();
    expectValues (instance.saved(), set);

    // A value beyond the range is clamped; one that is not a number leaves
    // the last good value, however many blocks it stays on the port.
    instance.controls["deviance"] = 1.0e9f;
    instance.controls["dissolve"] = std::numeric_limits<float>::quiet_NaN();
    for (int block = 0; block < 3; ++block)
        instance.run();
    expectValues (instance.saved(), { { "frontier", -24.0f }, { "deviance", 16.0f }, { "dissolve", 2.5f } });
    instance.controls["deviance"] = 8.0f;
    instance.run();

    // A state restored without port values (a session saved before the
    // parameters were ports, a host that keeps only the state): the restored
    // values stand against ports the host left alone...
    auto& h = host();
    auto* state = instance.state();
    ASSERT_NE (state, nullptr);

    Instance restored;
    ASSERT_NE (restored.instance, nullptr);
    restored.run();
    lilv_state_restore (state, restored.instance, nullptr, nullptr, 0, h.features);
    lilv_state_free (state);
    for (int block = 0; block < 3; ++block)
        restored.run();
    expectValues (restored.saved(), set);

    // ...until the host writes a port.
    restored.controls["frontier"] = -12.0f;
    restored.run();
    expectValues (restored.saved(), { { "frontier", -12.0f }, { "deviance", 8.0f }, { "dissolve", 2.5f } });
}

TEST (Lv2Host, PortValuesBeyondTheRangeAreItsEndsAndNaNKeepsTheLastGoodOne)
{
    // One rule for every format: NaN means nothing; any other value, the
    // infinities too, is clamped to the range as the VST3 clamps it.
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* symbol;
        float written, held;
    } rows[] = {
        {"frontier", inf, 6.0f}, {"frontier", -inf, -60.0f}, {"deviance", inf, 16.0f}, {"deviance", -inf, 1.0f},
        {"dissolve", inf, 5.0f}, {"dissolve", -inf, 0.5f},  {"deviance", 1.0e9f, 16.0f},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.symbol) + " = " + std::to_string (row.written));
        Instance instance;
        ASSERT_NE (instance.instance, nullptr);
        instance.controls[row.symbol] = row.written;
        instance.run();
        expectValues (instance.saved(), { { row.symbol, row.held } });

        instance.controls[row.symbol] = std::numeric_limits<float>::quiet_NaN();
        instance.run();
        expectValues (instance.saved(), { { row.symbol, row.held } });
    }
}

TEST (Lv2Host, DamagedOrRefusedStatesAreReportedAndLeaveTheInstanceAsItWas)
{
    Instance instance;
    ASSERT_NE (instance.instance, nullptr);
    const std::map<std::string, float> set { { "frontier", -24.0f }, { "deviance", 8.0f }, { "dissolve", 2.5f } };
    for (const auto& [symbol, value] : set)
        instance.controls[symbol] = value;
    instance.run();
    const auto text = instance.savedText();
    const auto dot = text.find ('.');
    ASSERT_NE (dot, std::string::npos);
    ASSERT_GT (text.size(), dot + 8);

    // The ports move on; the states below must not move the parameters back.
    Instance other;
    ASSERT_NE (other.instance, nullptr);
    const std::map<std::string, float> current { { "frontier", -12.0f }, { "deviance", 3.0f }, { "dissolve", 1.5f } };
    for (const auto& [symbol, value] : current)
        other.controls[symbol] = value;
    other.run();
    const auto before = other.savedText();

    const auto withCount = [&] (const std::string& count) { return count + text.substr (dot); };
    auto foreign = text;
    foreign[dot + 1] = foreign[dot + 1] == 'A' ? 'B' : 'A'; // the blob's magic no longer "VC2!"
    const std::pair<const char*, std::string> rows[] = {
        // One edited character in a preset file or a session: the framework's
        // reader asked for every byte there is, and the host ended.
        { "count -1", withCount ("-1") },
        { "count -2147483648", withCount ("-2147483648") },
        { "count 4294967295", withCount ("4294967295") },
        { "count one short", withCount (std::to_string (std::stoul (text.substr (0, dot)) - 1)) },
        { "text cut short", text.substr (0, text.size() - 5) },
        { "no count", text.substr (dot + 1) },
        // Sound base64 of a blob that is not Murel's state.
        { "not Murel's blob", foreign },
    };

    for (const auto& [what, damaged] : rows)
    {
        SCOPED_TRACE (what);
        EXPECT_NE (other.restoreText (damaged), LV2_STATE_SUCCESS);
        other.run();
        EXPECT_EQ (other.savedText(), before);
        expectValues (other.saved(), current);
    }

    // The intact text is taken.
    EXPECT_EQ (other.restoreText (text), LV2_STATE_SUCCESS);
    EXPECT_EQ (other.savedText(), text);
}

/** The UI side of a host: records what the plug-in's UI writes to the
    ports, on an X window of its own for the UI's parent. */
struct UiHost
{
    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<UiHost*> (controller)->writes.emplace_back (port, *static_cast<const float*> (buffer));
    }

    static void touch (LV2UI_Feature_Handle, uint32_t, bool) {}

    std::vector<std::pair<uint32_t, float>> writes;
};

TEST (Lv2Host, TheOpenEditorWritesToThePortsWhatChangedOtherThanThroughThem)
{
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("MUREL_WINDOW_MANAGER") == nullptr)
        GTEST_SKIP() << "the plug-in's editor needs an X display with a window manager (scripts/with-display.sh)";

    auto& h = host();
    auto* uis = lilv_plugin_get_uis (h.plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    // Kept loaded to the end of the process, as lilv keeps the plug-in's.
    auto* library = dlopen (binary, RTLD_NOW);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (entry, nullptr);
    const auto* descriptor = entry (0);
    ASSERT_NE (descriptor, nullptr);

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 300, 900, 0, 0, 0);
    XMapWindow (display, parent);
    XFlush (display);

    // A state with the given values, saved by an instance of its own.
    const auto stateWith = [] (const std::map<std::string, float>& values)
    {
        Instance source;
        for (const auto& [symbol, value] : values)
            source.controls[symbol] = value;
        source.run();
        return source.state();
    };

    // A session saved when the parameters were not yet ports: the host
    // restores the state and leaves the ports at their defaults.
    const std::map<std::string, float> older { { "frontier", -30.0f }, { "deviance", 5.0f }, { "dissolve", 1.5f } };
    Instance instance;
    ASSERT_NE (instance.instance, nullptr);
    auto* olderState = stateWith (older);
    ASSERT_NE (olderState, nullptr);
    lilv_state_restore (olderState, instance.instance, nullptr, nullptr, 0, h.features);
    lilv_state_free (olderState);
    instance.run();

    UiHost uiHost;
    LV2UI_Touch touch { &uiHost, UiHost::touch };
    LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    LV2_Feature accessFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.instance) };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    LV2_Feature touchFeature { LV2_UI__touch, &touch };
    const LV2_Feature* features[] { &h.mapFeature, &parentFeature, &accessFeature, &idleFeature, &touchFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    auto* handle = descriptor->instantiate (descriptor, MUREL_LV2_URI, bundle, UiHost::write, &uiHost, &widget, features);
    ASSERT_NE (handle, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    const auto idleAWhile = [&]
    {
        for (int i = 0; i < 10; ++i)
        {
            idle->idle (handle);
            usleep (5000);
        }
    };

    // Opening the editor brings the host's ports to the restored values.
    idleAWhile();
    const auto written = [&]
    {
        std::map<uint32_t, float> last;
        for (const auto& [port, value] : uiHost.writes)
            last[port] = value;
        return last;
    };
    const auto expectWritten = [&] (const std::map<std::string, float>& values)
    {
        const auto last = written();
        for (const auto& [symbol, value] : values)
        {
            const auto port = h.portIndex (symbol);
            ASSERT_EQ (last.count (port), 1u) << symbol << " was not written";
            EXPECT_NEAR (last.at (port), value, 1.0e-4f) << symbol;
            instance.controls[symbol] = last.at (port); // the host takes it
        }
    };
    expectWritten (older);
    instance.run();
    expectValues (instance.saved(), older);
    uiHost.writes.clear();

    // The host moves a port: the plug-in follows, and the editor does not
    // send the value back.
    instance.controls["deviance"] = 8.0f;
    instance.run();
    idleAWhile();
    EXPECT_TRUE (uiHost.writes.empty()) << uiHost.writes.size() << " writes, the first to port " << uiHost.writes.front().first;

    // A state restored behind the ports' back while the editor is open: the
    // editor writes each value that changed to its port, and once the host
    // has taken them, the next block plays them.
    const std::map<std::string, float> set { { "frontier", -24.0f }, { "deviance", 3.0f }, { "dissolve", 2.5f } };
    auto* state = stateWith (set);
    ASSERT_NE (state, nullptr);
    lilv_state_restore (state, instance.instance, nullptr, nullptr, 0, h.features);
    lilv_state_free (state);
    idleAWhile();
    expectWritten (set);
    instance.run();
    expectValues (instance.saved(), set);

    descriptor->cleanup (handle);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    lilv_free (bundle);
    lilv_free (binary);
    lilv_uis_free (uis);
}

/** The editor's window as the host sees it on the screen, at each scale a
    host passes through ui:scaleFactor: drawn at that scale, once (not
    multiplied by anything of the plug-in's own), and no taller than the
    screen at it (1280 x 1024 under scripts/with-display.sh).
*/
TEST (Lv2Host, TheEditorTakesTheHostsScaleFactorAndFitsTheScreenAtIt)
{
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("MUREL_WINDOW_MANAGER") == nullptr)
        GTEST_SKIP() << "the plug-in's editor needs an X display with a window manager (scripts/with-display.sh)";

    auto& h = host();
    auto* uis = lilv_plugin_get_uis (h.plugin);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    auto* library = dlopen (binary, RTLD_NOW);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto* descriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) (0);
    ASSERT_NE (descriptor, nullptr);

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto screenHeight = DisplayHeight (display, DefaultScreen (display));

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 300, 900, 0, 0, 0);
        XMapWindow (display, parent);
        XFlush (display);

        Instance instance;
        ASSERT_NE (instance.instance, nullptr);

        struct Resizes
        {
            static int resize (LV2UI_Feature_Handle handle, int width, int height)
            {
                static_cast<Resizes*> (handle)->last = { width, height };
                return 0;
            }

            std::pair<int, int> last {};
        } resizes;

        auto scaleFactor = scale;
        const LV2_Options_Option options[] {
            { LV2_OPTIONS_INSTANCE, 0, h.urids (LV2_UI__scaleFactor), sizeof (float), h.urids (LV2_ATOM__Float), &scaleFactor },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        UiHost uiHost;
        LV2UI_Resize resize { &resizes, Resizes::resize };
        LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        LV2_Feature accessFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.instance) };
        LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature* features[] { &h.mapFeature, &parentFeature, &accessFeature, &idleFeature,
                                        &optionsFeature, &resizeFeature, nullptr };

        LV2UI_Widget widget = nullptr;
        auto* handle = descriptor->instantiate (descriptor, MUREL_LV2_URI, bundle, UiHost::write, &uiHost, &widget, features);
        ASSERT_NE (handle, nullptr);
        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idle, nullptr);

        for (int i = 0; i < 40; ++i)
        {
            idle->idle (handle);
            usleep (5000);
        }

        XWindowAttributes attributes {};
        XSync (display, False);
        ASSERT_NE (XGetWindowAttributes (display, (Window) reinterpret_cast<uintptr_t> (widget), &attributes), 0);

        // What the host was asked for is what the window is.
        EXPECT_EQ (resizes.last, std::make_pair (attributes.width, attributes.height));

        // A whole editor of 150 to 600 pixels' width at the host's scale.
        const auto width = attributes.width / scale;
        const auto height = attributes.height / scale;
        EXPECT_GE (width, 150.0f);
        EXPECT_LE (width, 600.0f);
        EXPECT_NEAR (height, 3.0f * width, 3.0f);
        EXPECT_LE (attributes.height, screenHeight);

        // The stored width (the default) wherever the screen has room for it.
        if (200 * 3 * scale <= screenHeight)
            EXPECT_FLOAT_EQ (width, 200.0f);

        descriptor->cleanup (handle);
        XDestroyWindow (display, parent);
    }

    XCloseDisplay (display);
    lilv_free (bundle);
    lilv_free (binary);
    lilv_uis_free (uis);
}
} // namespace

TEST (Lv2Host, ActivatingAgainBringsBackAFreshInstancesSound)
{
    // LV2 hosts deactivate and activate an instance to start it afresh (a
    // transport stop, a locate): after loud material the next quiet passage
    // must be a fresh instance's, not one whose gate is still open.
    Instance used, kept, fresh;
    ASSERT_NE (used.instance, nullptr);
    ASSERT_NE (kept.instance, nullptr);
    ASSERT_NE (fresh.instance, nullptr);

    const auto fill = [] (Instance& instance, float level, double frequency)
    {
        for (const auto* in : { "audio_in_1", "audio_in_2" })
            for (int i = 0; i < blockSize; ++i)
                instance.audio[in][(size_t) i] = level * (float) std::sin (2.0 * M_PI * frequency * i / sampleRate);
    };

    for (auto* instance : { &used, &kept })
    {
        fill (*instance, 0.9f, 3000.0);
        for (int block = 0; block < 16; ++block)
            instance->run();
    }

    lilv_instance_deactivate (used.instance);
    lilv_instance_activate (used.instance);

    std::map<Instance*, std::vector<float>> quiet;
    for (auto* instance : { &used, &kept, &fresh })
    {
        fill (*instance, 0.01f, 5000.0);
        for (int block = 0; block < 8; ++block)
        {
            instance->run();
            for (const auto* out : { "audio_out_1", "audio_out_2" })
                quiet[instance].insert (quiet[instance].end(), instance->audio[out].begin(), instance->audio[out].end());
        }
    }

    EXPECT_EQ (quiet[&used], quiet[&fresh]);
    // Guards the comparison: without the reset the loud material shows.
    auto largest = 0.0f;
    for (size_t i = 0; i < quiet[&kept].size(); ++i)
        largest = std::max (largest, std::abs (quiet[&kept][i] - quiet[&fresh][i]));
    EXPECT_GT (largest, 1.0e-3f);
}

/** Applies the bundle's preset with this label as a host's preset menu does:
    its port values to the ports, then its state. False when there is none. */
bool applyPreset (Instance& instance, const std::string& label)
{
    auto& h = host();
    auto* presetClass = lilv_new_uri (h.world, LV2_PRESETS__Preset);
    auto* labelOf = lilv_new_uri (h.world, LILV_NS_RDFS "label");
    auto* presets = lilv_plugin_get_related (h.plugin, presetClass);
    auto found = false;

    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        lilv_world_load_resource (h.world, preset);
        auto* labels = lilv_world_find_nodes (h.world, preset, labelOf, nullptr);
        const auto matches = labels != nullptr && lilv_nodes_size (labels) == 1
                             && label == lilv_node_as_string (lilv_nodes_get_first (labels));
        lilv_nodes_free (labels);

        if (! matches)
            continue;

        auto* state = lilv_state_new_from_world (h.world, &h.urids.feature, preset);
        if (state == nullptr)
            break;

        const auto setPort = [] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t)
        {
            if (size == sizeof (float))
                static_cast<Instance*> (data)->controls[symbol] = *static_cast<const float*> (value);
        };
        lilv_state_restore (state, instance.instance, setPort, &instance, 0, h.features);
        lilv_state_free (state);
        found = true;
        break;
    }

    lilv_nodes_free (presets);
    lilv_node_free (labelOf);
    lilv_node_free (presetClass);
    return found;
}

TEST (Lv2Host, TheDefaultPresetAfterAnotherGivesTheDefaults)
{
    Instance instance;
    ASSERT_NE (instance.instance, nullptr);

    ASSERT_TRUE (applyPreset (instance, "Dark Drone"));
    instance.run();
    expectValues (instance.saved(), { { "frontier", -24.0f }, { "deviance", 2.0f }, { "dissolve", 5.0f } });
    EXPECT_NE (instance.savedXml().find ("designMode=\"Dark\""), std::string::npos) << instance.savedXml();

    ASSERT_TRUE (applyPreset (instance, "Default"));
    instance.run();
    expectValues (instance.saved(), { { "frontier", 0.0f }, { "deviance", 1.0f }, { "dissolve", 0.5f } });
    EXPECT_NE (instance.savedXml().find ("designMode=\"Light\""), std::string::npos) << instance.savedXml();
    EXPECT_EQ (instance.controls["frontier"], 0.0f);
}
