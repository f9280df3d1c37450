// The built LV2 bundle as lilv, the library most LV2 hosts read bundles
// with, describes it: where a host files the plug-in, who made it under which
// licence, whether its version is a release, the parameters' ports with
// their units and bounds, and the one preset's label.

#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace
{
const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
const std::string units = "http://lv2plug.in/ns/extensions/units#";

struct NodeFree
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};

using Node = std::unique_ptr<LilvNode, NodeFree>;

class Lv2Bundle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world = lilv_world_new();
        // The bundle's folder and the LV2 vocabularies (the plug-in classes live there).
        Node path (lilv_new_string (world, MUREL_TEST_LV2_PATH));
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path.get());
        lilv_world_load_all (world);

        Node uri (lilv_new_uri (world, MUREL_TEST_LV2_URI));
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());

        // Reads the plug-in's own data (dsp.ttl) as a host does before using it.
        verified = plugin != nullptr && lilv_plugin_verify (plugin);
    }

    static void TearDownTestSuite()
    {
        lilv_world_free (world);
        world = nullptr;
        plugin = nullptr;
    }

    void SetUp() override { ASSERT_NE (plugin, nullptr) << MUREL_TEST_LV2_URI << " is not in " << MUREL_TEST_LV2_PATH; }

    static Node uri (const std::string& text) { return Node (lilv_new_uri (world, text.c_str())); }

    /** The one value of `subject`'s `property`, or null. */
    static Node get (const LilvNode* subject, const std::string& property)
    {
        return Node (lilv_world_get (world, subject, uri (property).get(), nullptr));
    }

    static std::string text (const LilvNode* node) { return node != nullptr ? lilv_node_as_string (node) : "(none)"; }

    static inline LilvWorld* world = nullptr;
    static inline const LilvPlugin* plugin = nullptr;
    static inline bool verified = false;
};

TEST_F (Lv2Bundle, FiledAsALowpassFilter)
{
    EXPECT_TRUE (verified) << "lilv finds the plug-in's description incomplete";
    const auto* pluginClass = lilv_plugin_get_class (plugin);
    EXPECT_EQ (text (lilv_plugin_class_get_uri (pluginClass)), lv2 + "LowpassPlugin");
    EXPECT_EQ (text (lilv_plugin_class_get_parent_uri (pluginClass)), lv2 + "FilterPlugin");
}

TEST_F (Lv2Bundle, NamesItsLicenceDescriptionAndMaintainer)
{
    const auto* subject = lilv_plugin_get_uri (plugin);
    EXPECT_EQ (text (get (subject, "http://usefulinc.com/ns/doap#license").get()), "http://spdx.org/licenses/GPL-3.0-or-later");

    const auto description = get (subject, "http://usefulinc.com/ns/doap#description");
    ASSERT_NE (description, nullptr);
    const auto line = text (description.get());
    EXPECT_NE (line, "Murel") << "the description only repeats the name";
    EXPECT_GT (line.size(), 20u);
    EXPECT_EQ (line.find ('\n'), std::string::npos);

    Node name (lilv_plugin_get_author_name (plugin));
    Node homepage (lilv_plugin_get_author_homepage (plugin));
    Node mailbox (lilv_plugin_get_author_email (plugin));
    EXPECT_EQ (text (name.get()), "Tarvo");
    EXPECT_EQ (text (homepage.get()), "https://tarvo.audio");
    EXPECT_EQ (mailbox, nullptr) << "a mailbox of " << text (mailbox.get());
}

// LV2 reads an odd or zero minor version as a development or experimental
// release, which hosts may hide.
TEST_F (Lv2Bundle, VersionIsARelease)
{
    const auto* subject = lilv_plugin_get_uri (plugin);
    const auto minor = get (subject, lv2 + "minorVersion");
    const auto micro = get (subject, lv2 + "microVersion");
    ASSERT_TRUE (minor != nullptr && lilv_node_is_int (minor.get()));
    ASSERT_TRUE (micro != nullptr && lilv_node_is_int (micro.get()));

    EXPECT_GT (lilv_node_as_int (minor.get()), 0);
    EXPECT_EQ (lilv_node_as_int (minor.get()) % 2, 0) << "minor version " << lilv_node_as_int (minor.get());
    EXPECT_EQ (lilv_node_as_int (micro.get()), MUREL_TEST_VERSION_PATCH);
}

// Every parameter is an input control port, which hosts show and save with
// its value, named after the parameter's ID; none is also a patch property,
// which a host would list a second time.
TEST_F (Lv2Bundle, ParametersAreControlPortsWithUnitsAndFloatBounds)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* unit; // empty: none
        float minimum, maximum, defaultValue;
    };

    const Expected expected[] = {
        {"frontier", "Frontier", "db", -60.0f, 6.0f, 0.0f},
        {"deviance", "Deviance", "", 1.0f, 16.0f, 1.0f},
        {"dissolve", "Dissolve", "s", 0.5f, 5.0f, 0.5f},
    };

    const auto writable = uri ("http://lv2plug.in/ns/ext/patch#writable");
    auto* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.get(), nullptr);
    EXPECT_EQ (lilv_nodes_size (properties), 0u);
    lilv_nodes_free (properties);

    const auto input = uri (lv2 + "InputPort");
    const auto control = uri (lv2 + "ControlPort");

    for (const auto& row : expected)
    {
        SCOPED_TRACE (row.id);
        Node symbol (lilv_new_string (world, row.id));
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol.get());
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, input.get()) && lilv_port_is_a (plugin, port, control.get()));

        Node name (lilv_port_get_name (plugin, port));
        EXPECT_EQ (text (name.get()), row.name);

        const auto portValue = [&] (const std::string& property)
        {
            auto* values = lilv_port_get_value (plugin, port, uri (property).get());
            Node value (lilv_nodes_size (values) == 1 ? lilv_node_duplicate (lilv_nodes_get_first (values)) : nullptr);
            lilv_nodes_free (values);
            return value;
        };

        const auto unit = portValue (units + "unit");
        EXPECT_EQ (text (unit.get()), *row.unit != '\0' ? units + row.unit : "(none)");

        const std::pair<const char*, float> bounds[] = {
            {"minimum", row.minimum}, {"maximum", row.maximum}, {"default", row.defaultValue}};

        for (const auto& [property, value] : bounds)
        {
            const auto node = portValue (lv2 + property);
            ASSERT_NE (node, nullptr) << property;
            // Turtle's "6" is an integer, "6.0" a number with a fraction.
            EXPECT_TRUE (lilv_node_is_float (node.get())) << property << " is written " << text (node.get());
            EXPECT_EQ (lilv_node_as_float (node.get()), value) << property;
        }
    }
}

// A preset labelled "Default" beside the factory presets, each with a label
// and a comment hosts can show.
TEST_F (Lv2Bundle, ADefaultPresetAndTheFactoryPresets)
{
    std::ifstream table (MUREL_TEST_PRESETS_CSV);
    ASSERT_TRUE (table.good()) << MUREL_TEST_PRESETS_CSV;
    size_t factoryPresets = 0;

    for (std::string line; std::getline (table, line);)
        if (! line.empty())
            ++factoryPresets;

    --factoryPresets; // the header

    const auto presetClass = uri ("http://lv2plug.in/ns/ext/presets#Preset");
    auto* presets = lilv_plugin_get_related (plugin, presetClass.get());
    ASSERT_EQ (lilv_nodes_size (presets), 1u + factoryPresets);
    int labelledDefault = 0;

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        const auto label = get (preset, "http://www.w3.org/2000/01/rdf-schema#label");
        ASSERT_NE (label, nullptr) << lilv_node_as_uri (preset);

        if (text (label.get()) == "Default")
            ++labelledDefault;

        EXPECT_NE (get (preset, "http://www.w3.org/2000/01/rdf-schema#comment"), nullptr) << text (label.get());
    }

    EXPECT_EQ (labelledDefault, 1);
    lilv_nodes_free (presets);
}
} // namespace
