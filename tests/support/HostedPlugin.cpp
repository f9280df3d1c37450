#include "HostedPlugin.h"

#include <cmath>
#include <cstdlib>

namespace Hosted
{
namespace
{
std::unique_ptr<Library> current;

const juce::String stateStringKey ("StateString");

/** The plug-in's blob ("VC2!", length, XML, zero byte) at the start of bytes,
    split from whatever a wrapper appended after it.
*/
struct SplitBlob
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock trailer;
};

SplitBlob splitPluginBlob (const juce::MemoryBlock& bytes)
{
    SplitBlob result;

    if (bytes.getSize() <= 8 || juce::ByteOrder::littleEndianInt (bytes.getData()) != 0x21324356)
        return result;

    const auto length =
        static_cast<size_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), 4)));
    const auto end = 8 + length + 1;

    if (end > bytes.getSize())
        return result;

    result.xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), static_cast<int> (end));
    result.trailer.append (juce::addBytesToPointer (bytes.getData(), end), bytes.getSize() - end);
    return result;
}

/** Where the plug-in's encoded blob sits in a host's state, per format. */
struct EncodedBlob
{
    // VST3: the hosting layer's own XML, whose IComponent child holds the
    // component's state as text.
    std::unique_ptr<juce::XmlElement> vst3State;

    // LV2: the saved Turtle text, whose StateString literal holds the blob.
    juce::String turtle;
    int literalStart = -1, literalEnd = -1;

    juce::String encoded;
};

EncodedBlob findEncodedBlob (juce::AudioPluginInstance& instance)
{
    EncodedBlob found;
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    if (instance.getPluginDescription().pluginFormatName == "VST3")
    {
        found.vst3State =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

        if (found.vst3State != nullptr)
            if (auto* component = found.vst3State->getChildByName ("IComponent"))
                found.encoded = component->getAllSubText();

        return found;
    }

    found.turtle = hostState.toString();
    const auto key = found.turtle.indexOf (stateStringKey);

    if (key < 0)
        return found;

    found.literalStart = found.turtle.indexOfChar (key, '"') + 1;
    found.literalEnd = found.literalStart > 0 ? found.turtle.indexOfChar (found.literalStart, '"') : -1;

    if (found.literalEnd > found.literalStart)
        found.encoded = found.turtle.substring (found.literalStart, found.literalEnd);

    return found;
}

bool storeEncodedBlob (juce::AudioPluginInstance& instance, EncodedBlob& found, const juce::String& encoded)
{
    juce::MemoryBlock hostState;

    if (found.vst3State != nullptr)
    {
        auto* component = found.vst3State->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (encoded);
        juce::AudioProcessor::copyXmlToBinary (*found.vst3State, hostState);
    }
    else
    {
        const auto turtle =
            found.turtle.replaceSection (found.literalStart, found.literalEnd - found.literalStart, encoded);
        hostState.append (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }

    instance.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    return true;
}

/** A path from the environment when it names one, otherwise this build's. */
juce::String fromEnvironment (const char* variable, const juce::String& built)
{
    const auto path = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File (path.isNotEmpty() ? path : built).getFullPathName();
}
} // namespace

//==============================================================================
Library::Library() :
    vst3Bundle (fromEnvironment ("MUREL_HOSTED_VST3", MUREL_VST3_BUNDLE)),
    lv2Folder (fromEnvironment ("MUREL_HOSTED_LV2_FOLDER", MUREL_LV2_FOLDER))
{
    formats.addFormat (new juce::VST3PluginFormat());
#if JUCE_PLUGINHOST_LV2
    formats.addFormat (new juce::LV2PluginFormat());
#endif

    for (auto* format : formats.getFormats())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::String where;

        if (format->getName() == "VST3")
        {
            where = vst3Bundle;
            format->findAllTypesForFile (found, where);
        }
        else
        {
            // The folder under test. The framework's LV2 host also reads the
            // system's folders, where an installed copy would win (lilv keeps
            // the first plug-in of a URI): loadedFrom() tells.
            where = lv2Folder;
            format->searchPathsForPlugins (juce::FileSearchPath (where), true);
            format->findAllTypesForFile (found, MUREL_LV2_URI);
        }

        if (found.isEmpty())
        {
            loadError << format->getName() << " bundle not found in " << where << "; ";
            continue;
        }

        auto& slot = format->getName() == "VST3" ? vst3 : lv2;
        slot = std::make_unique<juce::PluginDescription> (*found.getFirst());
    }
}

Library& Library::get()
{
    if (current == nullptr)
        current = std::make_unique<Library>();

    return *current;
}

void Library::release() { current.reset(); }

namespace
{
/** Unloads the plug-ins after the last test, before the framework shuts down. */
struct ReleaseAtTheEnd : ::testing::Environment
{
    void TearDown() override { Library::release(); }
};

[[maybe_unused]] const auto* const releaseAtTheEnd = ::testing::AddGlobalTestEnvironment (new ReleaseAtTheEnd);
} // namespace

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& format, double sampleRate, int blockSize)
{
    auto& library = Library::get();
    const auto* description = format == "VST3" ? library.vst3.get() : library.lv2.get();

    if (description == nullptr)
    {
        ADD_FAILURE() << "cannot find the " << format << " plug-in: " << library.loadError;
        return {};
    }

    juce::String error;
    auto instance = library.formats.createPluginInstance (*description, sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "cannot load the " << format << " plug-in: " << error;

    return instance;
}

juce::StringArray loadedBinaries (const juce::String& format)
{
    juce::StringArray found;
#if JUCE_LINUX
    const auto bundle = format == "VST3" ? "/Murel.vst3/" : "/Murel.lv2/";
    juce::StringArray maps;
    maps.addLines (juce::File ("/proc/self/maps").loadFileAsString());

    for (const auto& line : maps)
    {
        // address, permissions, offset, device, inode, then the path.
        const auto path = line.fromFirstOccurrenceOf ("/", true, false).trim();

        if (path.contains (bundle) && path.endsWith (".so"))
            found.addIfNotAlreadyThere (path);
    }
#else
    juce::ignoreUnused (format);
#endif
    return found;
}

juce::File realPath (const juce::String& path)
{
#if JUCE_LINUX
    if (auto* resolved = ::realpath (path.toRawUTF8(), nullptr))
    {
        const auto file = juce::String (juce::CharPointer_UTF8 (resolved));
        ::free (resolved);
        return juce::File (file);
    }
#endif
    return juce::File (path);
}

juce::String hostParameterId (const juce::String& format, const juce::String& id)
{
    if (format == "VST3")
        return juce::String (static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu);

    // The bundle declares its parameters as control ports named after their
    // IDs; JUCE's LV2 host marks a port's parameter with "sym:".
    return "sym:" + id;
}

juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    const auto wanted = hostParameterId (instance.getPluginDescription().pluginFormatName, id);

    for (auto* candidate : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (candidate))
            if (hosted->getParameterID() == wanted)
                return candidate;

    ADD_FAILURE() << "no parameter " << id;
    return nullptr;
}

juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;

    for (const auto& spec : KelParameters::all)
        if (auto* found = parameter (instance, spec.id))
            result.add (found);

    return result;
}

void setReal (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValue (parameter.getValueForText (juce::String (value)));
}

float realValue (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getText (parameter.getValue(), 64).getFloatValue();
}

std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& instance)
{
    const auto found = findEncodedBlob (instance);
    juce::MemoryBlock bytes;

    if (found.encoded.isEmpty() || ! bytes.fromBase64Encoding (found.encoded))
        return {};

    return splitPluginBlob (bytes).xml;
}

namespace
{
/** Hands the instance a new plug-in blob, with whatever the format's wrapper
    had appended after the old one.
*/
bool replaceBlob (juce::AudioPluginInstance& instance,
                  const std::function<bool (const juce::XmlElement&, juce::MemoryBlock&)>& makeBlob)
{
    auto found = findEncodedBlob (instance);
    juce::MemoryBlock bytes;

    if (found.encoded.isEmpty() || ! bytes.fromBase64Encoding (found.encoded))
        return false;

    const auto split = splitPluginBlob (bytes);
    juce::MemoryBlock replaced;

    if (split.xml == nullptr || ! makeBlob (*split.xml, replaced))
        return false;

    replaced.append (split.trailer.getData(), split.trailer.getSize());
    return storeEncodedBlob (instance, found, replaced.toBase64Encoding());
}
} // namespace

bool editPluginState (juce::AudioPluginInstance& instance, const std::function<void (juce::XmlElement&)>& edit)
{
    return replaceBlob (instance,
                        [&edit] (const juce::XmlElement& current, juce::MemoryBlock& blob)
                        {
                            juce::XmlElement xml (current);
                            edit (xml);
                            juce::AudioProcessor::copyXmlToBinary (xml, blob);
                            return true;
                        });
}

juce::String encodedPluginBlob (juce::AudioPluginInstance& instance) { return findEncodedBlob (instance).encoded; }

bool replaceEncodedPluginBlob (juce::AudioPluginInstance& instance, const juce::String& encoded)
{
    auto found = findEncodedBlob (instance);
    return found.encoded.isNotEmpty() && storeEncodedBlob (instance, found, encoded);
}

bool replacePluginBlob (juce::AudioPluginInstance& instance, const juce::MemoryBlock& pluginBlob)
{
    return replaceBlob (instance,
                        [&pluginBlob] (const juce::XmlElement&, juce::MemoryBlock& blob)
                        {
                            blob = pluginBlob;
                            return true;
                        });
}

bool setDark (juce::AudioPluginInstance& instance, bool dark)
{
    return editPluginState (instance,
                            [dark] (juce::XmlElement& xml)
                            { xml.setAttribute ("designMode", dark ? "Dark" : "Light"); });
}

juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (input);
    result.outputBuses.add (output);
    return result;
}

void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        instance.processBlock (block, midi);
        midi.clear();
    }
}

juce::String findBadSample (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* data = audio.getReadPointer (channel);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto kind = std::fpclassify (data[i]);

            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return "channel " + juce::String (channel) + ", sample " + juce::String (i) + ": "
                       + juce::String (data[i], 50) + (kind == FP_SUBNORMAL ? " (subnormal)" : "");
        }
    }

    return {};
}

juce::AudioBuffer<float> gateWorkout (int channels, double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    juce::Random random (7);

    const auto burstEnd = numSamples * 3 / 10;
    const auto decayEnd = numSamples * 6 / 10;
    const auto silenceEnd = numSamples * 9 / 10;

    // Falls from 0.5 to about 1e-42, well inside the subnormal range, by decayEnd.
    const auto decayPerSample = std::pow (2e-42, 1.0 / juce::jmax (1, decayEnd - burstEnd));

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* data = audio.getWritePointer (channel);
        auto envelope = 0.5;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * (220.0 + 110.0 * channel) * i / sampleRate;
            const auto tone = std::sin (phase);

            if (i < burstEnd)
            {
                data[i] = static_cast<float> (0.8 * tone) + 0.1f * (random.nextFloat() - 0.5f);
            }
            else if (i < decayEnd)
            {
                envelope *= decayPerSample;
                data[i] = static_cast<float> (envelope * (tone >= 0.0 ? 1.0 : -1.0));
            }
            else if (i < silenceEnd)
            {
                data[i] = 0.0f;
            }
            else
            {
                data[i] = (i % 2 == 0 ? 1.0f : -1.0f) * 1e-40f;
            }
        }
    }

    return audio;
}

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

bool hasWindowManager()
{
    return hasDisplay() && juce::SystemStats::getEnvironmentVariable ("MUREL_WINDOW_MANAGER", {}).isNotEmpty();
}
} // namespace Hosted
