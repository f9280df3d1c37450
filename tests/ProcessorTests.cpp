#include "support/TestHelpers.h"

using namespace TestHelpers;

namespace
{
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* label;
    float start, end, defaultValue;
};

const ParameterRow parameterTable[] = {
    {"frontier", "Frontier", "dB", -60.0f, 6.0f, 0.0f},
    {"deviance", "Deviance", "", 1.0f, 16.0f, 1.0f},
    {"dissolve", "Dissolve", "s", 0.5f, 5.0f, 0.5f},
};
} // namespace

TEST (ProcessorShell, ParametersAppearToTheHostInOrderWithTheirNamesRangesAndDefaults)
{
    MurelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 3);

    for (int index = 0; index < 3; ++index)
    {
        const auto& row = parameterTable[index];
        SCOPED_TRACE (row.id);

        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_FLOAT_EQ (parameter->range.start, row.start);
        EXPECT_FLOAT_EQ (parameter->range.end, row.end);
        EXPECT_FLOAT_EQ (parameter->range.interval, 0.1f);
        EXPECT_FLOAT_EQ (parameter->range.skew, 1.0f);
        EXPECT_FLOAT_EQ (parameter->get(), row.defaultValue);
        juce::AudioProcessorParameter* asHostSeesIt = parameter;
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (asHostSeesIt->getDefaultValue()), row.defaultValue);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (asHostSeesIt->getText (parameter->convertTo0to1 (row.defaultValue), 100),
                   juce::String (row.defaultValue, 1));
    }
}

TEST (ProcessorShell, FreshInstanceStartsAtDefaultsAndTailFollowsDissolve)
{
    MurelAudioProcessor processor;
    EXPECT_EQ (processor.getWindowWidth(), 200);
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Light);
    EXPECT_FALSE (soundsDark (processor));
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.5);

    setParameter (processor, KelParameters::dissolve.id, 5.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 5.0);
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Row
    {
        Set in, out;
        bool accepted;
    };

    const Row rows[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::quadraphonic(), Set::quadraphonic(), false},
        {Set::disabled(), Set::disabled(), false},
        {Set::stereo(), Set::disabled(), false},
        {Set::disabled(), Set::stereo(), false},
    };

    MurelAudioProcessor processor;

    for (const auto& row : rows)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.accepted)
            << row.in.getDescription() << " -> " << row.out.getDescription();
    }
}

TEST (ProcessorShell, DesignModeTextConversionIsExactAndCaseSensitive)
{
    EXPECT_EQ (Utils::designModeFromText ("Dark"), DesignMode::Dark);
    EXPECT_EQ (Utils::designModeFromText ("Light"), DesignMode::Light);

    for (const char* text : {"dark", "DARK", "", " Dark", "1"})
        EXPECT_EQ (Utils::designModeFromText (text), DesignMode::Light) << text;

    EXPECT_EQ (Utils::designModeToText (DesignMode::Dark), "Dark");
    EXPECT_EQ (Utils::designModeToText (DesignMode::Light), "Light");
}
