#include "support/HostedPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// What a host learns about the plug-in before it renders anything.
namespace
{
class HostedIdentity : public ::testing::TestWithParam<juce::String>
{
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    float start, end, defaultValue;
};

const ExpectedParameter expectedParameters[] = {
    {"frontier", "Frontier", "dB", -60.0f, 6.0f, 0.0f},
    {"deviance", "Deviance", "", 1.0f, 16.0f, 1.0f},
    {"dissolve", "Dissolve", "s", 0.5f, 5.0f, 0.5f},
};

/** How many factory presets the LV2 bundle lists beside the one program. */
int factoryPresetCount()
{
    juce::StringArray lines;
    lines.addLines (juce::File (MUREL_PRESETS_CSV).loadFileAsString());
    lines.removeEmptyStrings();
    return lines.size() - 1; // the header
}

/** Where a host's program list holds `name`, or -1. */
int indexOfProgram (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;

    return -1;
}

TEST_P (HostedIdentity, NameLatencyAndMidi)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Murel");
    EXPECT_EQ (plugin->getPluginDescription().name, "Murel");
    EXPECT_FALSE (plugin->getPluginDescription().isInstrument);

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    plugin->releaseResources();
}

// The LV2 bundle's "Default" preset, which the framework's LV2 host lists as
// a program, beside the factory presets.
TEST_P (HostedIdentity, OneProgramNamedDefault)
{
    if (GetParam() == "VST3")
        GTEST_SKIP() << "the framework's VST3 host reads a program list only beside a program-change parameter, which one program does not get";

    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), 1 + factoryPresetCount());
    juce::StringArray names;

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));

    EXPECT_EQ (std::count (names.begin(), names.end(), juce::String ("Default")), 1) << names.joinIntoString (", ");
    EXPECT_FALSE (names.contains ({})) << names.joinIntoString (", ");
}

/** What a freshly loaded instance holds and says, to compare one load with another. */
struct FreshInstance
{
    juce::String name, parameters, state;

    static FreshInstance of (juce::AudioPluginInstance& plugin)
    {
        FreshInstance fresh;
        fresh.name = plugin.getName();

        for (const auto& spec : KelParameters::all)
            if (auto* parameter = Hosted::parameter (plugin, spec.id))
                fresh.parameters << spec.id << '=' << parameter->getText (parameter->getValue(), 64) << ' ';

        if (const auto xml = Hosted::pluginState (plugin))
            fresh.state = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        return fresh;
    }

    juce::String describe() const { return name + ": " + parameters + state; }
};

// Set in the child process that LoadsColdAndWarm starts: the file the cold
// instance's description goes to.
constexpr auto coldReport = "MUREL_HOSTED_COLD_REPORT";

TEST_P (HostedIdentity, LoadsColdAndWarm)
{
    if (const auto report = juce::SystemStats::getEnvironmentVariable (coldReport, {}); report.isNotEmpty())
    {
        // The child: nothing of the plug-in has been loaded in this process.
        auto cold = Hosted::load (GetParam());
        ASSERT_NE (cold, nullptr);
        ASSERT_TRUE (juce::File (report).replaceWithText (FreshInstance::of (*cold).describe()));
        return;
    }

    // Cold: a process of its own, as a host scanning or opening a project
    // meets the plug-in first. The framework keeps a VST3 module loaded to
    // the end of the process, so only a new process loads it afresh.
    const juce::TemporaryFile report (".txt");
#if JUCE_WINDOWS
    _putenv_s (coldReport, report.getFile().getFullPathName().toRawUTF8());
#else
    setenv (coldReport, report.getFile().getFullPathName().toRawUTF8(), 1);
#endif
    juce::ChildProcess child;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto started = child.start (
        juce::StringArray{juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                          "--gtest_filter=" + juce::String (test->test_suite_name()) + "." + test->name()});
#if JUCE_WINDOWS
    _putenv_s (coldReport, "");
#else
    unsetenv (coldReport);
#endif
    ASSERT_TRUE (started);
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    ASSERT_EQ (child.getExitCode(), 0u) << output;
    ASSERT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    const auto cold = report.getFile().loadFileAsString();

    // Warm: more instances beside a live one, and one after all have gone.
    // Each starts as the cold one did, whatever the others were told.
    auto first = Hosted::load (GetParam());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (FreshInstance::of (*first).describe(), cold);
    EXPECT_FALSE (cold.isEmpty());

    first->prepareToPlay (48000.0, 512);
    Hosted::setReal (*Hosted::parameter (*first, KelParameters::frontier.id), -33.0f);
    ASSERT_TRUE (Hosted::setDark (*first, ! cold.contains ("\"Dark\"")));

    {
        auto second = Hosted::load (GetParam());
        auto third = Hosted::load (GetParam());
        ASSERT_NE (second, nullptr);
        ASSERT_NE (third, nullptr);
        EXPECT_EQ (FreshInstance::of (*second).describe(), cold);
        EXPECT_EQ (FreshInstance::of (*third).describe(), cold);
    }

    first.reset();
    auto again = Hosted::load (GetParam());
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (FreshInstance::of (*again).describe(), cold);

    // The code that ran is the bundle's under test, not a copy installed elsewhere.
    const auto& library = Hosted::Library::get();
    const auto expected = Hosted::realPath (GetParam() == "VST3" ? library.vst3Bundle : library.lv2Folder);

    for (const auto& binary : Hosted::loadedBinaries (GetParam()))
        EXPECT_TRUE (Hosted::realPath (binary).isAChildOf (expected))
            << binary << " is not under " << expected.getFullPathName()
            << " (is an installed copy shadowing it? MUREL_HOSTED_LV2_FOLDER picks the folder under test)";
}

TEST_P (HostedIdentity, BusesAndTheProgramList)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (const auto isInput : {true, false})
    {
        SCOPED_TRACE (isInput ? "input" : "output");
        ASSERT_EQ (plugin->getBusCount (isInput), 1);
        const auto* bus = plugin->getBus (isInput, 0);
        EXPECT_TRUE (bus->isEnabled());
        EXPECT_TRUE (bus->isMain());
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }

    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // The framework's VST3 host lists programs only beside a program-change
    // parameter, which one program does not get; its LV2 host lists the
    // bundle's presets, "Default" and the factory presets. On a fresh
    // instance choosing "Default", or renaming it, changes nothing.
    const auto before = Hosted::pluginState (*plugin);
    ASSERT_NE (before, nullptr);
    const auto isVst3 = GetParam() == "VST3";
    EXPECT_EQ (plugin->getNumPrograms(), isVst3 ? 0 : 1 + factoryPresetCount());
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    const auto program = isVst3 ? 0 : indexOfProgram (*plugin, "Default");
    ASSERT_GE (program, 0);
    [[maybe_unused]] const auto name = plugin->getProgramName (program);
    plugin->setCurrentProgram (program);
    plugin->changeProgramName (program, "Renamed");
    const auto after = Hosted::pluginState (*plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
    EXPECT_EQ (plugin->getCurrentProgram(), program);

    // A tail the host can add to its render, whatever the format can carry.
    EXPECT_TRUE (std::isfinite (plugin->getTailLengthSeconds()));
    EXPECT_GE (plugin->getTailLengthSeconds(), 0.0);
}

TEST_P (HostedIdentity, ParametersInOrderWithTheirNamesRangesAndDefaults)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    // In host order: the plug-in's three, and any bypass the wrapper adds.
    juce::Array<juce::AudioProcessorParameter*> parameters;

    for (auto* parameter : plugin->getParameters())
        if (parameter != plugin->getBypassParameter())
            parameters.add (parameter);

    ASSERT_EQ (parameters.size(), 3);

    for (int index = 0; index < 3; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);

        auto* found = Hosted::parameter (*plugin, expected.id);
        ASSERT_NE (found, nullptr);
        auto& parameter = *found;

        // VST3 keeps the plug-in's order; the LV2's ports are in it.
        EXPECT_EQ (parameters[index], found);

        EXPECT_EQ (parameter.getName (64), expected.name);
        EXPECT_TRUE (parameter.isAutomatable());

        // JUCE's LV2 host reads no units (the bundle's are checked by Lv2Bundle.*).
        if (GetParam() == "VST3")
        {
            EXPECT_EQ (parameter.getLabel(), expected.label);
        }

        EXPECT_NEAR (parameter.getText (0.0f, 64).getFloatValue(), expected.start, 1.0e-4f);
        EXPECT_NEAR (parameter.getText (1.0f, 64).getFloatValue(), expected.end, 1.0e-4f);
        EXPECT_NEAR (parameter.getText (parameter.getDefaultValue(), 64).getFloatValue(),
                     expected.defaultValue,
                     1.0e-4f);
        EXPECT_NEAR (Hosted::realValue (parameter), expected.defaultValue, 1.0e-4f);

        // Text typed in a host's parameter field lands on that value, and text
        // beyond the range lands on its ends.
        const auto middle = 0.5f * (expected.start + expected.end);
        Hosted::setReal (parameter, middle);
        EXPECT_NEAR (Hosted::realValue (parameter), middle, 0.051f);

        Hosted::setReal (parameter, expected.end + 100.0f);
        EXPECT_NEAR (Hosted::realValue (parameter), expected.end, 1.0e-4f);

        Hosted::setReal (parameter, expected.start - 100.0f);
        EXPECT_NEAR (Hosted::realValue (parameter), expected.start, 1.0e-4f);
    }
}

TEST_P (HostedIdentity, EveryParameterValueSurvivesATripThroughItsText)
{
    // A host shows a value as text and turns typed text back into a value:
    // along the whole range the text a value gives must lead back to the same
    // text, and to a value within half a step (0.1) of where it started.
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* parameter = Hosted::parameter (*plugin, expected.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_GE (parameter->getDefaultValue(), 0.0f);
        EXPECT_LE (parameter->getDefaultValue(), 1.0f);

        const auto span = expected.end - expected.start;

        for (int step = 0; step <= 200; ++step)
        {
            const auto value = static_cast<float> (step) / 200.0f;
            const auto text = parameter->getText (value, 64);
            const auto back = parameter->getValueForText (text);
            SCOPED_TRACE (::testing::Message() << value << " shown as \"" << text << "\", read back as " << back);

            ASSERT_TRUE (text.trim().isNotEmpty());
            EXPECT_EQ (parameter->getText (back, 64), text);
            EXPECT_NEAR (back * span, value * span, 0.05f + 1.0e-4f);
            EXPECT_NEAR (text.getFloatValue(), expected.start + value * span, 0.05f + 1.0e-4f);

            // Set through the host, the value reads back as the same text.
            parameter->setValue (back);
            EXPECT_EQ (parameter->getCurrentValueAsText(), text);
        }
    }
}

TEST_P (HostedIdentity, AcceptsOnlyMatchingMonoOrStereoBuses)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();

    // An LV2 bundle declares fixed ports: JUCE's client exports the stereo
    // layout only, so a host cannot ask the LV2 for mono.
    const auto lv2 = GetParam() == "LV2";

    const struct
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    } cases[] = {
        {mono, mono, ! lv2},
        {stereo, stereo, true},
        {mono, stereo, false},
        {stereo, mono, false},
        {surround, surround, false},
        {stereo, surround, false},
    };

    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        const auto description = c.input.getDescription() + " to " + c.output.getDescription();
        SCOPED_TRACE (description);

        EXPECT_EQ (plugin->checkBusesLayoutSupported (Hosted::layout (c.input, c.output)), c.accepted);
    }

    // An accepted layout really runs: a loud tone comes through on every channel.
    for (const auto& c : cases)
    {
        if (! c.accepted)
            continue;

        SCOPED_TRACE (c.input.getDescription());
        ASSERT_TRUE (plugin->setBusesLayout (Hosted::layout (c.input, c.output)));
        plugin->prepareToPlay (48000.0, 256);

        auto audio = Hosted::gateWorkout (c.input.size(), 48000.0, 4800);
        Hosted::processInBlocks (*plugin, audio, 256);

        EXPECT_EQ (Hosted::findBadSample (audio), "");

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            EXPECT_GT (audio.getMagnitude (channel, 0, 1000), 0.1f) << "channel " << channel;

        plugin->releaseResources();
    }
}

/** Every channel set the framework names for up to eight channels, and a disabled bus. */
juce::Array<juce::AudioChannelSet> everyChannelSet()
{
    juce::Array<juce::AudioChannelSet> sets{juce::AudioChannelSet::disabled()};

    for (int channels = 1; channels <= 8; ++channels)
    {
        sets.addArray (juce::AudioChannelSet::channelSetsWithNumberOfChannels (channels));
        sets.addIfNotAlreadyThere (juce::AudioChannelSet::discreteChannels (channels));
    }

    return sets;
}

/** The set as the format carries it to the plug-in. VST3 has speaker
    arrangements only: one discrete channel goes as the mono speaker.
*/
juce::AudioChannelSet carried (const juce::String& format, const juce::AudioChannelSet& set)
{
    if (format != "VST3")
        return set;

    // A host may switch a VST3 bus off as it likes: the framework then
    // asks the plug-in about the bus's last layout (stereo, as loaded).
    if (set.isDisabled())
        return juce::AudioChannelSet::stereo();

    if (set.isDiscreteLayout() && set.size() == 1)
        return juce::AudioChannelSet::mono();

    return set;
}

bool designAccepts (const juce::String& format, const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    // The LV2 bundle's ports are fixed: stereo only.
    if (format == "LV2")
        return input == juce::AudioChannelSet::stereo() && output == juce::AudioChannelSet::stereo();

    const auto in = carried (format, input), out = carried (format, output);
    const auto monoOrStereo = out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    return monoOrStereo && in == out;
}

TEST_P (HostedIdentity, EveryLayoutIsAcceptedOrRefusedAsDesigned)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto sets = everyChannelSet();

    for (const auto& input : sets)
    {
        for (const auto& output : sets)
        {
            EXPECT_EQ (plugin->checkBusesLayoutSupported (Hosted::layout (input, output)),
                       designAccepts (GetParam(), input, output))
                << input.getDescription() << " to " << output.getDescription();
        }
    }

    // Asking changed nothing.
    EXPECT_EQ (plugin->getBusesLayout(),
               Hosted::layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
}

TEST_P (HostedIdentity, BusesDisabledAndEnabledAgainThenTheDefaultLayoutRestored)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto defaultLayout = plugin->getBusesLayout();
    const auto stereo = juce::AudioChannelSet::stereo();
    ASSERT_EQ (defaultLayout, Hosted::layout (stereo, stereo));

    // Processing covers the whole layout: a closed gate darkens a 1 kHz tone
    // at -23 dBFS by far more than 27 dB on every channel, so a channel left
    // out would show.
    const auto closedGateDarkensEveryChannel = [&plugin]
    {
        // Set after preparing, as JUCE's LV2 host makes a new instance there.
        const auto channels = plugin->getTotalNumOutputChannels();
        plugin->prepareToPlay (48000.0, 512);
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), 6.0f);
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::deviance.id), 16.0f);

        // Eleven periods to a block, so that every block has the same level
        // and the cutoff glides to one target.
        juce::AudioBuffer<float> audio (channels, 24000);
        const auto step = juce::MathConstants<float>::twoPi * 11.0f / 512.0f;

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (channel, i, 0.1f * std::sin (step * static_cast<float> (i % 512)));

        Hosted::processInBlocks (*plugin, audio, 512);
        plugin->releaseResources();

        // The last eighth of a second, once the glide has arrived.
        for (int channel = 0; channel < channels; ++channel)
            if (const auto level = audio.getRMSLevel (channel, 18000, 6000); level > 0.003f)
                return ::testing::AssertionFailure()
                       << "channel " << channel << " came through undarkened (RMS " << level << ")";

        return ::testing::AssertionSuccess();
    };

    // A bus switched off leaves nothing to process in place, so the plug-in
    // refuses it; a VST3 host may switch buses off regardless (the format
    // lets it, and the framework's client agrees), and the plug-in must then
    // still play safely.
    const auto hostDecides = GetParam() == "VST3";
    const auto playsSafely = [&plugin]
    {
        plugin->prepareToPlay (48000.0, 512);
        auto audio = Hosted::gateWorkout (2, 48000.0, 4800);
        Hosted::processInBlocks (*plugin, audio, 512);
        plugin->releaseResources();

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (channel, i)))
                    return false;

        return true;
    };

    for (const auto isInput : {true, false})
    {
        SCOPED_TRACE (isInput ? "input" : "output");
        auto* bus = plugin->getBus (isInput, 0);
        EXPECT_EQ (bus->enable (false), hostDecides);
        EXPECT_EQ (bus->isEnabled(), ! hostDecides);
        EXPECT_TRUE (playsSafely());
        EXPECT_TRUE (bus->enable (true));
        EXPECT_EQ (plugin->getBusesLayout(), defaultLayout);
    }

    const auto off = juce::AudioChannelSet::disabled();
    EXPECT_EQ (plugin->setBusesLayout (Hosted::layout (off, off)), hostDecides);
    EXPECT_TRUE (playsSafely());
    EXPECT_TRUE (plugin->enableAllBuses());
    EXPECT_EQ (plugin->getBusesLayout(), defaultLayout);
    EXPECT_TRUE (closedGateDarkensEveryChannel());

    // Away to mono where the format allows, then back to the default.
    if (GetParam() != "LV2")
    {
        const auto mono = juce::AudioChannelSet::mono();
        ASSERT_TRUE (plugin->setBusesLayout (Hosted::layout (mono, mono)));
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 1);
        EXPECT_TRUE (closedGateDarkensEveryChannel());
    }

    ASSERT_TRUE (plugin->setBusesLayout (defaultLayout));
    EXPECT_EQ (plugin->getBusesLayout(), defaultLayout);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (closedGateDarkensEveryChannel());
}

TEST_P (HostedIdentity, TailFollowsDissolve)
{
    if (GetParam() == "LV2")
        GTEST_SKIP() << "LV2 has no way to report a tail length";

    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    constexpr double sampleRate = 48000.0;
    plugin->prepareToPlay (sampleRate, 512);
    auto* dissolve = Hosted::parameter (*plugin, KelParameters::dissolve.id);
    ASSERT_NE (dissolve, nullptr);

    for (const auto seconds : {0.5f, 3.2f, 5.0f, 0.5f})
    {
        // A host's parameter change reaches the plug-in with the next block.
        Hosted::setReal (*dissolve, seconds);
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (block, midi);

        EXPECT_NEAR (plugin->getTailLengthSeconds(), seconds, 1.0 / sampleRate) << seconds;
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedIdentity, Hosted::formats(), Hosted::formatName);
} // namespace
