#include "support/HostedPlugin.h"
#include "support/MessagePump.h"

#include "support/OutsideNumbers.h"

#include <cmath>
#include <limits>

// Hostile numbers reaching the built plug-ins as a host hands them over: in a
// project's state, and as parameter values. The sound and the tail stay finite.
namespace
{
class HostedOutsideNumbers : public ::testing::TestWithParam<juce::String>
{
};

const auto& ranges = KelParameters::all;

::testing::AssertionResult soundAndTailStayFinite (juce::AudioPluginInstance& plugin)
{
    auto audio = Hosted::gateWorkout (2, 48000.0, 48000 / 4);
    Hosted::processInBlocks (plugin, audio, 256);

    if (const auto bad = Hosted::findBadSample (audio); bad.isNotEmpty())
        return ::testing::AssertionFailure() << bad;

    if (! std::isfinite (plugin.getTailLengthSeconds()))
        return ::testing::AssertionFailure() << "tail " << plugin.getTailLengthSeconds();

    return ::testing::AssertionSuccess();
}

TEST_P (HostedOutsideNumbers, StateValuesOfEveryClassLeaveParametersInRangeAndTheSoundFinite)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    for (const auto& row : OutsideNumbers::cases())
    {
        SCOPED_TRACE (::testing::Message() << '"' << row.text << '"');

        for (const auto dark : {false, true})
        {
            ASSERT_TRUE (Hosted::editPluginState (*plugin,
                                                  [&] (juce::XmlElement& xml)
                                                  {
                                                      xml.setAttribute ("windowWidth", row.text);
                                                      xml.setAttribute ("designMode", dark ? "Dark" : "Light");
                                                      for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
                                                          param->setAttribute ("value", row.text);
                                                  }));

            EXPECT_TRUE (soundAndTailStayFinite (*plugin));

            // What the plug-in now holds, as its next save says.
            const auto state = Hosted::pluginState (*plugin);
            ASSERT_NE (state, nullptr);
            EXPECT_EQ (state->getStringAttribute ("windowWidth"), juce::String (row.asInt));

            for (const auto& range : ranges)
            {
                const auto* param = state->getChildByAttribute ("id", range.id);
                ASSERT_NE (param, nullptr) << range.id;
                const auto text = param->getStringAttribute ("value");
                const auto value = text.getDoubleValue();
                EXPECT_TRUE (text.containsOnly ("-.0123456789e") && value >= range.start && value <= range.end)
                    << range.id << " saved as " << text;
            }
        }
    }
}

TEST_P (HostedOutsideNumbers, NonFiniteParameterValuesFromTheHostLeaveTheSoundAndTailFinite)
{
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};

    for (const auto& range : ranges)
    {
        for (const auto value : hostile)
        {
            SCOPED_TRACE (::testing::Message() << range.id << " = " << value);
            auto plugin = Hosted::load (GetParam());
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (48000.0, 256);

            auto* parameter = Hosted::parameter (*plugin, range.id);
            ASSERT_NE (parameter, nullptr);
            parameter->setValue (value);

            for (const auto dark : {false, true})
            {
                ASSERT_TRUE (Hosted::setDark (*plugin, dark));
                parameter->setValue (value);
                EXPECT_TRUE (soundAndTailStayFinite (*plugin)) << (dark ? "dark" : "light");
            }

            // The editor opens on the hostile value and the message loop returns.
            if (Hosted::hasDisplay() && (GetParam() != "LV2" || Hosted::hasWindowManager()))
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
                ASSERT_NE (editor, nullptr);
                const auto started = juce::Time::getMillisecondCounterHiRes();
                TestSupport::pump (150);
                editor.reset();
                TestSupport::pump (10);
                EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedOutsideNumbers, Hosted::formats(), Hosted::formatName);
} // namespace
