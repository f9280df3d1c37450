// The editor as a user touches it: value readouts, the threshold marker as a
// handle, fine dragging, the keyboard and what assistive technology reads.
#include "gui/MurelAudioProcessorEditor.h"
#include "PointerEvents.h"
#include "support/TestHelpers.h"
#include "support/ComponentLookup.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"

#include <vector>

using namespace TestHelpers;

namespace
{
using TestSupport::buttonCaptioned;
using TestSupport::buttonNamed;
using TestSupport::childrenOfType;
using TestSupport::pump;
using TestSupport::samePixels;

using PointerEvents::leftButton;

/** Counts what a host sees of one parameter: gestures and value changes. */
struct HostView : public juce::AudioProcessorListener
{
    explicit HostView (int index) : parameterIndex (index) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changes += index == parameterIndex ? 1 : 0;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begins += index == parameterIndex ? 1 : 0;
        // A change outside a gesture would be recorded by the host as a separate step.
        EXPECT_EQ (begins, ends + 1) << "gestures nest";
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ends += index == parameterIndex ? 1 : 0;
    }

    int parameterIndex;
    int begins = 0, ends = 0, changes = 0;
};

juce::File settingsFolder() { return TestHelpers::userSettingsFolder(); }

/** A window of our own needs a window manager on X11: without one the
    framework sets properties that do not exist and X ends the process.
    scripts/with-display.sh runs one and says so.
*/
bool canOpenWindows()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && juce::SystemStats::getEnvironmentVariable ("MUREL_WINDOW_MANAGER", {}).isNotEmpty();
}

#define SKIP_WITHOUT_WINDOWS()                                                                                         \
    if (! canOpenWindows())                                                                                            \
    GTEST_SKIP() << "needs a display with a window manager (scripts/with-display.sh, which sets MUREL_WINDOW_MANAGER)"

/** An editor on the desktop, as a host shows it: assistive technology and
    the keyboard reach only components in a window.
*/
class EditorAccessTest : public ::testing::Test
{
protected:
    void SetUp() override { settingsFolder().deleteRecursively(); }

    void TearDown() override
    {
        close();
        settingsFolder().deleteRecursively();
    }

    void openAt (int width, DesignMode mode = DesignMode::Light, bool onDesktop = false)
    {
        close();
        processor.setWindowWidth (width);
        setDark (processor, mode == DesignMode::Dark);
        editor.reset (dynamic_cast<MurelAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);

        if (onDesktop)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            pump();
        }

        auto& tabs = *childrenOfType<juce::TabbedComponent> (*editor).at (0);
        motorPage = dynamic_cast<KelMotorPanel*> (tabs.getTabContentComponent (0));
        settingsPage = dynamic_cast<KelSettingsPanel*> (tabs.getTabContentComponent (1));
        ASSERT_NE (motorPage, nullptr);
        ASSERT_NE (settingsPage, nullptr);
        knobs = childrenOfType<juce::Slider> (*motorPage);
        ASSERT_EQ (knobs.size(), 3u);
    }

    void close()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();

        editor.reset();
    }

    juce::Image pageImage() const { return motorPage->createComponentSnapshot (motorPage->getLocalBounds()); }

    /** The value readout on the page, as the user sees it. */
    KelValueReadout& readout() const { return *childrenOfType<KelValueReadout> (*motorPage).at (0); }

    /** The readout's text while it shows; nothing otherwise. */
    juce::String readoutText() const { return readout().isVisible() ? readout().getText() : juce::String(); }

    juce::Rectangle<int> readoutBounds() const { return readout().getBounds(); }

    void hover (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().toFloat().getCentre();
        motorPage->mouseEnter (PointerEvents::at (c, centre, centre));
    }

    void leave (juce::Component& c) { motorPage->mouseExit (PointerEvents::at (c, {-5.0f, -5.0f}, {-5.0f, -5.0f})); }

    /** The top of the marker as drawn: the first ink pixel down its column between the meters. */
    int drawnMarkerTop()
    {
        const auto image = pageImage();
        const auto x = 37 * motorPage->getWidth() / 75;
        const auto ink = KelColours::ink (processor.getDesignMode());

        for (int y = motorPage->getHeight() / 6 - 2; y < motorPage->getHeight() / 2 + 4; ++y)
            if (image.getPixelAt (x, y) == ink)
                return y;

        return -1;
    }

    /** Presses a key as the window would deliver it to the focused component. */
    void press (const juce::KeyPress& key)
    {
        ASSERT_NE (editor->getPeer(), nullptr);
        editor->getPeer()->handleKeyPress (key);
        // Buttons answer a press asynchronously.
        pump();
    }

    MurelAudioProcessor processor;
    std::unique_ptr<MurelAudioProcessorEditor> editor;
    KelMotorPanel* motorPage = nullptr;
    KelSettingsPanel* settingsPage = nullptr;
    std::vector<juce::Slider*> knobs;
};
} // namespace

//==============================================================================
TEST_F (EditorAccessTest, ReadoutShowsEachParametersOwnTextAtItsLimitsAndDefault)
{
    openAt (300);

    struct Row
    {
        int knob;
        const char* id;
        float value;
        const char* text;
    };

    const Row rows[] = {
        {0, KelParameters::frontier.id, -60.0f, "-60.0 dB"},
        {0, KelParameters::frontier.id, 0.0f, "0.0 dB"},
        {0, KelParameters::frontier.id, 6.0f, "6.0 dB"},
        {0, KelParameters::frontier.id, -12.0f, "-12.0 dB"},
        {1, KelParameters::deviance.id, 1.0f, "1.0"},
        {1, KelParameters::deviance.id, 16.0f, "16.0"},
        {1, KelParameters::deviance.id, 2.5f, "2.5"},
        {2, KelParameters::dissolve.id, 0.5f, "0.5 s"},
        {2, KelParameters::dissolve.id, 5.0f, "5.0 s"},
        {2, KelParameters::dissolve.id, 1.2f, "1.2 s"},
    };

    EXPECT_EQ (readoutText(), "") << "nothing shows before the pointer comes";

    for (const auto& row : rows)
    {
        setParameter (processor, row.id, row.value);
        auto& knob = *knobs.at (static_cast<size_t> (row.knob));

        hover (knob);
        EXPECT_EQ (readoutText(), row.text) << row.id << " " << row.value;

        leave (knob);
        EXPECT_EQ (readoutText(), "") << row.id << " " << row.value;
    }

    // Automation while the pointer rests on the knob updates the readout.
    hover (*knobs[0]);
    setParameter (processor, KelParameters::frontier.id, -30.0f);
    EXPECT_EQ (readoutText(), "-30.0 dB");
}

TEST_F (EditorAccessTest, ReadoutStaysInsideTheWindowBesideWhatThePointerIsOnAndLeavesNoTrace)
{
    for (const auto mode : {DesignMode::Light, DesignMode::Dark})
    {
        for (const auto width : {150, 175, 200, 600})
        {
            openAt (width, mode);
            // The widest texts each knob can show.
            setParameter (processor, KelParameters::frontier.id, -60.0f);
            setParameter (processor, KelParameters::deviance.id, 16.0f);
            setParameter (processor, KelParameters::dissolve.id, 5.0f);

            const auto atRest = pageImage();
            const auto page = motorPage->getLocalBounds();
            const auto label = ::testing::Message() << width << (mode == DesignMode::Dark ? " Dark" : " Light");

            std::vector<juce::Component*> targets (knobs.begin(), knobs.end());
            targets.push_back (&motorPage->getThresholdHandle());

            for (auto* target : targets)
            {
                hover (*target);
                const auto shown = readoutBounds();
                const auto text = readoutText();
                ASSERT_TRUE (text.isNotEmpty()) << label;

                EXPECT_TRUE (page.contains (shown)) << label << " " << text << " at " << shown.toString();
                EXPECT_FALSE (shown.intersects (target->getBounds()))
                    << label << " " << text << " covers the pointer's control";
                EXPECT_GE (static_cast<float> (shown.getWidth()),
                           Compat::stringWidth (KelValueReadout::fontFor (motorPage->getWidth()), text))
                    << label << " " << text << " is cut";
                // Text of 11 px at the least, in a box half as tall again.
                EXPECT_GE (shown.getHeight(), 16) << label << " " << text << " is too small to read";

                // Drawn in the design's colours: an ink label with lettering in it.
                const auto image = pageImage();
                int ink = 0, lettering = 0;

                for (int y = shown.getY(); y < shown.getBottom(); ++y)
                    for (int x = shown.getX(); x < shown.getRight(); ++x)
                    {
                        ink += image.getPixelAt (x, y) == KelColours::ink (mode) ? 1 : 0;
                        // Small text is antialiased: any pixel moved towards blank is lettering.
                        lettering += image.getPixelAt (x, y) != KelColours::ink (mode) ? 1 : 0;
                    }

                EXPECT_GT (ink, shown.getWidth() * shown.getHeight() / 2) << label << " " << text;
                EXPECT_GT (lettering, 0) << label << " " << text;

                leave (*target);
            }

            // Gone without a trace once the pointer has left.
            const auto after = pageImage();
            int changed = 0;

            for (int y = 0; y < after.getHeight(); ++y)
                for (int x = 0; x < after.getWidth(); ++x)
                    changed += after.getPixelAt (x, y) != atRest.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (changed, 0) << label;
        }
    }
}

//==============================================================================
TEST_F (EditorAccessTest, AWindowTallerThanTheScreenOpensAtTheLargestWidthThatFitsAndKeepsTheStoredWidth)
{
    SKIP_WITHOUT_WINDOWS();

    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (primary, nullptr);

    if (primary->userArea.getHeight() >= 3 * 600)
        GTEST_SKIP() << "the screen holds the widest window (scripts/with-display.sh's is 1024 px high)";

    for (const auto stored : {600, 200})
    {
        openAt (stored, DesignMode::Light, true);
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds());
        ASSERT_NE (display, nullptr);
        const auto userHeight = display->userArea.getHeight();
        const auto fits = juce::jmin (stored, juce::jmax (150, userHeight / 3));
        const auto label = ::testing::Message() << stored << " stored, user area " << userHeight << " px high";

        EXPECT_EQ (editor->getWidth(), fits) << label;
        EXPECT_EQ (editor->getHeight(), 3 * fits) << label;
        EXPECT_EQ (processor.getWindowWidth(), stored) << label << ": only the user's resize stores a width";
        EXPECT_LE (editor->getConstrainer()->getMaximumHeight(), userHeight) << label;

        // A window manager may report the size from before the fit once the
        // window is shown, then the fitted one: neither is the user's resize.
        editor->setSize (stored, 3 * stored);
        editor->setSize (fits, 3 * fits);
        EXPECT_EQ (processor.getWindowWidth(), stored) << label << ": a window manager's late report is stored";

        // Resizing stops there too, and a resize by the user is stored.
        editor->setBoundsConstrained (editor->getBounds().withSize (160, 480));
        EXPECT_EQ (processor.getWindowWidth(), 160) << label;
        editor->setBoundsConstrained (editor->getBounds().withSize (600, 1800));
        EXPECT_EQ (editor->getWidth(), juce::jmin (600, juce::jmax (150, userHeight / 3))) << label;
        EXPECT_EQ (processor.getWindowWidth(), editor->getWidth()) << label;
    }
}

TEST_F (EditorAccessTest, AWindowHoldingMoreThanTheEditorLeavesRoomForItOnTheScreen)
{
    SKIP_WITHOUT_WINDOWS();

    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (primary, nullptr);

    if (primary->userArea.getHeight() >= 3 * 600 + 100)
        GTEST_SKIP() << "the screen holds the widest window (scripts/with-display.sh's is 1024 px high)";

    // As the Standalone shows it: the editor over a bar of its own.
    constexpr int bar = 100;
    openAt (600);
    juce::Component window;
    window.setSize (editor->getWidth(), editor->getHeight() + bar);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    pump();

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
    ASSERT_NE (display, nullptr);
    EXPECT_LE (editor->getHeight() + bar, display->userArea.getHeight());
    EXPECT_EQ (editor->getHeight(), 3 * editor->getWidth());
    EXPECT_EQ (processor.getWindowWidth(), 600);

    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
}

//==============================================================================
TEST_F (EditorAccessTest, DraggingTheMarkerMovesFrontierInOneGestureAlongTheMarkersScale)
{
    struct Row
    {
        int width;
        int pixels; // how far the marker is pulled, down positive
        bool fine;
    };

    const Row rows[] = {{200, 40, false}, {200, -15, false}, {600, 150, false}, {150, 30, false}, {600, 100, true}};

    for (const auto& row : rows)
    {
        openAt (row.width);
        setParameter (processor, KelParameters::frontier.id, 0.0f);
        HostView host (0);
        processor.addListener (&host);

        auto& handle = motorPage->getThresholdHandle();
        const auto top = drawnMarkerTop();
        ASSERT_GE (top, 0);
        const auto label = ::testing::Message()
                           << row.width << " wide, " << row.pixels << " px" << (row.fine ? " fine" : "");

        // The strip takes the pointer where the marker lies.
        const auto grab = juce::Point<float> (static_cast<float> (handle.getWidth()) * 0.5f,
                                              static_cast<float> (top - handle.getY()) + 0.5f);
        ASSERT_TRUE (handle.getLocalBounds().contains (grab.toInt())) << label;
        EXPECT_EQ (motorPage->getComponentAt (handle.getBounds().getCentre()), &handle) << label;

        const auto mods = row.fine ? leftButton.withFlags (juce::ModifierKeys::shiftModifier) : leftButton;
        handle.mouseDown (PointerEvents::at (handle, grab, grab, mods));

        // In steps, as a real drag arrives.
        for (int step = 1; step <= 5; ++step)
            handle.mouseDrag (PointerEvents::at (handle,
                                                 grab.translated (0.0f, static_cast<float> (row.pixels * step) / 5.0f),
                                                 grab,
                                                 mods));

        const auto value = knobs[0]->getValue();
        EXPECT_EQ (readoutText(), knobs[0]->getTextFromValue (value))
            << label << ": the readout shows the value while dragging";
        EXPECT_FALSE (readoutBounds().intersects (handle.getBounds())) << label;
        EXPECT_EQ (host.begins, 1) << label;
        EXPECT_EQ (host.ends, 0) << label;

        handle.mouseUp (
            PointerEvents::at (handle, grab.translated (0.0f, static_cast<float> (row.pixels)), grab, mods));
        EXPECT_EQ (host.begins, 1) << label;
        EXPECT_EQ (host.ends, 1) << label;
        EXPECT_GT (host.changes, 0) << label;
        EXPECT_EQ (readoutText(), "") << label;

        const auto pixelsPerDb = (motorPage->getHeight() / 3.0) / 66.0;
        const auto expected = -(row.fine ? 0.1 : 1.0) * row.pixels / pixelsPerDb;
        EXPECT_NEAR (value, expected, 0.051) << label;
        EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (KelParameters::frontier.id)->load(),
                         static_cast<float> (value))
            << label;

        // The marker has followed the pointer on its own drawing scale.
        const auto moved = row.fine ? juce::roundToInt (row.pixels / 10.0) : row.pixels;
        EXPECT_NEAR (drawnMarkerTop(), top + moved, 1) << label;

        processor.removeListener (&host);
    }
}

TEST_F (EditorAccessTest, PressingOrReleasingTheModifierMidDragMovesTheMarkerOnFromWhereItIs)
{
    struct Row
    {
        juce::ModifierKeys::Flags first, then; // held for the long pull, then for one pixel more
    };

    const Row rows[] = {{juce::ModifierKeys::noModifiers, juce::ModifierKeys::shiftModifier},
                        {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::noModifiers},
                        {juce::ModifierKeys::noModifiers, juce::ModifierKeys::commandModifier}};

    openAt (200);
    auto& handle = motorPage->getThresholdHandle();
    const auto grab = handle.getLocalBounds().toFloat().getCentre();
    const auto dbPerPixel = 66.0 / (motorPage->getHeight() / 3.0);
    // One pixel's worth at the scale in force, plus half the knob's 0.1 dB interval.
    const auto step = [&] (juce::ModifierKeys mods)
    { return (KelSlider::isFineModifier (mods) ? KelSlider::fineRatio : 1.0) * dbPerPixel + 0.051; };

    for (const auto& row : rows)
    {
        setParameter (processor, KelParameters::frontier.id, 0.0f);
        const auto first = leftButton.withFlags (row.first);
        const auto then = leftButton.withFlags (row.then);
        const auto label = ::testing::Message() << "modifiers " << row.first << " then " << row.then;

        handle.mouseDown (PointerEvents::at (handle, grab, grab, first));
        handle.mouseDrag (PointerEvents::at (handle, grab.translated (0.0f, 60.0f), grab, first));
        const auto pulled = knobs[0]->getValue();
        EXPECT_NEAR (pulled,
                     -60.0 * dbPerPixel * (KelSlider::isFineModifier (first) ? KelSlider::fineRatio : 1.0),
                     0.051)
            << label;

        // The modifier changes, then changes back, one pixel further down each time.
        auto previous = pulled;
        float y = 60.0f;

        for (const auto mods : {then, first})
        {
            y += 1.0f;
            handle.mouseDrag (PointerEvents::at (handle, grab.translated (0.0f, y), grab, mods));
            const auto value = knobs[0]->getValue();
            EXPECT_LE (value, previous + 1.0e-9) << label << " at " << y << " px: down the page is down the scale";
            EXPECT_LE (previous - value, step (mods)) << label << " at " << y << " px: no jump";
            previous = value;
        }

        handle.mouseUp (PointerEvents::at (handle, grab.translated (0.0f, y), grab, first));
    }
}

TEST_F (EditorAccessTest, DoubleClickOnTheMarkerReturnsTheDefaultAndDraggingStopsAtTheLimits)
{
    openAt (200);
    auto& handle = motorPage->getThresholdHandle();
    const auto centre = handle.getLocalBounds().toFloat().getCentre();

    setParameter (processor, KelParameters::frontier.id, -40.0f);
    HostView host (0);
    processor.addListener (&host);

    handle.mouseDoubleClick (PointerEvents::at (handle, centre, centre, leftButton, 2));
    EXPECT_DOUBLE_EQ (knobs[0]->getValue(), 0.0);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    // Far beyond either end of the scale: the threshold stays within its range.
    for (const auto& [pixels, limit] :
         {std::pair<float, double> (-5000.0f, 6.0), std::pair<float, double> (5000.0f, -60.0)})
    {
        handle.mouseDown (PointerEvents::at (handle, centre, centre));
        handle.mouseDrag (PointerEvents::at (handle, centre.translated (0.0f, pixels), centre));
        handle.mouseUp (PointerEvents::at (handle, centre.translated (0.0f, pixels), centre));
        EXPECT_DOUBLE_EQ (knobs[0]->getValue(), limit);
    }

    // A right click is no drag.
    const auto before = host.begins;
    handle.mouseDown (
        PointerEvents::at (handle, centre, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    handle.mouseDrag (PointerEvents::at (handle,
                                         centre.translated (0.0f, 30.0f),
                                         centre,
                                         juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (host.begins, before);
    EXPECT_DOUBLE_EQ (knobs[0]->getValue(), -60.0);

    processor.removeListener (&host);
}

//==============================================================================
TEST_F (EditorAccessTest, DraggingAKnobWithAModifierTurnsItTenTimesMoreFinely)
{
    openAt (300);

    struct Row
    {
        juce::ModifierKeys::Flags modifier;
        int steps;
    };

    // Many small steps must add up although each is below the 0.1 interval.
    for (const auto row : {Row{juce::ModifierKeys::shiftModifier, 1},
                           Row{juce::ModifierKeys::shiftModifier, 30},
                           Row{juce::ModifierKeys::commandModifier, 30}})
    {
        setParameter (processor, KelParameters::frontier.id, 0.0f);
        HostView host (0);
        processor.addListener (&host);

        auto& knob = *knobs[0];
        const auto centre = knob.getLocalBounds().toFloat().getCentre();
        const auto radius = static_cast<float> (knob.getWidth()) * 0.4f;
        const auto at = [&] (double angle)
        {
            return centre
                   + juce::Point<float> (radius * static_cast<float> (std::sin (angle)),
                                         -radius * static_cast<float> (std::cos (angle)));
        };
        const auto mods = leftButton.withFlags (row.modifier);

        // A quarter turn clockwise from the top.
        knob.mouseDown (PointerEvents::at (knob, at (0.0), at (0.0), mods));

        for (int step = 1; step <= row.steps; ++step)
            knob.mouseDrag (
                PointerEvents::at (knob, at (juce::MathConstants<double>::halfPi * step / row.steps), at (0.0), mods));

        knob.mouseUp (PointerEvents::at (knob, at (juce::MathConstants<double>::halfPi), at (0.0), mods));

        // The knob's full travel is 1.6 pi for 66 dB: a quarter turn is 20.6 dB, finely 2.06.
        const auto params = knob.getRotaryParameters();
        const auto coarse =
            66.0 * juce::MathConstants<double>::halfPi / (params.endAngleRadians - params.startAngleRadians);
        EXPECT_NEAR (knob.getValue(), coarse / 10.0, 0.051) << row.steps << " steps";
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);

        processor.removeListener (&host);
    }
}

//==============================================================================
TEST_F (EditorAccessTest, EveryControlHasATitleADescriptionARoleAndItsValueAsText)
{
    // Assistive technology reaches only components in a window.
    SKIP_WITHOUT_WINDOWS();
    openAt (300, DesignMode::Light, true);
    processor.meters.level[0] = -12.0f;
    processor.meters.level[1] = -75.0f;
    motorPage->timerCallback();
    setParameter (processor, KelParameters::deviance.id, 2.5f);

    auto& design = buttonNamed (*editor, "DesignModeButton");
    auto& settings = buttonNamed (*editor, "SettingsButton");
    auto& logo = buttonNamed (*editor, "TarvoButton");
    const auto meters = childrenOfType<KelVerticalMeter> (*motorPage);
    ASSERT_EQ (meters.size(), 2u);

    struct Row
    {
        juce::Component* component;
        juce::String title;
        juce::AccessibilityRole role;
        juce::String value; // empty: no value
    };

    const auto check = [] (const Row& row)
    {
        auto* handler = row.component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << row.title;
        EXPECT_EQ (handler->getTitle(), row.title);
        EXPECT_EQ (handler->getRole(), row.role) << row.title;
        EXPECT_TRUE (handler->getDescription().isNotEmpty()) << row.title;

        if (row.value.isNotEmpty())
        {
            ASSERT_NE (handler->getValueInterface(), nullptr) << row.title;
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), row.value) << row.title;
        }
    };

    const Row motorRows[] = {
        {&logo, juce::URL (MUREL_MAKER_URL).getDomain(), juce::AccessibilityRole::button, {}},
        {&design, "Design: Light", juce::AccessibilityRole::button, {}},
        {&settings, "Settings", juce::AccessibilityRole::button, {}},
        {knobs[0], "Frontier", juce::AccessibilityRole::slider, "0.0 dB"},
        {knobs[1], "Deviance", juce::AccessibilityRole::slider, "2.5"},
        {knobs[2], "Dissolve", juce::AccessibilityRole::slider, "0.5 s"},
        {meters[0], "Input level left", juce::AccessibilityRole::progressBar, "-12.0 dB"},
        {meters[1], "Input level right", juce::AccessibilityRole::progressBar, "-60.0 dB"},
    };

    for (const auto& row : motorRows)
        check (row);

    // The buttons' tooltips say the same as their titles.
    EXPECT_EQ (design.getTooltip(), "Design: Light");
    EXPECT_EQ (settings.getTooltip(), "Settings");
    EXPECT_EQ (logo.getTooltip(), MUREL_MAKER_URL);

    // Titles follow the state they name.
    design.triggerClick();
    settings.triggerClick();
    pump();
    check ({&design, "Design: Dark", juce::AccessibilityRole::button, {}});
    check ({&settings, "Back", juce::AccessibilityRole::button, {}});
    EXPECT_EQ (design.getTooltip(), "Design: Dark");
    EXPECT_EQ (settings.getTooltip(), "Back");

    const auto sliders = childrenOfType<juce::Slider> (*settingsPage);
    ASSERT_EQ (sliders.size(), 2u);

    const Row settingsRows[] = {
        {sliders[0], "Window size at startup", juce::AccessibilityRole::slider, "200 px"},
        {sliders[1], "Design at startup", juce::AccessibilityRole::slider, "Light"},
        {&buttonCaptioned (*settingsPage, "SAVE"), "Save settings", juce::AccessibilityRole::button, {}},
        {&buttonCaptioned (*settingsPage, "RESET"), "Reset settings", juce::AccessibilityRole::button, {}},
        {&buttonNamed (*settingsPage, "TarvoButton"), "Maker's site", juce::AccessibilityRole::button, {}},
    };

    for (const auto& row : settingsRows)
        check (row);

    sliders[1]->setValue (1.0);
    check ({sliders[1], "Design at startup", juce::AccessibilityRole::slider, "Dark"});
    EXPECT_TRUE (buttonNamed (*settingsPage, "TarvoButton").getTooltip().contains (MUREL_MAKER_URL));
}

TEST_F (EditorAccessTest, EachKnobsDescriptionIsItsParametersSentence)
{
    openAt (300, DesignMode::Light);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = KelParameters::all[i];
        EXPECT_EQ (knobs[i]->getTitle(), spec.name);
        EXPECT_EQ (knobs[i]->getDescription(), spec.description) << spec.name;
    }
}

TEST_F (EditorAccessTest, FocusGoesDownThePageAndKeysLandOnTheParameters)
{
    openAt (300);
    auto& design = buttonNamed (*editor, "DesignModeButton");
    auto& settings = buttonNamed (*editor, "SettingsButton");

    const auto focusOrder = [this]
    {
        const auto traverser = editor->createKeyboardFocusTraverser();
        return traverser->getAllComponents (editor.get());
    };

    // The logo does nothing when pressed, so Tab passes it by.
    const std::vector<juce::Component*> motorOrder = {&design, &settings, knobs[0], knobs[1], knobs[2]};
    EXPECT_EQ (focusOrder(), motorOrder);

    // Keys on a knob land on its parameter, one gesture each.
    struct KeyRow
    {
        int knob;
        const char* id;
        int keyCode;
        float expected;
    };

    const KeyRow keyRows[] = {
        {0, KelParameters::frontier.id, juce::KeyPress::upKey, 0.1f},
        {0, KelParameters::frontier.id, juce::KeyPress::rightKey, 0.2f},
        {0, KelParameters::frontier.id, juce::KeyPress::downKey, 0.1f},
        {0, KelParameters::frontier.id, juce::KeyPress::leftKey, 0.0f},
        {0, KelParameters::frontier.id, juce::KeyPress::pageDownKey, -1.0f},
        {0, KelParameters::frontier.id, juce::KeyPress::pageUpKey, 0.0f},
        {0, KelParameters::frontier.id, juce::KeyPress::homeKey, -60.0f},
        {0, KelParameters::frontier.id, juce::KeyPress::downKey, -60.0f},
        {0, KelParameters::frontier.id, juce::KeyPress::endKey, 6.0f},
        {0, KelParameters::frontier.id, juce::KeyPress::upKey, 6.0f},
        {1, KelParameters::deviance.id, juce::KeyPress::upKey, 1.1f},
        {1, KelParameters::deviance.id, juce::KeyPress::endKey, 16.0f},
        {2, KelParameters::dissolve.id, juce::KeyPress::pageUpKey, 1.5f},
        {2, KelParameters::dissolve.id, juce::KeyPress::homeKey, 0.5f},
    };

    for (const auto& row : keyRows)
    {
        HostView host (row.knob);
        processor.addListener (&host);
        const auto label = ::testing::Message() << row.id << " key " << row.keyCode;

        EXPECT_TRUE (knobs.at (static_cast<size_t> (row.knob))->keyPressed (juce::KeyPress (row.keyCode))) << label;
        EXPECT_NEAR (processor.getParameterTree().getRawParameterValue (row.id)->load(), row.expected, 1.0e-4f)
            << label;
        EXPECT_EQ (host.begins, 1) << label;
        EXPECT_EQ (host.ends, 1) << label;

        processor.removeListener (&host);
    }

    // Tab, and keys with a modifier, are left to the window.
    EXPECT_FALSE (knobs[0]->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (knobs[0]->keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));

    // The settings page the same: top to bottom, left to right along a row.
    settings.triggerClick();
    pump();
    const auto sliders = childrenOfType<juce::Slider> (*settingsPage);
    ASSERT_EQ (sliders.size(), 2u);
    const std::vector<juce::Component*> settingsOrder = {&design,
                                                         &settings,
                                                         sliders[0],
                                                         sliders[1],
                                                         &buttonCaptioned (*settingsPage, "RESET"),
                                                         &buttonCaptioned (*settingsPage, "SAVE"),
                                                         &buttonNamed (*settingsPage, "TarvoButton")};
    EXPECT_EQ (focusOrder(), settingsOrder);

    EXPECT_TRUE (sliders[0]->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_DOUBLE_EQ (sliders[0]->getValue(), 205.0);
    EXPECT_TRUE (sliders[0]->keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    EXPECT_DOUBLE_EQ (sliders[0]->getValue(), 600.0);
    EXPECT_TRUE (sliders[1]->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_DOUBLE_EQ (sliders[1]->getValue(), 1.0);
}

TEST_F (EditorAccessTest, InAWindowTabWalksTheControlsAndSpaceOrReturnPressesAButton)
{
    SKIP_WITHOUT_WINDOWS();
    openAt (300, DesignMode::Light, true);
    auto& design = buttonNamed (*editor, "DesignModeButton");
    auto& settings = buttonNamed (*editor, "SettingsButton");
    const std::vector<juce::Component*> motorOrder = {&design, &settings, knobs[0], knobs[1], knobs[2]};

    design.grabKeyboardFocus();
    ASSERT_TRUE (design.hasKeyboardFocus (false));

    for (size_t i = 1; i < motorOrder.size(); ++i)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_TRUE (motorOrder[i]->hasKeyboardFocus (false)) << "tab " << i;
    }

    press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (knobs[1]->hasKeyboardFocus (false));

    press (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (KelParameters::deviance.id)->load(), 2.0f);

    settings.grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (settingsPage->isVisible());
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (motorPage->isVisible());

    design.grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Dark);
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Light);

    // On the settings page, SAVE by Space stores what the keys chose.
    press (juce::KeyPress (juce::KeyPress::tabKey));
    press (juce::KeyPress (juce::KeyPress::spaceKey));
    ASSERT_TRUE (settingsPage->isVisible());
    const auto sliders = childrenOfType<juce::Slider> (*settingsPage);
    sliders.at (0)->grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::homeKey));
    press (juce::KeyPress (juce::KeyPress::tabKey));
    press (juce::KeyPress (juce::KeyPress::rightKey));
    auto& save = buttonCaptioned (*settingsPage, "SAVE");
    save.grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::spaceKey));

    MurelAudioProcessor next;
    EXPECT_EQ (next.getWindowWidth(), 150);
    EXPECT_EQ (next.getDesignMode(), DesignMode::Dark);
}

//==============================================================================
TEST_F (EditorAccessTest, KeyboardFocusShowsARingAndTheKnobsValueOnlyWhenTheKeyboardMovedIt)
{
    SKIP_WITHOUT_WINDOWS();

    for (const auto mode : {DesignMode::Light, DesignMode::Dark})
    {
        openAt (200, mode, true);
        const auto label = ::testing::Message() << (mode == DesignMode::Dark ? "Dark" : "Light");
        auto& design = buttonNamed (*editor, "DesignModeButton");
        const auto editorImage = [this] { return editor->createComponentSnapshot (editor->getLocalBounds()); };
        const auto atRest = editorImage();
        const auto changedWithin = [&atRest] (const juce::Image& image, juce::Rectangle<int> area)
        {
            int inside = 0, outside = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y) != atRest.getPixelAt (x, y))
                        (area.contains (x, y) ? inside : outside) += 1;

            return std::pair<int, int> (inside, outside);
        };

        // Straight after opening, with no click, the first Tab lands on the first
        // control. The window manager's handing the window the keyboard is
        // played here: not every one under test does it for a new window.
        editor->getPeer()->handleFocusGain();
        ASSERT_TRUE (editor->hasKeyboardFocus (true)) << label << ": the window holds the focus";
        EXPECT_TRUE (samePixels (editorImage(), atRest)) << label << ": holding the focus shows nothing";
        press (juce::KeyPress (juce::KeyPress::tabKey));
        ASSERT_TRUE (design.hasKeyboardFocus (false)) << label;
        const auto [onButton, offButton] = changedWithin (editorImage(), design.getBounds());
        EXPECT_GT (onButton, 0) << label << ": the focused button shows a ring";
        EXPECT_EQ (offButton, 0) << label << ": and nothing else changes";

        // Focus handed over without the keyboard shows nothing, and no readout.
        knobs[0]->grabKeyboardFocus();
        EXPECT_TRUE (samePixels (editorImage(), atRest)) << label;
        EXPECT_EQ (readoutText(), "") << label;

        // Tab to the next knob: its ring and its value, which follows the keys.
        press (juce::KeyPress (juce::KeyPress::tabKey));
        ASSERT_TRUE (knobs[1]->hasKeyboardFocus (false)) << label;
        EXPECT_GT (changedWithin (editorImage(), knobs[1]->getBounds().translated (0, motorPage->getY())).first, 0)
            << label;
        EXPECT_EQ (readoutText(), knobs[1]->getTextFromValue (knobs[1]->getValue())) << label;
        press (juce::KeyPress (juce::KeyPress::upKey));
        EXPECT_EQ (readoutText(), knobs[1]->getTextFromValue (knobs[1]->getValue())) << label;
        press (juce::KeyPress (juce::KeyPress::downKey));

        // The pointer takes over: the ring and the keyboard's readout go.
        const auto centre = knobs[1]->getLocalBounds().toFloat().getCentre();
        knobs[1]->mouseDown (PointerEvents::at (*knobs[1], centre, centre));
        knobs[1]->mouseUp (PointerEvents::at (*knobs[1], centre, centre));
        EXPECT_EQ (readoutText(), "") << label;
        setParameter (processor, KelParameters::deviance.id, 1.0f);
        EXPECT_TRUE (samePixels (editorImage(), atRest)) << label << ": a click leaves the page as it was";

        // Moving on from the last control leaves its ring and readout behind.
        knobs[2]->grabKeyboardFocus();
        press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        ASSERT_TRUE (knobs[1]->hasKeyboardFocus (false)) << label;
        design.grabKeyboardFocus();
        EXPECT_EQ (readoutText(), "") << label;
        EXPECT_TRUE (samePixels (editorImage(), atRest)) << label;
    }
}

TEST_F (EditorAccessTest, TabWalksOnToTheWindowsOtherControlsAndBackToTheFirstKnob)
{
    SKIP_WITHOUT_WINDOWS();

    // As the Standalone holds it: the editor and a control of the window's own.
    openAt (200);
    juce::Component window;
    juce::TextButton mute ("Mute input");
    window.setSize (editor->getWidth(), editor->getHeight() + 40);
    window.addAndMakeVisible (*editor);
    window.addAndMakeVisible (mute);
    mute.setBounds (0, editor->getHeight(), editor->getWidth(), 40);
    window.addToDesktop (0);
    window.setVisible (true);
    pump();

    auto& design = dynamic_cast<KelFocusRing<juce::DrawableButton>&> (buttonNamed (*editor, "DesignModeButton"));
    const auto tab = [this] (bool forward)
    {
        editor->getPeer()->handleKeyPress (
            juce::KeyPress (juce::KeyPress::tabKey,
                            forward ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
                            0));
        pump (10);
    };

    knobs[2]->grabKeyboardFocus();
    tab (true);
    EXPECT_TRUE (mute.hasKeyboardFocus (false)) << "from the last knob to the window's own control";
    tab (true);
    EXPECT_TRUE (design.hasKeyboardFocus (false))
        << "and round to the editor's first control, not to the editor itself";
    EXPECT_TRUE (design.isShowingFocusRing());
    tab (false);
    EXPECT_TRUE (mute.hasKeyboardFocus (false)) << "Shift+Tab goes back the same way";
    tab (false);
    EXPECT_TRUE (knobs[2]->hasKeyboardFocus (false));

    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
}

TEST_F (EditorAccessTest, ATooltipWiderThanTheWindowIsBrokenIntoLinesInsideIt)
{
    KelLookAndFeel lookAndFeel;
    const juce::Rectangle<int> window (0, 0, 150, 450);

    for (const auto mode : {DesignMode::Light, DesignMode::Dark})
    {
        lookAndFeel.setDesignMode (mode);

        for (const juce::String tip :
             {"Settings", "Returns both settings to their defaults; nothing is stored until Save"})
        {
            const auto label = ::testing::Message() << tip;

            for (const auto pointerAt :
                 {juce::Point<int> (10, 10), juce::Point<int> (140, 440), juce::Point<int> (75, 225)})
            {
                const auto bounds = lookAndFeel.getTooltipBounds (tip, pointerAt, window);
                ASSERT_TRUE (window.contains (bounds)) << label << " at " << bounds.toString();

                // Drawn, the lettering keeps clear of the tip's edges: nothing is cut.
                juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
                {
                    juce::Graphics g (image);
                    lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
                }

                const auto fill = image.getPixelAt (0, 0);
                juce::Rectangle<int> lettering;

                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        if (image.getPixelAt (x, y) != fill)
                            lettering = lettering.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                            : lettering.getUnion ({x, y, 1, 1});

                ASSERT_FALSE (lettering.isEmpty()) << label;
                EXPECT_TRUE (image.getBounds().reduced (1).contains (lettering))
                    << label << ": lettering " << lettering.toString();
                EXPECT_GE (lettering.getHeight(), 8) << label << ": text of a readable size";
            }
        }
    }

    // The long tip needs more than one line in so narrow a window.
    EXPECT_GT (lookAndFeel
                   .getTooltipBounds ("Returns both settings to their defaults; nothing is stored until Save",
                                      {10, 10},
                                      window)
                   .getHeight(),
               lookAndFeel.getTooltipBounds ("Settings", {10, 10}, window).getHeight());
}
