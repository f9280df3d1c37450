#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's own parameter table: the IDs a host finds its parameters by.
#include "state/KelParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

/** Loads the built bundles through JUCE's hosting classes, as a host would,
    and helps tests drive the loaded instances.
*/
namespace Hosted
{
/** Owns the format manager and the found plug-ins for the whole run. Made on
    first use (so that listing the tests loads nothing) and released when the
    tests end, while JUCE is still initialised.

    The bundles under test are this build's, unless MUREL_HOSTED_VST3 names a
    .vst3 bundle or MUREL_HOSTED_LV2_FOLDER a folder of LV2 bundles (the
    package check points them at the installed copies).
*/
struct Library
{
    Library();

    static Library& get();
    static void release();

    /** The VST3 bundle, or the folder holding the LV2 bundle, under test. */
    const juce::String vst3Bundle, lv2Folder;

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::PluginDescription> vst3, lv2;
    juce::String loadError;
};

/** The files of the format's plug-in bundles (any "Murel.vst3" or
    "Murel.lv2") that the process has loaded code from, as the system's
    loader lists them; empty where it cannot tell (outside Linux).
*/
juce::StringArray loadedBinaries (const juce::String& format);

/** The file with every link and ".." resolved, where the platform can. */
juce::File realPath (const juce::String& path);

/** A fresh instance of the given format ("VST3" or "LV2"); fails the test
    (returns null) when it cannot be loaded.
*/
std::unique_ptr<juce::AudioPluginInstance>
    load (const juce::String& format, double sampleRate = 48000.0, int blockSize = 512);

/** The plug-in's own parameters, found by ID: frontier, deviance, dissolve. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance);

/** The ID a host stores a parameter's automation under, as each format
    derives it from the plug-in's own parameter ID.
*/
juce::String hostParameterId (const juce::String& format, const juce::String& id);

/** One of the plug-in's parameters by its own ID ("frontier" and so on). An
    LV2 host lists parameters in an order of its own, so tests look them up.
*/
juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, const juce::String& id);

/** Sets a parameter by its real value through the host's normalised value. */
void setReal (juce::AudioProcessorParameter& parameter, float realValue);

/** The real value a parameter holds, read through its text. */
float realValue (const juce::AudioProcessorParameter& parameter);

/** Edits the plug-in's own XML state from inside the host's state blob and
    hands the result back to the instance. Returns false when the blob could
    not be found or understood.
*/
bool editPluginState (juce::AudioPluginInstance& instance, const std::function<void (juce::XmlElement&)>& edit);

/** Hands the instance any bytes as the plug-in's own blob, carried inside the
    host's state as the format carries a real one. Returns false when the
    current blob could not be found.
*/
bool replacePluginBlob (juce::AudioPluginInstance& instance, const juce::MemoryBlock& pluginBlob);

/** The text the host's state carries the plug-in's blob as (the VST3 and
    LV2 hosts both write it in the framework's base64); empty if absent.
*/
juce::String encodedPluginBlob (juce::AudioPluginInstance& instance);

/** Hands the instance any text in that place, as a damaged project would.
    Returns false when the current one could not be found.
*/
bool replaceEncodedPluginBlob (juce::AudioPluginInstance& instance, const juce::String& encoded);

/** The plug-in's own XML state, dug out of the host's blob; null if absent. */
std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& instance);

bool setDark (juce::AudioPluginInstance& instance, bool dark);

juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

/** Runs the instance over a whole buffer in blocks of blockSize (the last one
    shorter), in place.
*/
void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize);

/** Empty when every sample is a normal number or zero; otherwise where the
    first bad one is.
*/
juce::String findBadSample (const juce::AudioBuffer<float>& audio);

/** A test signal that walks the gate through every state: a loud burst, a
    decay through ever smaller values down to subnormal ones, then silence.
*/
juce::AudioBuffer<float> gateWorkout (int channels, double sampleRate, int numSamples);

bool hasDisplay();

/** True when MUREL_WINDOW_MANAGER says the display has a window manager
    (run-tests.sh starts one inside its virtual display).
*/
bool hasWindowManager();

/** Both formats, for parameterised tests. */
#if JUCE_PLUGINHOST_LV2
inline auto formats() { return ::testing::Values (juce::String ("VST3"), juce::String ("LV2")); }
#else
inline auto formats() { return ::testing::Values (juce::String ("VST3")); }
#endif

inline std::string formatName (const ::testing::TestParamInfo<juce::String>& info) { return info.param.toStdString(); }
} // namespace Hosted
