// murel-presets: writes the factory presets where the formats look for them,
// at build time. Usage: murel-presets [--vst3 FOLDER] [--lv2 BUNDLE]
//   --vst3  one <Name>.vstpreset a preset in FOLDER
//   --lv2   presets.ttl in the LV2 bundle, and the manifest's entries for it
// Both get "Default" (the parameters' defaults) beside the table's presets.
#include "FactoryPresets.h"
#include "ShortestNumber.h"
#include "ToolMain.h"
#include "VstPresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <vector>

namespace
{
// The manifest is written by the framework's LV2 helper whenever the bundle is
// linked; everything after this line is ours and is rewritten on every run.
const char* manifestMarker = "# Factory presets: written by murel-presets from resources/presets.csv";

/** "Default" first, then the table: what each format lists. */
std::vector<const FactoryPresets::Preset*> writtenPresets()
{
    std::vector<const FactoryPresets::Preset*> presets{&FactoryPresets::defaults()};

    for (const auto& preset : FactoryPresets::all())
        presets.push_back (&preset);

    return presets;
}

juce::String presetUri (const FactoryPresets::Preset& preset)
{
    // "Default" keeps the address the framework gave the one program when it
    // listed that as a preset, which hosts may have stored with a session.
    if (&preset == &FactoryPresets::defaults())
        return juce::String (JucePlugin_LV2URI) + ":preset1";

    return juce::String (JucePlugin_LV2URI) + ":preset-" + FactoryPresets::slug (preset);
}

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** A float as a Turtle number that reads back as the same float, always
    with a point or an exponent, so that no host reads it as an integer. */
juce::String turtleNumber (float value)
{
    auto number = shortestNumber (value);

    if (number.find_first_of (".e") == std::string::npos)
        number += ".0";

    return number;
}

/** The preset's parameter values as the values of the parameters' control
    ports, which hosts set and show beside the state they restore. */
juce::String portValues (const FactoryPresets::Preset& preset)
{
    juce::String text ("\tlv2:port ");

    for (size_t i = 0; i < preset.values.size(); ++i)
        text << (i == 0 ? "[\n" : " , [\n")
             << "\t\tlv2:symbol " << turtleString (KelParameters::all[i].id) << " ;\n"
             << "\t\tpset:value " << turtleNumber (preset.values[i]) << "\n"
             << "\t]";

    return text << " ;\n";
}

juce::Result writeVst3 (const juce::File& folder)
{
    if (! folder.createDirectory())
        return juce::Result::fail ("cannot create " + folder.getFullPathName());

    for (const auto* preset : writtenPresets())
    {
        const auto data = VstPresetFile::write (VstPresetFile::murelClassId(), FactoryPresets::state (*preset));
        const auto file = folder.getChildFile (juce::String (preset->name) + ".vstpreset");

        if (! file.replaceWithData (data.getData(), data.getSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    return juce::Result::ok();
}

/** Each preset as LV2 hosts list it: its parameters' port values, and its
    state in the form the framework's LV2 wrapper restores (the blob, in the
    framework's base64, as a string under the wrapper's state key).
*/
juce::String presetsTurtle()
{
    const auto plugin = juce::String (JucePlugin_LV2URI);
    juce::String text ("@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n");

    // The wrapper's state key, which the framework defines nowhere: described
    // here, so that the vocabularies' validator finds the presets complete.
    text << "\n<" << plugin << ":StateString>\n"
         << "\ta rdf:Property ;\n"
         << "\trdfs:label \"StateString\" ;\n"
         << "\trdfs:comment \"The plug-in's state, kept in a preset as the framework's LV2 wrapper stores it.\" .\n";

    for (const auto* preset : writtenPresets())
        text << "\n<" << presetUri (*preset) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << plugin << "> ;\n"
             << "\trdfs:label " << turtleString (preset->name) << " ;\n"
             << "\trdfs:comment " << turtleString (preset->description) << " ;\n"
             << portValues (*preset)
             << "\tstate:state [\n"
             << "\t\t<" << plugin << ":StateString> "
             << turtleString (FactoryPresets::state (*preset).toBase64Encoding()) << "\n"
             << "\t] .\n";

    return text;
}

juce::Result writeLv2 (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
        return juce::Result::fail ("no manifest.ttl in " + bundle.getFullPathName());

    if (! bundle.getChildFile ("presets.ttl").replaceWithText (presetsTurtle()))
        return juce::Result::fail ("cannot write presets.ttl in " + bundle.getFullPathName());

    auto text = manifest.loadFileAsString().upToFirstOccurrenceOf (manifestMarker, false, false).trimEnd();
    text << "\n\n" << manifestMarker << "\n";

    for (const auto* preset : writtenPresets())
        text << "\n<" << presetUri (*preset) << ">\n"
             << "\ta <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
             << "\t<http://lv2plug.in/ns/lv2core#appliesTo> <" << JucePlugin_LV2URI << "> ;\n"
             << "\t<http://www.w3.org/2000/01/rdf-schema#seeAlso> <presets.ttl> .\n";

    return manifest.replaceWithText (text) ? juce::Result::ok()
                                           : juce::Result::fail ("cannot write " + manifest.getFullPathName());
}

int run (const juce::StringArray& arguments)
{
    for (int i = 0; i + 1 < arguments.size(); i += 2)
    {
        const auto target = juce::File (arguments[i + 1]);
        const auto result = arguments[i] == "--vst3"  ? writeVst3 (target)
                            : arguments[i] == "--lv2" ? writeLv2 (target)
                                                      : juce::Result::fail ("unknown option " + arguments[i]);

        if (result.failed())
        {
            std::cerr << "murel-presets: error: " << result.getErrorMessage() << std::endl;
            return 1;
        }
    }

    return arguments.size() % 2 == 0 ? 0 : 2;
}
} // namespace

int main (int argc, char** argv)
{
    return ToolMain::run ("murel-presets",
                          argc,
                          argv,
                          1,
                          [] (const juce::StringArray& arguments)
                          {
                              juce::ScopedJuceInitialiser_GUI juce;
                              return run (arguments);
                          });
}
