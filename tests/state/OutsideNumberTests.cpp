#include "support/OutsideNumbers.h"
#include "support/TestHelpers.h"
#include "gui/MurelAudioProcessorEditor.h"
#include "state/KelParameters.h"
#include "support/MessagePump.h"

#if MUREL_TEST_RENDERER
    #include "RenderOptions.h"
    #include "Renderer.h"
#endif

#include <cmath>

// Every hostile number text, through every way outside text reaches a value:
// the output stays finite, the parameters in range, and the editor settles.
using namespace TestHelpers;

namespace
{
juce::File settingsFolder() { return TestHelpers::userSettingsFolder(); }

/** A fresh instance's state with every parameter value and the window width
    replaced by the same text.
*/
juce::MemoryBlock stateHolding (const juce::String& text)
{
    MurelAudioProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));

    xml->setAttribute ("windowWidth", text);

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        param->setAttribute ("value", text);

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

::testing::AssertionResult parametersFiniteAndInRange (MurelAudioProcessor& processor)
{
    for (const auto& spec : KelParameters::all)
    {
        const auto value = processor.getParameterTree().getRawParameterValue (spec.id)->load();

        if (! std::isfinite (value) || value < spec.start || value > spec.end)
            return ::testing::AssertionFailure() << spec.id << " is " << value;
    }

    return ::testing::AssertionSuccess();
}

/** A loud burst then silence, in both designs, block after block: every
    sample must stay finite, and so must the tail the host is told.
*/
::testing::AssertionResult soundStaysFinite (MurelAudioProcessor& processor)
{
    for (const auto dark : {false, true})
    {
        setDark (processor, dark);
        processor.prepareToPlay (48000.0, 256);

        for (int block = 0; block < 40; ++block)
        {
            auto buffer =
                makeBuffer (2,
                            256,
                            [block] (int channel, int i)
                            { return block < 20 ? 0.8f * std::sin (0.05f * static_cast<float> (i + channel)) : 0.0f; });
            process (processor, buffer);

            if (! allFinite (buffer))
                return ::testing::AssertionFailure()
                       << (dark ? "dark" : "light") << " block " << block << " is not finite";
        }
    }

    if (! std::isfinite (processor.getTailLengthSeconds()) || processor.getTailLengthSeconds() <= 0.0)
        return ::testing::AssertionFailure() << "tail " << processor.getTailLengthSeconds();

    return ::testing::AssertionSuccess();
}

/** Counts every change of a slider's value, including the ones the slider
    makes to itself without telling its listeners.
*/
struct ChangeCounter : juce::Value::Listener
{
    void valueChanged (juce::Value&) override { ++count; }
    int count = 0;
};

void collectSliders (juce::Component& parent, std::vector<juce::Slider*>& sliders)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            sliders.push_back (slider);

        collectSliders (*child, sliders);
    }
}

/** Opens the editor on both pages, lets it settle, then checks that every
    control holds a finite value in its range and that nothing keeps changing:
    a control that schedules an update of itself forever never lets the host's
    message loop rest.
*/
::testing::AssertionResult editorSettles (MurelAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    // In a window where there is a window manager (scripts/with-display.sh
    // runs one), so that it paints and takes events as in a host.
    const auto inWindow = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
                          && juce::SystemStats::getEnvironmentVariable ("MUREL_WINDOW_MANAGER", {}).isNotEmpty();

    if (inWindow)
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    std::vector<juce::Slider*> sliders;

    // A page out of view is not a child of the editor; the tabs still hold it.
    for (auto* child : editor->getChildren())
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (child))
            for (int page = 0; page < tabs->getNumTabs(); ++page)
                collectSliders (*tabs->getTabContentComponent (page), sliders);

    if (sliders.size() != 5)
        return ::testing::AssertionFailure() << "found " << sliders.size() << " sliders";

    TestSupport::pump (100);

    std::vector<std::unique_ptr<ChangeCounter>> counters;

    for (auto* slider : sliders)
    {
        counters.push_back (std::make_unique<ChangeCounter>());
        slider->getValueObject().addListener (counters.back().get());
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    TestSupport::pump (200);
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;

    auto result = ::testing::AssertionSuccess();

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        sliders[i]->getValueObject().removeListener (counters[i].get());
        const auto value = sliders[i]->getValue();

        if (! std::isfinite (value) || value < sliders[i]->getMinimum() || value > sliders[i]->getMaximum())
            result = ::testing::AssertionFailure() << sliders[i]->getTitle() << " holds " << value;
        else if (counters[i]->count != 0)
            result = ::testing::AssertionFailure()
                     << sliders[i]->getTitle() << " changed " << counters[i]->count << " times at rest";
    }

    if (took > 2000.0)
        result = ::testing::AssertionFailure() << "the message loop took " << took << " ms to return";

    if (inWindow)
        editor->removeFromDesktop();

    return result;
}

class OutsideNumbers : public ::testing::Test
{
protected:
    void SetUp() override { settingsFolder().deleteRecursively(); }
    void TearDown() override { settingsFolder().deleteRecursively(); }
};
} // namespace

TEST_F (OutsideNumbers, StateBlobValuesReadAsTheTableSaysAndStaySafe)
{
    for (const auto& row : ::OutsideNumbers::cases())
    {
        SCOPED_TRACE (::testing::Message() << '"' << row.text << '"');
        MurelAudioProcessor processor;
        const auto blob = stateHolding (row.text);
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

        EXPECT_EQ (processor.getWindowWidth(), row.asInt);
        EXPECT_TRUE (parametersFiniteAndInRange (processor));

        // Each parameter holds what its own range makes of the number.
        for (const auto& spec : KelParameters::all)
        {
            const auto range = spec.range();
            const auto expected = range.convertFrom0to1 (range.convertTo0to1 (static_cast<float> (
                juce::jlimit (static_cast<double> (spec.start), static_cast<double> (spec.end), row.asDouble))));
            EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (spec.id)->load(), expected) << spec.id;
        }

        EXPECT_TRUE (soundStaysFinite (processor));
        EXPECT_TRUE (editorSettles (processor));

        // The next save writes what the knobs hold: plain numbers in range.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);

        for (const auto& spec : KelParameters::all)
        {
            const auto* param = xml->getChildByAttribute ("id", spec.id);
            ASSERT_NE (param, nullptr) << spec.id;
            const auto text = param->getStringAttribute ("value");
            const auto value = text.getDoubleValue();
            EXPECT_TRUE (text.containsOnly ("-.0123456789e") && value >= spec.start && value <= spec.end)
                << spec.id << " saved as " << text;
        }
    }
}

TEST_F (OutsideNumbers, SettingsFileWidthsReadAsTheTableSaysAndTheEditorSettles)
{
    for (const auto& row : ::OutsideNumbers::cases())
    {
        SCOPED_TRACE (::testing::Message() << '"' << row.text << '"');
        settingsFolder().createDirectory();
        ASSERT_TRUE (settingsFolder()
                         .getChildFile ("Murel.settings")
                         .replaceWithText (
                             juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE "
                                           "name=\"windowSizeGlobal\" val=\"")
                             + row.text + "\"/>\n  <VALUE name=\"designModeGlobal\" val=\"Dark\"/>\n</PROPERTIES>\n"));

        MurelAudioProcessor processor;
        EXPECT_EQ (processor.getWindowWidth(), row.asInt);
        EXPECT_TRUE (editorSettles (processor));
    }
}

TEST_F (OutsideNumbers, NonFiniteValuesFromTheHostNeverReachTheSoundTheTailOrTheEditor)
{
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};

    for (const auto& spec : KelParameters::all)
    {
        for (const auto value : hostile)
        {
            SCOPED_TRACE (::testing::Message() << spec.id << " = " << value);
            MurelAudioProcessor processor;
            processor.prepareToPlay (48000.0, 256);
            setParameter (processor, spec.id, spec.end); // a last good value that is not the default
            processConstant (processor, 2, 256, 2, 0.5f);

            // As a host sets it, normalised; the framework passes NaN straight on.
            processor.getParameterTree().getParameter (spec.id)->setValueNotifyingHost (value);

            EXPECT_TRUE (soundStaysFinite (processor));
            EXPECT_TRUE (editorSettles (processor));
        }
    }
}

TEST_F (OutsideNumbers, TheGateKeepsTheLastFiniteValueOfEachKnob)
{
    // The same input through a gate given NaN after good values, and through
    // one given those good values all along: the same output.
    GateRig good, hostile;

    for (auto* rig : {&good, &hostile})
    {
        rig->parameters = {-20.0f, 4.0f, 2.0f, true};
        rig->prepare (48000.0);
        rig->processConstant (2, 256, 4, 0.3f);
    }

    hostile.parameters = {std::nanf (""), std::nanf (""), std::nanf (""), true};

    for (int block = 0; block < 8; ++block)
    {
        const auto level = block < 4 ? 0.05f : 0.0f;
        auto a = constant (2, 256, level);
        auto b = constant (2, 256, level);
        good.process (a);
        hostile.process (b);

        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << block << " " << i;
    }

    // Before any good value the defaults stand in.
    GateRig defaults, fresh;
    fresh.parameters = {std::nanf (""), std::nanf (""), std::nanf (""), false};
    defaults.prepare (48000.0);
    fresh.prepare (48000.0);
    auto a = constant (2, 512, 0.01f);
    auto b = constant (2, 512, 0.01f);
    defaults.process (a);
    fresh.process (b);
    EXPECT_EQ (a.getSample (1, 511), b.getSample (1, 511));
    EXPECT_TRUE (allFinite (b));
}

#if MUREL_TEST_RENDERER
TEST_F (OutsideNumbers, TheRendererRefusesOrClampsEveryText)
{
    const auto folder = juce::File::createTempFile ("outside-numbers");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& row : ::OutsideNumbers::cases())
    {
        SCOPED_TRACE (::testing::Message() << '"' << row.text << '"');

        // On the command line a knob takes a plain finite number in its range, or the run stops with a usage error.
        for (const char* flag : {"--frontier", "--deviance", "--dissolve"})
        {
            const auto parsed = MurelRender::parseArguments ({flag, row.text, "out.wav"}, folder);

            if (parsed.ok())
            {
                MurelAudioProcessor processor;
                ASSERT_TRUE (MurelRender::configureProcessor (processor, parsed.options).wasOk());
                EXPECT_TRUE (parametersFiniteAndInRange (processor)) << flag;
            }
        }

        // A --state file holding the text: rendered, it stays finite.
        const auto stateFile = folder.getChildFile ("hostile.state");
        ASSERT_TRUE (stateFile.replaceWithData (stateHolding (row.text).getData(), stateHolding (row.text).getSize()));
        const auto parsed =
            MurelRender::parseArguments ({"--state", stateFile.getFullPathName(), "--design", "dark", "out.wav"},
                                         folder);
        ASSERT_TRUE (parsed.ok()) << parsed.error;

        MurelAudioProcessor processor;
        ASSERT_TRUE (MurelRender::configureProcessor (processor, parsed.options).wasOk());
        EXPECT_TRUE (parametersFiniteAndInRange (processor));

        MurelRender::BlockRenderer renderer (processor, 48000.0, 2, 256);

        for (int block = 0; block < 20; ++block)
        {
            auto buffer = constant (2, 256, block < 10 ? 0.7f : 0.0f);
            renderer.process (buffer);
            ASSERT_TRUE (allFinite (buffer)) << block;
        }

        EXPECT_TRUE (std::isfinite (processor.getTailLengthSeconds()));
    }

    folder.deleteRecursively();
}
#endif
