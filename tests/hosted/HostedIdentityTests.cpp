#include "HostedPlugin.h"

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

// The LV2 wrapper publishes it as a preset, which the framework's LV2 host
// lists as a program.
TEST_P (HostedIdentity, OneProgramNamedDefault)
{
    if (GetParam() == "VST3")
        GTEST_SKIP() << "the framework's VST3 host reads a program list only beside a program-change parameter, which one program does not get";

    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), 1);
    EXPECT_EQ (plugin->getProgramName (0), "Default");
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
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

        // VST3 keeps the plug-in's order; LV2 declares its parameters as an
        // unordered set, which JUCE's host lists in an order of its own.
        if (GetParam() == "VST3")
        {
            EXPECT_EQ (parameters[index], found);
        }

        EXPECT_EQ (parameter.getName (64), expected.name);
        EXPECT_TRUE (parameter.isAutomatable());

        // JUCE's LV2 host reads no units, and the bundle declares none.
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

TEST_P (HostedIdentity, TailFollowsDissolve)
{
    if (GetParam() == "LV2")
        GTEST_SKIP() << "LV2 has no way to report a tail length";

    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    constexpr double sampleRate = 48000.0;
    plugin->prepareToPlay (sampleRate, 512);
    auto* dissolve = Hosted::parameter (*plugin, "dissolve");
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
