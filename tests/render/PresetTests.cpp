#include "support/TestHelpers.h"

#include "FactoryPresets.h"
#include "MurelAudioProcessor.h"
#include "StateFile.h"
#include "VstPresetFile.h"
#include "state/KelParameters.h"

#include <cstring>
#include <set>
#include <vector>

// The factory presets' table and the VST3 preset file, as murel-render and
// the preset writer use them. What hosts make of the written files is tested
// through the built bundles (tests/formats/hosted) and the command line (tests/cli).

TEST (FactoryPresets, EveryPresetIsAValidSettingOfTheKnobsWithANameOfItsOwn)
{
    std::set<juce::String> names, slugs;

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (names.insert (juce::String (preset.name).toLowerCase()).second);
        EXPECT_TRUE (slugs.insert (FactoryPresets::slug (preset)).second);
        EXPECT_GT (juce::String (preset.description).length(), 20);

        for (size_t index = 0; index < preset.values.size(); ++index)
        {
            const auto& spec = KelParameters::all[index];
            const auto value = preset.values[index];
            EXPECT_GE (value, spec.start) << spec.id;
            EXPECT_LE (value, spec.end) << spec.id;
            EXPECT_FLOAT_EQ (spec.range().snapToLegalValue (value), value) << spec.id << " is off the knob's steps";
        }

        EXPECT_EQ (FactoryPresets::find (preset.name), &preset);
        EXPECT_EQ (FactoryPresets::find (FactoryPresets::slug (preset).toUpperCase()), &preset);
    }

    EXPECT_GE (names.size(), 6u);
    EXPECT_EQ (FactoryPresets::find ("no such preset"), nullptr);
}

TEST (FactoryPresets, AStateCarriesThePresetAndLeavesTheInstancesWidth)
{
    std::vector<const FactoryPresets::Preset*> presets{&FactoryPresets::defaults()};
    for (const auto& preset : FactoryPresets::all())
        presets.push_back (&preset);

    for (const auto* preset : presets)
    {
        const auto blob = FactoryPresets::state (*preset);
        MurelAudioProcessor restored;
        restored.setWindowWidth (480);
        restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

        SCOPED_TRACE (preset->name);
        for (size_t index = 0; index < preset->values.size(); ++index)
            EXPECT_FLOAT_EQ (restored.getParameterTree().getRawParameterValue (KelParameters::all[index].id)->load(),
                             preset->values[index])
                << KelParameters::all[index].id;

        EXPECT_EQ (restored.getDesignMode(), preset->design);
        EXPECT_EQ (restored.getWindowWidth(), 480);

        // Saved again, the state is the instance's, width and all, as before the preset.
        juce::MemoryBlock saved;
        restored.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getAttributeName (0), "windowWidth");
        EXPECT_EQ (xml->getStringAttribute ("windowWidth"), "480");
    }
}

TEST (VstPresetFile, WrittenFileGivesBackItsComponentStateAndDamagedOnesAreRefused)
{
    const juce::MemoryBlock state ("VC2!component state", 20);
    const auto file = VstPresetFile::write (VstPresetFile::murelClassId(), state);

    juce::MemoryBlock read;
    ASSERT_TRUE (VstPresetFile::readComponentState (file.getData(), file.getSize(), read).wasOk());
    EXPECT_EQ (read, state);

    auto damage = [&file] (size_t at, const char* bytes, size_t count)
    {
        auto copy = file;
        std::memcpy (static_cast<char*> (copy.getData()) + at, bytes, count);
        return copy;
    };

    const auto listAt = file.getSize() - 28;
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        const char* message;
    } cases[] = {
        {"another plug-in's class", damage (8, "00000000", 8), "another plug-in"},
        {"list offset past the end", damage (40, "\xff\xff\x00\x00\x00\x00\x00\x00", 8), "chunk list is missing"},
        {"no list where it points", damage (listAt, "Lisx", 4), "chunk list is missing"},
        {"chunk larger than the file", damage (listAt + 20, "\xff\xff\xff\x00", 4), "outside the file"},
        {"no component chunk", damage (listAt + 8, "Cont", 4), "without a component state"},
        {"cut short", juce::MemoryBlock (file.getData(), 30), "not a VST3 preset file"},
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock out;
        const auto result = VstPresetFile::readComponentState (c.data.getData(), c.data.getSize(), out);
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << c.what << ": " << result.getErrorMessage();
    }
}

TEST (StateFile, ReadsAnLv2PresetBundleAsASavedOneIsLaidOut)
{
    // As jalv saves a preset: a bundle with a manifest and the preset's own file.
    const auto& preset = FactoryPresets::all().first[1];
    const juce::TemporaryFile bundle;
    ASSERT_TRUE (bundle.getFile().createDirectory());
    bundle.getFile().getChildFile ("manifest.ttl")
        .replaceWithText ("@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                          "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                          "<mine.ttl> a pset:Preset ; rdfs:seeAlso <mine.ttl> .\n");
    bundle.getFile().getChildFile ("mine.ttl")
        .replaceWithText ("@prefix state: <http://lv2plug.in/ns/ext/state#> .\n<>\n state:state [ <"
                          + juce::String (JucePlugin_LV2URI) + ":StateString> \"\"\""
                          + FactoryPresets::state (preset).toBase64Encoding() + "\"\"\" ] .\n");

    juce::MemoryBlock blob;
    ASSERT_TRUE (MurelRender::readStateFile (bundle.getFile(), blob).wasOk());
    EXPECT_EQ (blob, FactoryPresets::state (preset));
    bundle.getFile().deleteRecursively();
}
