#include "support/HostedPlugin.h"

#include <string>

// The factory presets as hosts load them: the .vstpreset files through the
// VST3 SDK's preset reader (the framework's VST3 hosting), the LV2 bundle's
// presets through lilv (the framework's LV2 hosting lists them as programs).
// Each must give the values resources/presets.csv gives, read here from the
// table itself, not from the code that wrote the files.
namespace
{
struct TablePreset
{
    juce::String name;
    float frontier, deviance, dissolve;
    juce::String design;
};

std::vector<TablePreset> readTable()
{
    juce::StringArray lines;
    lines.addLines (juce::File (MUREL_PRESETS_CSV).loadFileAsString());
    std::vector<TablePreset> presets;

    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray fields;
        fields.addTokens (lines[i], ",", "");

        if (fields.size() >= 6)
            presets.push_back ({fields[0],
                                fields[1].getFloatValue(),
                                fields[2].getFloatValue(),
                                fields[3].getFloatValue(),
                                fields[4]});
    }

    return presets;
}

/** The values the plug-in holds (its own state, as the host saves it) and,
    where asked, the host's parameters.
*/
void expectTableValues (juce::AudioPluginInstance& instance, const TablePreset& preset, bool hostParameters)
{
    SCOPED_TRACE (preset.name.toStdString());
    const auto state = Hosted::pluginState (instance);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("designMode"), preset.design);

    const std::pair<const char*, float> values[] = {
        {"frontier", preset.frontier}, {"deviance", preset.deviance}, {"dissolve", preset.dissolve}};

    for (const auto& [id, value] : values)
    {
        const auto* stored = state->getChildByAttribute ("id", id);
        ASSERT_NE (stored, nullptr) << id;
        EXPECT_NEAR (stored->getDoubleAttribute ("value"), value, 1.0e-4) << id;

        if (hostParameters)
        {
            const auto* parameter = Hosted::parameter (instance, id);
            ASSERT_NE (parameter, nullptr) << id;
            EXPECT_NEAR (Hosted::realValue (*parameter), value, 1.0e-4f) << id;
        }
    }
}

/** The instance's VST3 preset interface, as a host's preset browser uses it;
    the interface lives only during the visit.
*/
struct Vst3Presets final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        visited = true;
        loaded = toLoad.isEmpty() || client.setPreset (toLoad);
        exported = client.getPreset();
    }

    juce::MemoryBlock toLoad, exported;
    bool visited = false, loaded = false;
};

/** Loads a preset file's bytes into the instance; true when the host's reader took it. */
bool loadPreset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& file)
{
    Vst3Presets visitor;
    visitor.toLoad = file;
    instance.getExtensions (visitor);
    return visitor.visited && visitor.loaded;
}

/** What the host's "export preset" writes for the instance. */
juce::MemoryBlock exportPreset (juce::AudioPluginInstance& instance)
{
    Vst3Presets visitor;
    instance.getExtensions (visitor);
    return visitor.exported;
}

juce::MemoryBlock loadFile (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace

TEST (HostedPresets, TableHasAtLeastSixPresets) { EXPECT_GE (readTable().size(), 6u); }

TEST (HostedPresets, EveryVst3PresetFileLoadsWithTheTablesValues)
{
    for (const auto& preset : readTable())
    {
        auto plugin = Hosted::load ("VST3");
        ASSERT_NE (plugin, nullptr);

        const auto file = juce::File (MUREL_VST3_PRESETS).getChildFile (preset.name + ".vstpreset");
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        ASSERT_TRUE (loadPreset (*plugin, loadFile (file))) << preset.name;
        expectTableValues (*plugin, preset, true);
    }
}

#if JUCE_PLUGINHOST_LV2
TEST (HostedPresets, EveryLv2PresetIsListedAndLoadsWithTheTablesValues)
{
    auto plugin = Hosted::load ("LV2");
    ASSERT_NE (plugin, nullptr);
    juce::StringArray listed;

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        listed.add (plugin->getProgramName (i));

    for (const auto& preset : readTable())
    {
        const auto index = listed.indexOf (preset.name);
        ASSERT_GE (index, 0) << preset.name << " is not among " << listed.joinIntoString (", ");
        // The preset's port values set the host's parameters at once.
        plugin->setCurrentProgram (index);
        expectTableValues (*plugin, preset, true);
    }
}
#endif

namespace
{
/** Chooses a preset as a host's preset menu does: the VST3 by its file among
    the factory presets, the LV2 among the programs the host lists. */
::testing::AssertionResult choosePreset (juce::AudioPluginInstance& instance, const juce::String& format, const juce::String& name)
{
    if (format == "VST3")
    {
        const auto file = juce::File (MUREL_VST3_PRESETS).getChildFile (name + ".vstpreset");

        if (! file.existsAsFile())
            return ::testing::AssertionFailure() << "no " << file.getFullPathName();

        return loadPreset (instance, loadFile (file)) ? ::testing::AssertionSuccess()
                                                      : ::testing::AssertionFailure() << name << " did not load";
    }

    for (int i = 0; i < instance.getNumPrograms(); ++i)
    {
        if (instance.getProgramName (i) == name)
        {
            instance.setCurrentProgram (i);
            return ::testing::AssertionSuccess();
        }
    }

    return ::testing::AssertionFailure() << "no program " << name;
}

juce::StringArray presetFormats()
{
#if JUCE_PLUGINHOST_LV2
    return {"VST3", "LV2"};
#else
    return {"VST3"};
#endif
}
} // namespace

// "Default" in a host's preset menu gives what a fresh instance's knobs hold,
// and the Light design, whatever preset came before.
TEST (HostedPresets, DefaultAfterAnotherPresetGivesTheDefaults)
{
    for (const auto& format : presetFormats())
    {
        SCOPED_TRACE (format.toStdString());
        auto plugin = Hosted::load (format);
        ASSERT_NE (plugin, nullptr);

        ASSERT_TRUE (choosePreset (*plugin, format, "Dark Drone"));
        expectTableValues (*plugin, {"Dark Drone", -24.0f, 2.0f, 5.0f, "Dark"}, true);
        ASSERT_TRUE (choosePreset (*plugin, format, "Default"));
        expectTableValues (*plugin, {"Default", 0.0f, 1.0f, 0.5f, "Light"}, true);
    }
}

// A preset is a setting of the sound: the window keeps the width the user gave it.
TEST (HostedPresets, APresetLeavesTheWindowWidth)
{
    auto names = juce::StringArray ("Default");

    for (const auto& preset : readTable())
        names.add (preset.name);

    for (const auto& format : presetFormats())
    {
        auto plugin = Hosted::load (format);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (
            Hosted::editPluginState (*plugin, [] (juce::XmlElement& xml) { xml.setAttribute ("windowWidth", 360); }));

        for (const auto& name : names)
        {
            SCOPED_TRACE ((format + ": " + name).toStdString());
            ASSERT_TRUE (choosePreset (*plugin, format, name));
            const auto state = Hosted::pluginState (*plugin);
            ASSERT_NE (state, nullptr);
            EXPECT_EQ (state->getStringAttribute ("windowWidth"), "360");
        }
    }
}

// A preset file damaged on disk: the host is told it did not load, and the
// instance keeps what it had, not the defaults nor half of the file.
TEST (HostedPresets, DamagedVstPresetsAreReportedAsNotLoadedAndChangeNothing)
{
    auto plugin = Hosted::load ("VST3");
    ASSERT_NE (plugin, nullptr);
    Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), -33.3f);
    ASSERT_TRUE (Hosted::setDark (*plugin, true));
    const auto exported = exportPreset (*plugin);
    const std::string bytes (static_cast<const char*> (exported.getData()), exported.getSize());
    const auto root = bytes.find ("<murelparameters");
    const auto magic = bytes.find ("VC2!");
    const auto tag = bytes.rfind ("JUCEPrivateData");
    ASSERT_NE (root, std::string::npos);
    ASSERT_NE (magic, std::string::npos);
    ASSERT_NE (tag, std::string::npos);

    const auto damaged = [&] (size_t at, const std::string& with)
    {
        auto copy = bytes;
        copy.replace (at, with.size(), with);
        return juce::MemoryBlock (copy.data(), copy.size());
    };

    const std::pair<const char*, juce::MemoryBlock> rows[] = {
        {"the blob's envelope", damaged (magic, "VC2?")},
        {"the root renamed", damaged (root + 1, "X")},
        {"the trailer's length", damaged (tag - 8, std::string (8, '\xff'))},
    };

    // Moved on since the export.
    Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), -12.0f);
    ASSERT_TRUE (Hosted::setDark (*plugin, false));
    const auto before = Hosted::pluginState (*plugin);
    ASSERT_NE (before, nullptr);

    for (const auto& [what, file] : rows)
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (loadPreset (*plugin, file)) << "reported as loaded";
        const auto after = Hosted::pluginState (*plugin);
        ASSERT_NE (after, nullptr);
        EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << after->toString();
        EXPECT_NEAR (Hosted::realValue (*Hosted::parameter (*plugin, KelParameters::frontier.id)), -12.0f, 0.05f);
    }

    ASSERT_TRUE (loadPreset (*plugin, exported));
    EXPECT_NEAR (Hosted::realValue (*Hosted::parameter (*plugin, KelParameters::frontier.id)), -33.3f, 0.05f);
}

// A state a VST3 host exports (its preset file, with the framework's own data
// after the plug-in's), and one murel-render saves, load both ways round.
TEST (HostedPresets, HostExportedVstPresetRendersAndRenderSavedOneLoads)
{
    const auto render = juce::File (juce::String (MUREL_RENDER_PATH));

    if (juce::String (MUREL_RENDER_PATH).isEmpty() || ! render.existsAsFile())
        GTEST_SKIP() << "murel-render has not been built";

    auto plugin = Hosted::load ("VST3");
    ASSERT_NE (plugin, nullptr);
    Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), -33.3f);
    Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::deviance.id), 7.7f);
    Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::dissolve.id), 2.2f);
    ASSERT_TRUE (Hosted::setDark (*plugin, true));

    const auto exported = exportPreset (*plugin);
    ASSERT_GT (exported.getSize(), 0u);

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto exportedFile = folder.getFile().getChildFile ("exported.vstpreset");
    ASSERT_TRUE (exportedFile.replaceWithData (exported.getData(), exported.getSize()));
    const auto saved = folder.getFile().getChildFile ("saved.vstpreset");

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray{render.getFullPathName(),
                                                  "--state",
                                                  exportedFile.getFullPathName(),
                                                  "--save-state",
                                                  saved.getFullPathName(),
                                                  folder.getFile().getChildFile ("out.wav").getFullPathName()}));
    const auto output = process.readAllProcessOutput();
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("frontier -33.3 dB, deviance 7.7, dissolve 2.2 s, dark design")) << output;

    auto fresh = Hosted::load ("VST3");
    ASSERT_NE (fresh, nullptr);
    ASSERT_TRUE (loadPreset (*fresh, loadFile (saved)));
    expectTableValues (*fresh, {"saved", -33.3f, 7.7f, 2.2f, "Dark"}, true);
    folder.getFile().deleteRecursively();
}
