// The built Murel.clap through a raw CLAP host: what a CLAP host reads of it,
// the values it refuses, that it sounds exactly as the VST3 does (parameter
// changes inside a block included), its state through streams of every kind,
// its tail, its audio thread and its editor under each message loop a host
// may offer.
#include "support/RawClapHost.h"
#include "support/RawVst3Host.h"

#include <gtest/gtest.h>

#if MUREL_RAW_CLAP_LV2
    #include <lilv/lilv.h>
    #include <lv2/atom/atom.h>
    #include <lv2/buf-size/buf-size.h>
    #include <lv2/options/options.h>
    #include <lv2/state/state.h>
    #include <lv2/urid/urid.h>

    #include <map>
    #include <regex>
#endif

// Last: its macros (None, Bool, Status) would break the headers above.
// Windows has no X11 to parent the editor in; its tests are left out there.
#ifndef _WIN32
    #include <X11/Xlib.h>
    #include <X11/extensions/XTest.h>
#endif

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;

struct Expected
{
    clap_id id;
    const char* name;
    double min, max, defaultValue;
};

// The ids are fixed for good: a host's saved automation names them.
constexpr Expected expectedParameters[] = {
    { 1, "Frontier", -60.0, 6.0, 0.0 },
    { 2, "Deviance", 1.0, 16.0, 1.0 },
    { 3, "Dissolve", 0.5, 5.0, 0.5 },
};

struct Stereo
{
    std::vector<float> left, right;
};

/** A loud burst, then quiet, then loud: the gate opens and closes. */
Stereo workout (int numSamples)
{
    Stereo s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int i = 0; i < numSamples; ++i)
    {
        const auto level = (i / 1500) % 3 == 1 ? 0.02f : 0.7f;
        s.left[(size_t) i] = level * (float) std::sin (2.0 * M_PI * 440.0 * i / sampleRate);
        s.right[(size_t) i] = 0.5f * level * (float) std::sin (2.0 * M_PI * 3000.0 * i / sampleRate);
    }
    return s;
}

Stereo slice (const Stereo& s, size_t start, size_t end)
{
    return { { s.left.begin() + (long) start, s.left.begin() + (long) end }, { s.right.begin() + (long) start, s.right.begin() + (long) end } };
}

void append (Stereo& to, const Stereo& piece)
{
    to.left.insert (to.left.end(), piece.left.begin(), piece.left.end());
    to.right.insert (to.right.end(), piece.right.begin(), piece.right.end());
}

double normalised (clap_id id, double value)
{
    const auto& p = expectedParameters[id - 1];
    return (value - p.min) / (p.max - p.min);
}

/** An instance, activated for blocks of up to maxBlock. */
std::unique_ptr<RawClap::Instance> activated (uint32_t maxBlock = 4096, RawClap::Loop loop = RawClap::Loop::timerAndFd)
{
    auto instance = std::make_unique<RawClap::Instance> (RawClap::modulePath(), loop);
    EXPECT_NE (instance->plugin, nullptr);
    EXPECT_TRUE (instance->activate (sampleRate, maxBlock));
    return instance;
}

std::unique_ptr<RawVst3::Instance> vst3 (int maxBlock)
{
    auto instance = std::make_unique<RawVst3::Instance> (RawVst3::modulePath());
    EXPECT_TRUE (instance->setup (sampleRate, maxBlock));
    return instance;
}

void expectSame (const Stereo& clap, const Stereo& vst3)
{
    ASSERT_EQ (clap.left.size(), vst3.left.size());
    for (size_t i = 0; i < clap.left.size(); ++i)
    {
        ASSERT_EQ (clap.left[i], vst3.left[i]) << "left, sample " << i;
        ASSERT_EQ (clap.right[i], vst3.right[i]) << "right, sample " << i;
    }
}

//==============================================================================
TEST (ClapDescriptor, NamesMurelAndCreatesNothingElse)
{
    const auto& factory = RawClap::factory (RawClap::modulePath());
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);
    const auto* d = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, "audio.tarvo.murel");
    EXPECT_STREQ (d->name, "Murel");
    EXPECT_STREQ (d->vendor, "Tarvo");
    EXPECT_STREQ (d->url, MUREL_MAKER_URL);
    EXPECT_STREQ (d->version, MUREL_VERSION);

    std::vector<std::string> features;
    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "filter", "mono", "stereo" }));

    EXPECT_EQ (factory.get_plugin_descriptor (&factory, 1), nullptr);
    EXPECT_EQ (RawClap::entry (RawClap::modulePath()).get_factory ("clap.no-such-factory"), nullptr);

    RawClap::Instance unknown (RawClap::modulePath(), RawClap::Loop::none, "audio.tarvo.not-murel");
    EXPECT_EQ (unknown.plugin, nullptr);
}

TEST (ClapDescriptor, PortsLatencyAndLayouts)
{
    RawClap::Instance instance (RawClap::modulePath());
    const auto* ports = instance.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = instance.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);
    ASSERT_NE (instance.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY), nullptr);
    EXPECT_EQ (instance.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (instance.plugin), 0u);
    EXPECT_EQ (instance.extension<void> ("clap.no-such-extension"), nullptr);

    for (const auto input : { true, false })
    {
        EXPECT_EQ (ports->count (instance.plugin, input), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (instance.plugin, 0, input, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_FALSE (ports->get (instance.plugin, 1, input, &info));
    }

    ASSERT_EQ (configs->count (instance.plugin), 2u);
    clap_audio_ports_config_t mono {};
    ASSERT_TRUE (configs->get (instance.plugin, 1, &mono));
    EXPECT_EQ (mono.main_input_channel_count, 1u);
    EXPECT_FALSE (configs->select (instance.plugin, 77));
    ASSERT_TRUE (configs->select (instance.plugin, mono.id));

    clap_audio_port_info_t info {};
    ASSERT_TRUE (ports->get (instance.plugin, 0, false, &info));
    EXPECT_EQ (info.channel_count, 1u);

    // Mono runs in place and sounds.
    ASSERT_TRUE (instance.activate (sampleRate, 512));
    auto audio = workout (512);
    std::vector<float> none;
    EXPECT_EQ (instance.process (audio.left, none), CLAP_PROCESS_CONTINUE);
    auto energy = 0.0;
    for (auto s : audio.left)
        energy += (double) s * s;
    EXPECT_GT (energy, 0.0);

    // A layout cannot change while active.
    EXPECT_FALSE (configs->select (instance.plugin, 0));
}

//==============================================================================
TEST (ClapParameters, RangesDefaultsAndTextRoundTrip)
{
    RawClap::Instance instance (RawClap::modulePath());
    const auto* params = instance.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    ASSERT_EQ (params->count (instance.plugin), std::size (expectedParameters));

    for (uint32_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (instance.plugin, i, &info));
        EXPECT_EQ (info.id, expected.id);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_FLOAT_EQ ((float) info.min_value, (float) expected.min);
        EXPECT_FLOAT_EQ ((float) info.max_value, (float) expected.max);
        EXPECT_FLOAT_EQ ((float) info.default_value, (float) expected.defaultValue);
        EXPECT_TRUE ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0);
        EXPECT_FLOAT_EQ ((float) instance.value (expected.id), (float) expected.defaultValue);

        for (const auto value : { expected.min, expected.defaultValue, (expected.min + expected.max) / 2.0, expected.max })
        {
            char text[64] {};
            ASSERT_TRUE (params->value_to_text (instance.plugin, expected.id, value, text, sizeof (text)));
            double back = std::nan ("");
            ASSERT_TRUE (params->text_to_value (instance.plugin, expected.id, text, &back)) << text;
            EXPECT_NEAR (back, value, 0.05) << text;
            // A text the plug-in wrote reads back to the value it shows.
            char again[64] {};
            ASSERT_TRUE (params->value_to_text (instance.plugin, expected.id, back, again, sizeof (again)));
            EXPECT_STREQ (again, text);
        }

        for (const auto* bad : { "", "abc", "nan", "dB", "--" })
        {
            double back = 0.0;
            EXPECT_FALSE (params->text_to_value (instance.plugin, expected.id, bad, &back)) << "'" << bad << "'";
        }
    }

    clap_param_info_t info {};
    EXPECT_FALSE (params->get_info (instance.plugin, 3, &info));
    double v = 0.0;
    EXPECT_FALSE (params->get_value (instance.plugin, 99, &v));
    char text[16];
    EXPECT_FALSE (params->value_to_text (instance.plugin, 99, 0.0, text, sizeof (text)));

    char tiny[4] {};
    ASSERT_TRUE (params->value_to_text (instance.plugin, 1, -60.0, tiny, sizeof (tiny)));
    EXPECT_EQ (std::strlen (tiny), 3u) << "a short buffer holds a cut text, ended";
}

TEST (ClapParameters, RefusesValuesThatAreNoNumberOrOutOfRange)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    for (const auto inProcess : { false, true })
    {
        SCOPED_TRACE (inProcess ? "in a block" : "in a flush");
        auto instance = activated (512);

        const auto send = [&] (std::vector<RawClap::ParamEvent> events)
        {
            if (! inProcess)
                return instance->flush (events);
            auto audio = workout (512);
            EXPECT_EQ (instance->process (audio.left, audio.right, events), CLAP_PROCESS_CONTINUE);
        };

        send ({ { 0, 1, -20.0 }, { 0, 2, 4.0 }, { 0, 3, 2.0 } });
        ASSERT_FLOAT_EQ ((float) instance->value (1), -20.0f);

        struct Case
        {
            clap_id id;
            double value;
        };
        for (const auto& c : { Case { 1, nan }, Case { 1, inf }, Case { 1, -inf }, Case { 1, -60.5 }, Case { 1, 6.01 },
                               Case { 2, 0.0 }, Case { 2, 17.0 }, Case { 3, 0.4 }, Case { 3, 1.0e9 }, Case { 3, nan },
                               Case { 0, 1.0 }, Case { 4, 1.0 } })
        {
            send ({ { 0, c.id, c.value } });
            EXPECT_FLOAT_EQ ((float) instance->value (1), -20.0f) << "id " << c.id << " value " << c.value;
            EXPECT_FLOAT_EQ ((float) instance->value (2), 4.0f) << "id " << c.id << " value " << c.value;
            EXPECT_FLOAT_EQ ((float) instance->value (3), 2.0f) << "id " << c.id << " value " << c.value;
        }

        // The ends of the range are values like any other.
        send ({ { 0, 1, -60.0 }, { 0, 3, 5.0 } });
        EXPECT_FLOAT_EQ ((float) instance->value (1), -60.0f);
        EXPECT_FLOAT_EQ ((float) instance->value (3), 5.0f);

        // Nothing the host sent comes back to it.
        EXPECT_TRUE (instance->outEvents.empty());
    }
}

//==============================================================================
/** Loud and quiet passages of this length in turn, loud first: the loud ones
    stay under every Frontier the comparisons set, so the gate is never fully
    open and every value is heard; the quiet ones make the level fall, so
    Dissolve is heard too.
*/
Stereo passages (int numSamples, int passage)
{
    Stereo s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int i = 0; i < numSamples; ++i)
    {
        const auto level = (i / passage) % 2 == 1 ? 0.02f : 0.5f;
        s.left[(size_t) i] = level * (float) std::sin (2.0 * M_PI * 440.0 * i / sampleRate);
        s.right[(size_t) i] = 0.5f * level * (float) std::sin (2.0 * M_PI * 3000.0 * i / sampleRate);
    }
    return s;
}

std::vector<RawVst3::ParamChange> asVst3 (const std::vector<RawClap::ParamEvent>& events)
{
    std::vector<RawVst3::ParamChange> changes;
    for (const auto& e : events)
        changes.push_back ({ (int) e.id - 1, normalised (e.id, e.value) });
    return changes;
}

class ClapSound : public ::testing::TestWithParam<int>
{
};

TEST_P (ClapSound, SameAsTheVst3ForTheSameBlocksAndValues)
{
    const auto block = GetParam();
    const auto audio = passages (30000, 6000);
    auto clap = activated ((uint32_t) block);
    auto reference = vst3 (block);

    // Each set goes with the first block that starts at or after its sample:
    // the first with the first block, the others inside quiet passages, while
    // the level falls.
    struct Change
    {
        size_t from;
        std::vector<RawClap::ParamEvent> values;
    };
    const Change changes[] { { 0, { { 0, 1, -6.0 }, { 0, 2, 6.0 }, { 0, 3, 1.3 } } },
                             { 8000, { { 0, 1, -2.0 }, { 0, 2, 9.0 }, { 0, 3, 0.7 } } },
                             { 20000, { { 0, 1, 3.0 }, { 0, 2, 3.5 }, { 0, 3, 2.4 } } } };
    size_t next = 0;

    Stereo fromClap, fromVst3;
    for (size_t start = 0; start < audio.left.size(); start += (size_t) block)
    {
        std::vector<RawClap::ParamEvent> events;
        if (next < std::size (changes) && start >= changes[next].from)
            events = changes[next++].values;

        const auto end = std::min (audio.left.size(), start + (size_t) block);
        auto a = slice (audio, start, end), b = a;
        ASSERT_EQ (clap->process (a.left, a.right, events), CLAP_PROCESS_CONTINUE);
        ASSERT_EQ (reference->process (b.left, b.right, asVst3 (events)), Steinberg::kResultOk);
        append (fromClap, a);
        append (fromVst3, b);
    }
    ASSERT_EQ (next, std::size (changes));
    expectSame (fromClap, fromVst3);
}

INSTANTIATE_TEST_SUITE_P (Blocks, ClapSound, ::testing::Values (1, 64, 512, 513, 4096));

/** Events inside one 512-sample block, and the samples where the plug-in
    splits the block for them: an event less than 16 samples after the last
    split (or the block's start) is applied at that split.
*/
struct MidBlock
{
    std::vector<RawClap::ParamEvent> events;
    std::vector<uint32_t> splits; // one per event
};

class ClapSplits : public ::testing::TestWithParam<MidBlock>
{
};

TEST_P (ClapSplits, AnEventTakesEffectAtItsSample)
{
    constexpr int block = 512;
    const auto& c = GetParam();
    const auto audio = passages (4 * block, 700);
    auto clap = activated (block);
    auto reference = vst3 (block);

    // Where each block spreads its values: a Frontier over the loud level,
    // so that none leaves the gate fully open.
    struct Range
    {
        double low, high;
    };
    constexpr Range ranges[] { { -8.0, 6.0 }, { 1.0, 16.0 }, { 0.5, 5.0 } };

    Stereo fromClap, fromVst3;
    for (size_t start = 0; start < audio.left.size(); start += block)
    {
        auto a = slice (audio, start, start + block);
        auto events = c.events;
        // Each block moves the values somewhere else, so every block's splits are heard.
        for (auto& e : events)
        {
            const auto& r = ranges[e.id - 1];
            e.value = r.low + std::fmod (e.value + 0.37 * (double) (start / block), 1.0) * (r.high - r.low);
        }
        ASSERT_EQ (clap->process (a.left, a.right, events), CLAP_PROCESS_CONTINUE);
        append (fromClap, a);

        // The VST3 applies a block's changes at its start: the reference
        // splits by hand and sends each piece the values set before it.
        uint32_t done = 0;
        std::vector<RawClap::ParamEvent> pending;
        for (size_t i = 0; i <= events.size(); ++i)
        {
            const auto at = i < events.size() ? c.splits[i] : (uint32_t) block;
            if (at > done)
            {
                auto b = slice (audio, start + done, start + at);
                ASSERT_EQ (reference->process (b.left, b.right, asVst3 (pending)), Steinberg::kResultOk);
                append (fromVst3, b);
                pending.clear();
                done = at;
            }
            if (i < events.size())
                pending.push_back (events[i]);
        }
    }
    expectSame (fromClap, fromVst3);
}

std::string describe (const MidBlock& c, const char* separator)
{
    std::string text;
    for (const auto& e : c.events)
        text += (text.empty() ? "At" : std::string (separator) + "At") + std::to_string (e.time) + expectedParameters[e.id - 1].name;
    return text;
}

// Stable names and readable failures on every compiler, not a dump of the bytes.
std::string midBlockName (const ::testing::TestParamInfo<MidBlock>& info) { return describe (info.param, "_"); }
void PrintTo (const MidBlock& c, std::ostream* out) { *out << describe (c, ", "); }

// Values are fractions of the ranges the test spreads them over.
INSTANTIATE_TEST_SUITE_P (Positions, ClapSplits,
                          ::testing::Values (MidBlock { { { 0, 1, 0.1 } }, { 0 } },
                                             MidBlock { { { 1, 1, 0.1 } }, { 0 } },
                                             MidBlock { { { 15, 1, 0.1 } }, { 0 } },
                                             MidBlock { { { 16, 1, 0.1 } }, { 16 } },
                                             MidBlock { { { 17, 1, 0.9 } }, { 17 } },
                                             MidBlock { { { 100, 1, 0.2 } }, { 100 } },
                                             MidBlock { { { 511, 1, 0.2 } }, { 511 } },
                                             MidBlock { { { 100, 1, 0.2 }, { 108, 3, 0.8 } }, { 100, 100 } },
                                             MidBlock { { { 100, 1, 0.2 }, { 116, 1, 0.8 } }, { 100, 116 } },
                                             MidBlock { { { 40, 1, 0.2 }, { 40, 2, 0.6 }, { 300, 3, 0.9 } }, { 40, 40, 300 } }),
                          midBlockName);

//==============================================================================
struct ValuesSet
{
    double frontier, deviance, dissolve;
};

constexpr ValuesSet stateValues { -31.5, 9.2, 3.7 };

void setValues (RawClap::Instance& instance, const ValuesSet& v)
{
    instance.flush ({ { 0, 1, v.frontier }, { 0, 2, v.deviance }, { 0, 3, v.dissolve } });
}

void expectValues (const RawClap::Instance& instance, const ValuesSet& v)
{
    EXPECT_NEAR (instance.value (1), v.frontier, 1.0e-4);
    EXPECT_NEAR (instance.value (2), v.deviance, 1.0e-4);
    EXPECT_NEAR (instance.value (3), v.dissolve, 1.0e-4);
}

TEST (ClapState, ThroughChunksOfAnySize)
{
    RawClap::Instance source (RawClap::modulePath());
    setValues (source, stateValues);
    const auto whole = source.saveState (4096);
    ASSERT_GT (whole.size(), 16u);

    for (const size_t chunk : { 1, 7, 4096 })
    {
        SCOPED_TRACE ("chunks of " + std::to_string (chunk));
        EXPECT_EQ (source.saveState (chunk), whole);

        RawClap::Instance target (RawClap::modulePath());
        const auto rescans = target.rescans.load();
        ASSERT_TRUE (target.loadState (whole, chunk));
        expectValues (target, stateValues);
        EXPECT_GT (target.rescans.load(), rescans) << "the host is told to read the values again";
        EXPECT_EQ (target.saveState(), whole);
    }
}

#if MUREL_RAW_CLAP_LV2
/** The built LV2 through lilv, as far as its state: the framework's base64
    text of the blob, "<bytes>.<chars>", six bits a character from the low
    end of the data, in an alphabet of its own.
*/
struct Lv2
{
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = *static_cast<std::map<std::string, LV2_URID>*> (handle);
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }

    Lv2()
    {
        auto* bundle = lilv_new_file_uri (world, nullptr, MUREL_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, MUREL_LV2_URI);
        const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return;

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        // Every port somewhere to point; the parameters' at their defaults.
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            auto& buffer = ports[symbol] = std::vector<float> (8192, def != nullptr ? lilv_node_as_float (def) : 0.0f);
            lilv_node_free (def);
            if (symbol == "in" || symbol == "out")
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                sequence->atom.type = map (&ids, LV2_ATOM__Sequence);
                sequence->atom.size = symbol == "in" ? sizeof (LV2_Atom_Sequence_Body) : 8192 * sizeof (float) - sizeof (LV2_Atom);
                sequence->body = {};
            }
            lilv_instance_connect_port (instance, i, buffer.data());
        }
        lilv_instance_activate (instance);
    }

    ~Lv2()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    void set (const ValuesSet& v)
    {
        ports["frontier"][0] = (float) v.frontier;
        ports["deviance"][0] = (float) v.deviance;
        ports["dissolve"][0] = (float) v.dissolve;
        lilv_instance_run (instance, 256);
    }

    const LV2_State_Interface* state() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    std::string save()
    {
        struct Store
        {
            static LV2_State_Status store (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
            {
                static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
                return LV2_STATE_SUCCESS;
            }
        };
        std::string text;
        state()->save (lilv_instance_get_handle (instance), Store::store, &text, LV2_STATE_IS_POD, features);
        return text;
    }

    bool restore (std::string text)
    {
        struct Retrieve
        {
            static const void* retrieve (LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type, uint32_t* flags)
            {
                auto& self = *static_cast<Lv2*> (handle);
                *size = self.restoring.size() + 1;
                *type = map (&self.ids, LV2_ATOM__String);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return self.restoring.c_str();
            }
        };
        restoring = std::move (text);
        return state()->restore (lilv_instance_get_handle (instance), Retrieve::retrieve, this, 0, features) == LV2_STATE_SUCCESS;
    }

    static const std::string& alphabet()
    {
        static const std::string chars (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
        return chars;
    }

    static std::string encode (const std::vector<char>& blob)
    {
        auto text = std::to_string (blob.size()) + ".";
        for (size_t at = 0; at < blob.size() * 8; at += 6)
        {
            size_t bits = 0;
            for (size_t b = 0; b < 6 && (at + b) / 8 < blob.size(); ++b)
                bits |= (size_t) ((blob[(at + b) / 8] >> ((at + b) % 8)) & 1) << b;
            text += alphabet()[bits];
        }
        return text;
    }

    static std::vector<char> decode (const std::string& text)
    {
        const auto dot = text.find ('.');
        if (dot == std::string::npos)
            return {};
        std::vector<char> bytes (std::stoul (text.substr (0, dot)));
        for (size_t i = dot + 1; i < text.size(); ++i)
            for (size_t b = 0, bits = alphabet().find (text[i]); b < 6 && bits != std::string::npos; ++b)
                if (const auto at = 6 * (i - dot - 1) + b; ((bits >> b) & 1) != 0 && at / 8 < bytes.size())
                    bytes[at / 8] = (char) (bytes[at / 8] | (1 << (at % 8)));
        return bytes;
    }

    /** The parameter values in the state the plug-in saves. */
    ValuesSet saved()
    {
        const auto bytes = decode (save());
        const std::string xml (bytes.begin(), bytes.end());
        std::map<std::string, double> values;
        static const std::regex param ("<PARAM id=\"(\\w+)\" value=\"([^\"]+)\"");
        for (std::sregex_iterator it (xml.begin(), xml.end(), param), end; it != end; ++it)
            values[(*it)[1]] = std::stod ((*it)[2]);
        return { values.count ("frontier") ? values["frontier"] : NAN, values.count ("deviance") ? values["deviance"] : NAN,
                 values.count ("dissolve") ? values["dissolve"] : NAN };
    }

    LilvWorld* world = lilv_world_new();
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map urids { &ids, map };
    int32_t maxBlock = 512, sequenceSize = 8192;
    LV2_Options_Option options[3] {
        { LV2_OPTIONS_INSTANCE, 0, map (&ids, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (&ids, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, map (&ids, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), map (&ids, LV2_ATOM__Int), &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &urids }, boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr },
        optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature* features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
    LilvInstance* instance = nullptr;
    std::map<std::string, std::vector<float>> ports;
    std::string restoring;
};
#endif

/** Another format of the plug-in: the state it saves with these values, and
    the values it holds after it restores a state.
*/
struct OtherFormat
{
    const char* name;
    std::function<std::vector<char> (const ValuesSet&)> save;
    std::function<std::optional<ValuesSet> (const std::vector<char>&)> restore;
};

std::vector<OtherFormat> otherFormats()
{
    std::vector<OtherFormat> formats {
        { "VST3",
          [] (const ValuesSet& v)
          {
              auto vst3 = ::vst3 (512);
              vst3->setParameter (0, normalised (1, v.frontier));
              vst3->setParameter (1, normalised (2, v.deviance));
              vst3->setParameter (2, normalised (3, v.dissolve));
              return vst3->getState();
          },
          [] (const std::vector<char>& blob) -> std::optional<ValuesSet>
          {
              auto vst3 = ::vst3 (512);
              if (vst3->setState (blob) != Steinberg::kResultOk)
                  return std::nullopt;
              const auto n = vst3->parameterValues();
              const auto real = [&] (clap_id id)
              {
                  const auto& p = expectedParameters[id - 1];
                  return p.min + n[id - 1] * (p.max - p.min);
              };
              return n.size() >= 3 ? std::optional<ValuesSet> ({ real (1), real (2), real (3) }) : std::nullopt;
          } },
    };
#if MUREL_RAW_CLAP_LV2
    // The LV2 keeps the blob as text; a host hands that text on as it stands,
    // or the blob within it.
    formats.push_back ({ "LV2, its text",
                         [] (const ValuesSet& v)
                         {
                             Lv2 lv2;
                             lv2.set (v);
                             const auto text = lv2.save();
                             return std::vector<char> (text.begin(), text.end());
                         },
                         [] (const std::vector<char>& blob) -> std::optional<ValuesSet>
                         {
                             Lv2 lv2;
                             if (! lv2.restore (Lv2::encode (blob)))
                                 return std::nullopt;
                             return lv2.saved();
                         } });
    formats.push_back ({ "LV2, the blob in its text",
                         [] (const ValuesSet& v)
                         {
                             Lv2 lv2;
                             lv2.set (v);
                             return Lv2::decode (lv2.save());
                         },
                         formats.back().restore });
#endif
    return formats;
}

TEST (ClapState, ReadsTheOtherFormatsStatesAndTheyReadItsOwn)
{
    for (const auto& format : otherFormats())
    {
        SCOPED_TRACE (format.name);
        const auto saved = format.save (stateValues);
        ASSERT_GT (saved.size(), 16u);

        RawClap::Instance clap (RawClap::modulePath());
        ASSERT_TRUE (clap.loadState (saved, 7));
        expectValues (clap, stateValues);

        constexpr ValuesSet other { -12.2, 4.5, 1.3 };
        setValues (clap, other);
        const auto back = format.restore (clap.saveState());
        ASSERT_TRUE (back.has_value());
        EXPECT_NEAR (back->frontier, other.frontier, 1.0e-4);
        EXPECT_NEAR (back->deviance, other.deviance, 1.0e-4);
        EXPECT_NEAR (back->dissolve, other.dissolve, 1.0e-4);
    }
}

TEST (ClapState, ReadsAStateAnOlderVst3Saved)
{
    std::ifstream file (MUREL_RAW_STATES_DIR "/saved-1.0.2-bypassed.vst3state", std::ios::binary);
    const std::vector<char> saved { std::istreambuf_iterator<char> (file), {} };
    ASSERT_FALSE (saved.empty());
    RawClap::Instance clap (RawClap::modulePath());
    EXPECT_TRUE (clap.loadState (saved, 1));
}

/** A stream that reads `good` bytes of the blob and then fails, or stops. */
struct BrokenIn
{
    std::vector<char> bytes;
    size_t good, position = 0;
    int64_t then; // what a read past `good` returns
    clap_istream_t stream { this, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                            {
                                auto& self = *static_cast<BrokenIn*> (s->ctx);
                                if (self.position >= self.good)
                                    return self.then;
                                const auto n = std::min<uint64_t> (size, self.good - self.position);
                                std::memcpy (buffer, self.bytes.data() + self.position, n);
                                self.position += n;
                                return (int64_t) n;
                            } };
};

struct BrokenOut
{
    int64_t result;
    clap_ostream_t stream { this, [] (const clap_ostream_t* s, const void*, uint64_t) { return static_cast<BrokenOut*> (s->ctx)->result; } };
};

TEST (ClapState, AFailedOrDamagedLoadIsReportedAndChangesNothing)
{
    RawClap::Instance source (RawClap::modulePath());
    setValues (source, stateValues);
    const auto whole = source.saveState();
    constexpr ValuesSet before { -12.0, 2.0, 1.0 };

    struct Case
    {
        const char* what;
        size_t good;
        int64_t then;
    };
    for (const auto& c : { Case { "empty", 0, 0 }, Case { "truncated", whole.size() / 2, 0 }, Case { "its last tag cut", whole.size() - 2, 0 },
                           Case { "a read fails at once", 0, -1 }, Case { "a read fails midway", whole.size() / 2, -1 },
                           Case { "a read fails at the end", whole.size(), -1 } })
    {
        SCOPED_TRACE (c.what);
        RawClap::Instance target (RawClap::modulePath());
        setValues (target, before);
        BrokenIn in { whole, c.good, 0, c.then };
        EXPECT_FALSE (target.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (target.plugin, &in.stream));
        expectValues (target, before);
    }

    // Not a state at all.
    RawClap::Instance target (RawClap::modulePath());
    setValues (target, before);
    EXPECT_FALSE (target.loadState (std::vector<char> (300, 'x')));
    expectValues (target, before);

    // Text that is not the LV2's text of a state: a count it does not hold,
    // or the text of something else.
    for (const std::string text : { "4294967295.", "-1.AAAA", "300.", "12.zzzzzzzzzzzzzzzz", "16.zzzzzzzzzzzzzzzzzzzzzz" })
    {
        EXPECT_FALSE (target.loadState ({ text.begin(), text.end() })) << text;
        expectValues (target, before);
    }

    for (const int64_t result : { 0, -1 })
    {
        BrokenOut out { result };
        EXPECT_FALSE (source.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (source.plugin, &out.stream))
            << "a write that returns " << result;
    }

    // A host whose stream throws (its own C++ through the C interface): the
    // call fails, and nothing is thrown back into the host.
    const clap_istream_t throwingIn { nullptr, [] (const clap_istream_t*, void*, uint64_t) -> int64_t { throw std::runtime_error ("read"); } };
    const clap_ostream_t throwingOut { nullptr, [] (const clap_ostream_t*, const void*, uint64_t) -> int64_t { throw std::runtime_error ("write"); } };
    const auto* state = target.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    EXPECT_NO_THROW (EXPECT_FALSE (state->load (target.plugin, &throwingIn)));
    EXPECT_NO_THROW (EXPECT_FALSE (state->save (target.plugin, &throwingOut)));
    expectValues (target, before);
}

//==============================================================================
TEST (ClapTail, FollowsDissolveAndIsAnnouncedWhenItChanges)
{
    auto instance = activated (512);
    const auto* tail = instance->extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (tail->get (instance->plugin), 24000u);

    auto audio = workout (512);
    ASSERT_EQ (instance->process (audio.left, audio.right), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (instance->tailChanges.load(), 0);

    ASSERT_EQ (instance->process (audio.left, audio.right, { { 10, 3, 2.0 } }), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (tail->get (instance->plugin), 96000u);
    EXPECT_EQ (instance->tailChanges.load(), 1);

    // Another parameter leaves the tail alone.
    ASSERT_EQ (instance->process (audio.left, audio.right, { { 10, 1, -10.0 } }), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (instance->tailChanges.load(), 1);
}

TEST (ClapAudioThread, AllocatesNothingAndTakesNoLock)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows DLL has its own C runtime: the host's allocation and lock hooks cannot see it";
#endif
    if (! MUREL_RAW_CLAP_WATCH)
        GTEST_SKIP() << "a sanitizer build watches no allocations (the sanitizer owns malloc)";

    for (const auto block : { 1, 64, 4096 })
    {
        SCOPED_TRACE (std::to_string (block) + " samples");
        auto instance = activated ((uint32_t) block);
        auto audio = workout (block);
        for (int i = 0; i < 4; ++i)
            instance->process (audio.left, audio.right);

        instance->watch = true;
        int allocations = 0, locksAlone = 0, locksWithChanges = 0;
        for (int i = 0; i < 100; ++i)
        {
            const auto changes = i % 2 == 1;
            std::vector<RawClap::ParamEvent> events;
            if (changes)
                events = { { 0, 1, -50.0 + i * 0.4 }, { (uint32_t) block / 2, 3, 0.5 + 0.04 * i } };
            instance->process (audio.left, audio.right, events);
            allocations += instance->lastAllocations;
            (changes ? locksWithChanges : locksAlone) += instance->lastLocks;
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locksAlone, 0);
        // A value reaches the processor through the framework's parameter
        // listeners, which hold the parameter's and the processor's listener
        // locks while they run; nothing else waits.
        EXPECT_LE (locksWithChanges, 50 * 2 * 2);
    }
}

//==============================================================================
#ifndef _WIN32
struct Window
{
    Display* display = XOpenDisplay (nullptr);
    ::Window window = 0;

    /** At the screen's right edge, over every other window, when a test's
        pointer is to reach it: other tests' windows open at the left.
    */
    explicit Window (bool forThePointer = false)
    {
        if (display == nullptr)
            return;

        if (forThePointer)
        {
            XSetWindowAttributes attributes {};
            attributes.override_redirect = True;
            const auto width = 220;
            window = XCreateWindow (display, DefaultRootWindow (display), DisplayWidth (display, DefaultScreen (display)) - width, 0,
                                    width, 700, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        }
        else
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 1400, 0, 0, 0);
        }
        XMapRaised (display, window);
        XFlush (display);
    }

    uint32_t screenHeight() const { return (uint32_t) DisplayHeight (display, DefaultScreen (display)); }

    /** The pointer through these points of the window with the first
        button held, as a user's hand does.
    */
    void drag (RawClap::Instance& instance, const std::vector<std::pair<int, int>>& points)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            int x = 0, y = 0;
            ::Window child;
            XRaiseWindow (display, window);
            XTranslateCoordinates (display, window, DefaultRootWindow (display), points[i].first, points[i].second, &x, &y, &child);
            XTestFakeMotionEvent (display, -1, x, y, 0);
            if (i == 0)
                XTestFakeButtonEvent (display, 1, True, 0);
            XFlush (display);
            instance.pumpFor (40);
        }
        XTestFakeButtonEvent (display, 1, False, 0);
        XFlush (display);
        instance.pumpFor (100);
    }

    ~Window()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }
};

struct Editor
{
    RawClap::Instance& instance;
    const clap_plugin_gui_t* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

    bool open (const Window& parent)
    {
        if (gui == nullptr || ! gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false))
            return false;
        EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true));
        if (! gui->create (instance.plugin, CLAP_WINDOW_API_X11, false))
            return false;
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent.window;
        return gui->set_parent (instance.plugin, &window) && gui->show (instance.plugin);
    }

    std::pair<uint32_t, uint32_t> size() const
    {
        uint32_t w = 0, h = 0;
        EXPECT_TRUE (gui->get_size (instance.plugin, &w, &h));
        return { w, h };
    }
};

class ClapEditor : public ::testing::TestWithParam<RawClap::Loop>
{
};

TEST_P (ClapEditor, OpensResizesAndCloses)
{
    Window parent;
    if (parent.display == nullptr)
        GTEST_SKIP() << "no display";

    RawClap::Instance instance (RawClap::modulePath(), GetParam());
    Editor editor { instance };
    ASSERT_TRUE (editor.open (parent));
    instance.pumpFor (200);

    if (GetParam() == RawClap::Loop::fd || GetParam() == RawClap::Loop::timerAndFd)
        EXPECT_FALSE (instance.fds.empty()) << "the framework's descriptors go to the host";
    if (GetParam() == RawClap::Loop::timer || GetParam() == RawClap::Loop::timerAndFd)
        EXPECT_EQ (instance.timers.size(), 1u);
    EXPECT_EQ (instance.wrongThreadCalls.load(), 0);

    const auto [width, height] = editor.size();
    EXPECT_EQ (height, 3 * width);
    EXPECT_GE (width, 150u);

    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (editor.gui->get_resize_hints (instance.plugin, &hints));
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width * 3, hints.aspect_ratio_height);

    // Sizes that fit any screen of 1000 pixels or more.
    struct Adjust
    {
        uint32_t askW, askH, w, h;
    };
    for (const auto& a : { Adjust { 300, 900, 300, 900 }, Adjust { 1000, 1000, 333, 999 }, Adjust { 10, 10, 150, 450 } })
    {
        auto w = a.askW, h = a.askH;
        ASSERT_TRUE (editor.gui->adjust_size (instance.plugin, &w, &h));
        EXPECT_EQ (w, a.w) << a.askW << "x" << a.askH;
        EXPECT_EQ (h, a.h) << a.askW << "x" << a.askH;
    }

    EXPECT_TRUE (editor.gui->set_size (instance.plugin, 300, 900));
    instance.pumpFor (100);
    EXPECT_EQ (editor.size(), (std::pair<uint32_t, uint32_t> (300, 900)));

    // The editor takes no more than fits the screen: a host asking for more
    // is told the largest size it will take, at 1 : 3, and that size holds.
    for (const auto scale : { 1.0, 2.0 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        ASSERT_TRUE (editor.gui->set_scale (instance.plugin, scale));
        instance.pumpFor (100);

        const auto [shownW, shownH] = editor.size();
        EXPECT_EQ (shownH, 3 * shownW);
        EXPECT_LE (shownH, parent.screenHeight());

        uint32_t w = 5000, h = 90000;
        ASSERT_TRUE (editor.gui->adjust_size (instance.plugin, &w, &h));
        EXPECT_EQ (h, 3 * w);
        EXPECT_LE (h, parent.screenHeight());
        EXPECT_LE (w, (uint32_t) (600 * scale));
        EXPECT_GE (w, (uint32_t) (150 * scale));

        auto w2 = w + 10, h2 = h + 30;
        ASSERT_TRUE (editor.gui->adjust_size (instance.plugin, &w2, &h2));
        EXPECT_EQ (std::make_pair (w2, h2), std::make_pair (w, h)) << "the largest size is the same from any larger request";

        EXPECT_FALSE (editor.gui->set_size (instance.plugin, 5000, 15000)) << "a size the editor cannot take is refused";
        instance.pumpFor (50);
        EXPECT_EQ (editor.size(), std::make_pair (w, h)) << "and the editor takes the largest it can";

        EXPECT_TRUE (editor.gui->set_size (instance.plugin, w, h));
        instance.pumpFor (50);
        EXPECT_EQ (editor.size(), std::make_pair (w, h));

        w2 = w - (uint32_t) (30 * scale), h2 = 3 * w2;
        ASSERT_TRUE (editor.gui->adjust_size (instance.plugin, &w2, &h2));
        ASSERT_TRUE (editor.gui->set_size (instance.plugin, w2, h2));
        instance.pumpFor (50);
        EXPECT_EQ (editor.size(), std::make_pair (w2, h2));
    }

    EXPECT_FALSE (editor.gui->set_scale (instance.plugin, std::nan ("")));

    editor.gui->destroy (instance.plugin);
    EXPECT_TRUE (instance.fds.empty()) << "every descriptor is given back";
    EXPECT_TRUE (instance.timers.empty());
}

void turnAKnobAndChangeTheDesign (RawClap::Loop loop)
{
    Window parent { true };
    RawClap::Instance instance (RawClap::modulePath(), loop);
    Editor editor { instance };
    ASSERT_TRUE (editor.open (parent));
    instance.pumpFor (200);
    const auto [w, h] = editor.size();
    const auto at = [w = (int) w, h = (int) h] (int x, int y) { return std::make_pair (x * w / 300, y * h / 900); };

    // The Frontier knob (centred on 150, 550 of the 300 x 900 grid), turned.
    const auto before = instance.value (1);
    const auto flushes = instance.flushRequests.load();
    instance.outEvents.clear();
    parent.drag (instance, { at (150, 515), at (165, 517), at (180, 530), at (185, 550), at (180, 570) });
    EXPECT_GT (instance.flushRequests.load(), flushes) << "a host that is not processing is asked to flush";
    instance.flush();

    std::vector<RawClap::OutEvent> frontier;
    for (const auto& e : instance.outEvents)
    {
        EXPECT_EQ (e.id, 1u) << "only the knob turned";
        if (e.id == 1)
            frontier.push_back (e);
    }
    ASSERT_GE (frontier.size(), 3u);
    EXPECT_EQ (frontier.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (frontier.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (size_t i = 1; i + 1 < frontier.size(); ++i)
        EXPECT_EQ (frontier[i].type, CLAP_EVENT_PARAM_VALUE) << i;
    EXPECT_NE (instance.value (1), before);
    EXPECT_DOUBLE_EQ (frontier[frontier.size() - 2].value, instance.value (1)) << "the host hears the value the knob has";

    // The host's own value reaches the knob and comes back as nothing.
    instance.outEvents.clear();
    instance.flush ({ { 0, 1, -7.0 } });
    instance.pumpFor (100);
    instance.flush();
    EXPECT_TRUE (instance.outEvents.empty());
    EXPECT_DOUBLE_EQ (instance.value (1), -7.0);

    // The design (its button centred on 150, 50), then the width: not
    // parameters, but the host's copy of the state is out of date.
    EXPECT_EQ (instance.dirtyMarks.load(), 0);
    const auto light = instance.saveState();
    parent.drag (instance, { at (150, 50) });
    instance.pumpFor (100);
    EXPECT_EQ (instance.dirtyMarks.load(), 1) << "the design changed";
    EXPECT_NE (instance.saveState(), light);

    ASSERT_TRUE (editor.gui->set_size (instance.plugin, 180, 540));
    instance.pumpFor (100);
    EXPECT_EQ (instance.dirtyMarks.load(), 2) << "the width changed";

    // A state the host loads is the host's own: nothing to mark.
    ASSERT_TRUE (instance.loadState (light));
    instance.pumpFor (200);
    EXPECT_EQ (instance.dirtyMarks.load(), 2);
    EXPECT_EQ (instance.wrongThreadCalls.load(), 0);
    editor.gui->destroy (instance.plugin);
}

// One test for every loop, one loop after another: the display has one pointer.
TEST (ClapEditorPointer, TellsTheHostWhatTheEditorChanged)
{
    Window probe;
    if (probe.display == nullptr)
        GTEST_SKIP() << "no display";
    int event = 0, error = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (probe.display, &event, &error, &major, &minor))
        GTEST_SKIP() << "the display cannot take a test's pointer";

    for (const auto loop : { RawClap::Loop::none, RawClap::Loop::timer, RawClap::Loop::fd, RawClap::Loop::timerAndFd })
    {
        SCOPED_TRACE ("loop " + std::to_string ((int) loop));
        turnAKnobAndChangeTheDesign (loop);
    }
}

TEST_P (ClapEditor, TwoInstancesTheFirstClosingFirst)
{
    Window parentA, parentB;
    if (parentA.display == nullptr)
        GTEST_SKIP() << "no display";

    auto first = std::make_unique<RawClap::Instance> (RawClap::modulePath(), GetParam());
    RawClap::Instance second (RawClap::modulePath(), GetParam());
    Editor a { *first }, b { second };
    ASSERT_TRUE (a.open (parentA));
    ASSERT_TRUE (b.open (parentB));
    first->pumpFor (100);

    a.gui->destroy (first->plugin);
    first.reset();
    second.pumpFor (100);

    // The second editor still answers, and its messages still run.
    EXPECT_TRUE (b.gui->set_size (second.plugin, 240, 720));
    second.pumpFor (100);
    EXPECT_EQ (b.size(), (std::pair<uint32_t, uint32_t> (240, 720)));
    b.gui->destroy (second.plugin);
}

std::string loopName (const ::testing::TestParamInfo<RawClap::Loop>& info)
{
    const char* names[] = { "Neither", "Timer", "Fd", "TimerAndFd" };
    return names[(int) info.param];
}

INSTANTIATE_TEST_SUITE_P (Loops, ClapEditor,
                          ::testing::Values (RawClap::Loop::none, RawClap::Loop::timer, RawClap::Loop::fd, RawClap::Loop::timerAndFd),
                          loopName);
#endif
} // namespace
