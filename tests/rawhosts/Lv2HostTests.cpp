// The built LV2 in a raw host of this project's own, through lilv: what hosts
// that bend the rules do (an input left unconnected), and what every host
// shows (the parameters' values, heard through patch:Set on the plug-in's
// output port after instantiation, a patch:Get, a change and a state restore).
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

    /** The plug-in's writable parameters and their declared defaults, by URI. */
    std::map<std::string, float> parameterDefaults()
    {
        std::map<std::string, float> defaults;
        lilv_plugin_get_num_ports (plugin); // lilv reads the plug-in's own file on first use
        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* defaultValue = lilv_new_uri (world, "http://lv2plug.in/ns/lv2core#default");
        auto* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr);

        LILV_FOREACH (nodes, i, parameters)
        {
            const auto* parameter = lilv_nodes_get (parameters, i);
            if (auto* value = lilv_world_get (world, parameter, defaultValue, nullptr))
            {
                defaults[lilv_node_as_uri (parameter)] = lilv_node_as_float (value);
                lilv_node_free (value);
            }
        }

        lilv_nodes_free (parameters);
        lilv_node_free (defaultValue);
        lilv_node_free (writable);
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
            else
                lilv_instance_connect_port (instance, i, &controls[symbol]);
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
        auto& h = host();
        auto* node = lilv_new_string (h.world, symbol.c_str());
        const auto* port = lilv_plugin_get_port_by_symbol (h.plugin, node);
        lilv_node_free (node);
        ASSERT_NE (port, nullptr) << symbol;
        lilv_instance_connect_port (instance, lilv_port_get_index (h.plugin, port), data);
    }

    /** Starts the input sequence; messages are forged into it before run. */
    LV2_Atom_Forge& startInput()
    {
        lv2_atom_forge_init (&forge, &host().urids.feature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (input[0]));
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        return forge;
    }

    void setParameter (const std::string& uri, float value)
    {
        auto& u = host().urids;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, u (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, u (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, u (uri.c_str()));
        lv2_atom_forge_key (&forge, u (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }

    void askFor (const char* uri)
    {
        auto& u = host().urids;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, u (LV2_PATCH__Get));
        if (uri != nullptr)
        {
            lv2_atom_forge_key (&forge, u (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, u (uri));
        }
        lv2_atom_forge_pop (&forge, &object);
    }

    /** Runs one block and returns the patch:Set values it announced, by URI. */
    std::map<std::string, float> run()
    {
        if (forge.buf == nullptr)
            startInput();
        lv2_atom_forge_pop (&forge, &sequence);

        auto& u = host().urids;
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = 0;
        out->atom.size = (uint32_t) (output.size() * sizeof (output[0]) - sizeof (LV2_Atom));

        lilv_instance_run (instance, blockSize);
        forge.buf = nullptr;

        std::map<std::string, float> announced;
        std::map<LV2_URID, std::string> names;
        for (const auto& [name, id] : u.ids)
            names[id] = name;

        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != u (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != u (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, u (LV2_PATCH__property), &property, u (LV2_PATCH__value), &value, 0);
            if (property != nullptr && value != nullptr && property->type == u (LV2_ATOM__URID) && value->type == u (LV2_ATOM__Float))
                announced[names[reinterpret_cast<const LV2_Atom_URID*> (property)->body]] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return announced;
    }

    LilvInstance* instance = nullptr;
    std::map<std::string, std::vector<float>> audio;
    std::map<std::string, float> controls;
    float enabled = 1.0f;
    std::vector<uint64_t> input = std::vector<uint64_t> (1024);
    std::vector<uint64_t> output = std::vector<uint64_t> (1024);
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequence {};
};

/** What a host shows after hearing the announcements so far. */
void hear (std::map<std::string, float>& shown, const std::map<std::string, float>& announced)
{
    for (const auto& [uri, value] : announced)
        shown[uri] = value;
}

void expectShown (const std::map<std::string, float>& shown, const std::map<std::string, float>& expected)
{
    for (const auto& [uri, value] : expected)
    {
        ASSERT_EQ (shown.count (uri), 1u) << uri << " was never announced";
        EXPECT_NEAR (shown.at (uri), value, 1.0e-4f * (1.0f + std::abs (value))) << uri;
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

TEST (Lv2Host, HostsHearEveryValue)
{
    const auto defaults = host().parameterDefaults();
    ASSERT_EQ (defaults.size(), 3u);

    Instance instance;
    ASSERT_NE (instance.instance, nullptr);

    // After instantiation: every value, once.
    std::map<std::string, float> shown;
    hear (shown, instance.run());
    expectShown (shown, defaults);
    EXPECT_TRUE (instance.run().empty()) << "values announced again with nothing changed";

    // A patch:Get for everything, and for one property.
    instance.startInput();
    instance.askFor (nullptr);
    EXPECT_EQ (instance.run().size(), 3u);

    const auto first = defaults.begin()->first;
    instance.startInput();
    instance.askFor (first.c_str());
    const auto one = instance.run();
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one.begin()->first, first);

    // The host's own change is not echoed; a value beyond the range is answered with the real one.
    // The settings a user makes in a session: -24 dB, 8, 2.5 s.
    std::map<std::string, float> changed;
    for (const auto& [uri, value] : defaults)
    {
        const auto endsWith = [&uri = uri] (const std::string& id) { return uri.size() > id.size() && uri.compare (uri.size() - id.size(), id.size(), id) == 0; };
        changed[uri] = endsWith ("frontier") ? -24.0f : endsWith ("deviance") ? 8.0f : 2.5f;
    }
    instance.startInput();
    for (const auto& [uri, value] : changed)
        instance.setParameter (uri, value);
    EXPECT_TRUE (instance.run().empty());

    instance.startInput();
    instance.setParameter (first, 1.0e9f);
    const auto clamped = instance.run();
    ASSERT_EQ (clamped.count (first), 1u);
    EXPECT_LT (clamped.at (first), 1.0e9f);

    // A restored state: the restored values.
    instance.startInput();
    for (const auto& [uri, value] : changed)
        instance.setParameter (uri, value);
    instance.run();
    auto& h = host();
    auto* state = lilv_state_new_from_instance (h.plugin, instance.instance, &h.urids.feature, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, 0, h.features);
    ASSERT_NE (state, nullptr);

    Instance restored;
    ASSERT_NE (restored.instance, nullptr);
    std::map<std::string, float> restoredShown;
    hear (restoredShown, restored.run());
    lilv_state_restore (state, restored.instance, nullptr, nullptr, 0, h.features);
    hear (restoredShown, restored.run());
    expectShown (restoredShown, changed);
    lilv_state_free (state);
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
