#include "common/KelGateScale.h"
#include "gui/KelColours.h"
#include "gui/MurelAudioProcessorEditor.h"
#include "support/TestHelpers.h"
#include "support/ComponentLookup.h"
#include "support/MessagePump.h"

#include <atomic>
#include <limits>
#include <thread>

using namespace TestHelpers;

namespace
{
// What a page shows where nothing is drawn over it: the artwork's own full-page
// rectangle, which covers the fill colour beneath it.
const auto lightFill = juce::Colour (0xffedeade);
const auto darkFill = juce::Colour (0xff111111);

using TestSupport::buttonCaptioned;
using TestSupport::buttonNamed;
using TestSupport::childrenOfType;
using TestSupport::pump;

/** Clicks the way a user or an accessibility client would, through the message loop. */
void click (juce::Button& button)
{
    button.triggerClick();
    pump();
}

/** The editor's parts, found the way a host's accessibility tree would see them. */
struct EditorView
{
    explicit EditorView (MurelAudioProcessorEditor& e) :
        editor (e), tabs (*childrenOfType<juce::TabbedComponent> (e).at (0)),
        logo (buttonNamed<juce::DrawableButton> (e, "TarvoButton")),
        design (buttonNamed<juce::DrawableButton> (e, "DesignModeButton")),
        settings (buttonNamed<juce::DrawableButton> (e, "SettingsButton")),
        motorPage (dynamic_cast<KelMotorPanel&> (*tabs.getTabContentComponent (0))),
        settingsPage (dynamic_cast<KelSettingsPanel&> (*tabs.getTabContentComponent (1)))
    {
    }

    juce::Image snapshot() const { return editor.createComponentSnapshot (editor.getLocalBounds()); }

    MurelAudioProcessorEditor& editor;
    juce::TabbedComponent& tabs;
    juce::DrawableButton& logo;
    juce::DrawableButton& design;
    juce::DrawableButton& settings;
    KelMotorPanel& motorPage;
    KelSettingsPanel& settingsPage;
};

std::unique_ptr<MurelAudioProcessorEditor> openEditor (MurelAudioProcessor& processor)
{
    auto* editor = processor.createEditor();
    auto* murelEditor = dynamic_cast<MurelAudioProcessorEditor*> (editor);

    if (murelEditor == nullptr)
        delete editor;

    return std::unique_ptr<MurelAudioProcessorEditor> (murelEditor);
}

/** An icon from the artwork as a given button should show it. */
std::unique_ptr<juce::Drawable> icon (const char* data, int size, juce::Colour colour)
{
    auto drawable = juce::Drawable::createFromImageData (data, static_cast<size_t> (size));

    if (colour == juce::Colours::white)
        drawable->replaceColour (juce::Colours::black, juce::Colours::white);

    return drawable;
}

/** Compares what a button draws with a plain button of the same size given
    the expected image, so that placement and scaling cancel out.
*/
::testing::AssertionResult shows (juce::DrawableButton& button, const juce::Drawable& expected)
{
    juce::DrawableButton reference ("reference", juce::DrawableButton::ImageFitted);
    reference.setEdgeIndent (0);
    reference.setImages (&expected);
    reference.setSize (button.getWidth(), button.getHeight());

    const auto actual = button.createComponentSnapshot (button.getLocalBounds());
    const auto wanted = reference.createComponentSnapshot (reference.getLocalBounds());
    int drawn = 0;

    for (int y = 0; y < wanted.getHeight(); ++y)
    {
        for (int x = 0; x < wanted.getWidth(); ++x)
        {
            if (actual.getPixelAt (x, y) != wanted.getPixelAt (x, y))
                return ::testing::AssertionFailure() << button.getName() << " differs at " << x << ", " << y;

            drawn += wanted.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
    }

    if (drawn == 0)
        return ::testing::AssertionFailure() << "the expected icon draws nothing";

    return ::testing::AssertionSuccess();
}

std::unique_ptr<juce::Drawable> designIconFor (DesignMode shownDesign)
{
    // The button offers the other design: the black disc in Light, the white sun in Dark.
    if (shownDesign == DesignMode::Light)
        return icon (BinaryData::murelicodark_svg, BinaryData::murelicodark_svgSize, juce::Colours::black);

    return icon (BinaryData::murelicolight_svg, BinaryData::murelicolight_svgSize, juce::Colours::white);
}

juce::Colour foreground (DesignMode mode)
{
    return mode == DesignMode::Light ? juce::Colours::black : juce::Colours::white;
}

/** What the look and feel fills a button with: the design's foreground. */
juce::Colour buttonFill (juce::LookAndFeel& lookAndFeel)
{
    juce::TextButton button;
    button.setSize (8, 8);
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g, button, {}, false, false);
    return image.getPixelAt (4, 4);
}

juce::File settingsFolder() { return TestHelpers::userSettingsFolder(); }
juce::File settingsFile() { return settingsFolder().getChildFile ("Murel.settings"); }

/** A fresh processor with no per-user settings file, so every test starts from
    the defaults and leaves nothing behind.
*/
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { settingsFolder().deleteRecursively(); }
    void TearDown() override { settingsFolder().deleteRecursively(); }

    void openAt (int width, DesignMode mode)
    {
        processor.setWindowWidth (width);
        setDark (processor, mode == DesignMode::Dark);
        editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        view = std::make_unique<EditorView> (*editor);
    }

    MurelAudioProcessor processor;
    std::unique_ptr<MurelAudioProcessorEditor> editor;
    std::unique_ptr<EditorView> view;
};
} // namespace

//==============================================================================
TEST_F (EditorTest, ButtonsAndPagesFollowTheReferenceGrid)
{
    struct Row
    {
        int width;
        DesignMode mode;
        juce::Rectangle<int> logo, settings, design;
    };

    const Row rows[] = {
        {200, DesignMode::Dark, {16, 23, 33, 20}, {150, 25, 16, 16}, {90, 23, 20, 20}},
        {200, DesignMode::Light, {16, 23, 33, 20}, {150, 25, 16, 16}, {96, 30, 6, 6}},
        {150, DesignMode::Dark, {12, 17, 25, 15}, {112, 19, 12, 12}, {67, 17, 15, 15}},
        {150, DesignMode::Light, {12, 17, 25, 15}, {112, 19, 12, 12}, {72, 22, 5, 5}},
        {600, DesignMode::Dark, {50, 70, 100, 60}, {450, 75, 50, 50}, {270, 70, 60, 60}},
        {600, DesignMode::Light, {50, 70, 100, 60}, {450, 75, 50, 50}, {290, 90, 20, 20}},
        // 492 * 37.5 / 900 = 20.5 rounds to the even neighbour.
        {164, DesignMode::Light, {13, 19, 27, 16}, {123, 20, 13, 13}, {79, 24, 5, 5}},
    };

    for (const auto& row : rows)
    {
        openAt (row.width, row.mode);
        const auto label = ::testing::Message() << row.width << (row.mode == DesignMode::Dark ? " Dark" : " Light");
        const auto w = row.width;
        const auto h = 3 * row.width;

        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, w, h)) << label;
        EXPECT_EQ (view->logo.getBounds(), row.logo) << label;
        EXPECT_EQ (view->settings.getBounds(), row.settings) << label;
        EXPECT_EQ (view->design.getBounds(), row.design) << label;
        EXPECT_EQ (view->tabs.getBounds(), editor->getLocalBounds()) << label;
        // The tab bar has no depth; the page sits inside the one-pixel outline.
        EXPECT_EQ (view->motorPage.getBounds(), juce::Rectangle<int> (1, 0, w - 2, h - 1)) << label;
        // The buttons float above the pages.
        EXPECT_EQ (editor->getIndexOfChildComponent (&view->tabs), 0) << label;
        EXPECT_EQ (processor.getWindowWidth(), row.width) << label;
    }
}

TEST_F (EditorTest, StoredWidthsOutsideTheLimitsAreClampedButKeptUntilAResize)
{
    struct Row
    {
        int stored;
        int shown;
    };

    for (const auto row : {Row{100, 150},
                           Row{0, 150},
                           Row{900, 600},
                           Row{1000000000, 600},
                           Row{-1000000000, 150},
                           Row{std::numeric_limits<int>::max(), 600},
                           Row{std::numeric_limits<int>::min(), 150}})
    {
        openAt (row.stored, DesignMode::Light);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, row.shown, 3 * row.shown)) << row.stored;
        EXPECT_EQ (processor.getWindowWidth(), row.stored) << "construction never writes the width back";

        editor->setSize (250, 750);
        EXPECT_EQ (processor.getWindowWidth(), 250) << row.stored;
    }
}

TEST_F (EditorTest, ResizingKeepsOneToThreeWithinTheLimitsAndRemembersTheWidth)
{
    openAt (200, DesignMode::Light);

    const juce::Rectangle<int> requests[] = {{0, 0, 400, 500}, {0, 0, 2000, 2000}, {0, 0, 10, 10}, {0, 0, 333, 1200}};

    for (const auto request : requests)
    {
        // What a host or the corner resizer does: ask through the constrainer.
        editor->setBoundsConstrained (request);
        const auto w = editor->getWidth();
        const auto h = editor->getHeight();

        EXPECT_EQ (h, 3 * w) << request.toString();
        EXPECT_GE (w, 150) << request.toString();
        EXPECT_LE (w, 600) << request.toString();
        EXPECT_EQ (processor.getWindowWidth(), w) << request.toString();
        EXPECT_EQ (view->tabs.getBounds(), editor->getLocalBounds());
    }

    EXPECT_TRUE (editor->isResizable());
}

// A host may size the window past the constrainer (a window manager resizing
// the host's window): the largest 1 : 3 page that fits shows whole, centred,
// on the design's fill.
TEST_F (EditorTest, AnySizeAHostGivesShowsTheWholePageCentred)
{
    struct Row
    {
        int width, height;
        juce::Rectangle<int> page;
        int storedWidth;
    };

    const Row rows[] = {
        {450, 700, {108, 0, 233, 699}, 233}, // taller than the page's width allows
        {200, 600, {0, 0, 200, 600}, 200},   // at rest: the whole window
        {700, 450, {275, 0, 150, 450}, 150}, // wider than tall
        {201, 610, {0, 3, 201, 603}, 201},   // a few pixels from 1 : 3
        {100, 900, {0, 300, 100, 300}, 150}, // narrower than the limits: stored at the minimum
        {2000, 3000, {500, 0, 1000, 3000}, 600},
    };

    for (const auto mode : {DesignMode::Light, DesignMode::Dark})
    {
        for (const auto& row : rows)
        {
            openAt (250, mode);
            editor->setSize (row.width, row.height);
            const auto label = ::testing::Message() << row.width << " x " << row.height << (mode == DesignMode::Light ? " Light" : " Dark");

            ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, row.width, row.height)) << label;
            EXPECT_EQ (view->tabs.getBounds(), row.page) << label;
            EXPECT_EQ (processor.getWindowWidth(), row.storedWidth) << label;

            // The buttons keep their places on the page, the knobs stay on it.
            const auto& page = row.page;
            EXPECT_EQ (view->logo.getBounds(), juce::Rectangle<int> (page.getX() + page.getWidth() / 12, page.getY() + 35 * page.getHeight() / 900,
                                                                     page.getWidth() / 6, page.getHeight() / 30))
                << label;

            for (auto* knob : childrenOfType<juce::Slider> (view->motorPage))
            {
                const auto inEditor = editor->getLocalArea (knob, knob->getLocalBounds());
                EXPECT_FALSE (inEditor.isEmpty()) << label;
                EXPECT_TRUE (page.contains (inEditor)) << label << ": a knob at " << inEditor.toString();
            }

            // Beside (or above and below) the page, the design's fill.
            if (row.width * row.height > 2000 * 2000)
                continue; // the snapshot would take long and shows nothing new

            const auto image = view->snapshot();
            const auto fill = KelColours::background (mode);

            if (page.getX() > 0)
            {
                EXPECT_EQ (image.getPixelAt (page.getX() - 1, page.getCentreY()), fill) << label;
                EXPECT_EQ (image.getPixelAt (page.getRight(), page.getCentreY()), fill) << label;
            }

            if (page.getY() > 0)
            {
                EXPECT_EQ (image.getPixelAt (page.getCentreX(), page.getY() - 1), fill) << label;
                EXPECT_EQ (image.getPixelAt (page.getCentreX(), page.getBottom()), fill) << label;
            }
        }
    }
}

//==============================================================================
TEST_F (EditorTest, MotorPageLaysOutMetersAndKnobsAndTheMarkerFollowsTheThreshold)
{
    openAt (200, DesignMode::Light);
    auto& page = view->motorPage;
    ASSERT_EQ (page.getBounds().getWidth(), 198);
    ASSERT_EQ (page.getBounds().getHeight(), 599);

    const auto meters = childrenOfType<KelVerticalMeter> (page);
    const auto knobs = childrenOfType<juce::Slider> (page);
    ASSERT_EQ (meters.size(), 2u);
    ASSERT_EQ (knobs.size(), 3u);

    EXPECT_EQ (meters[0]->getBounds(), juce::Rectangle<int> (66, 99, 24, 199));
    EXPECT_EQ (meters[1]->getBounds(), juce::Rectangle<int> (107, 99, 24, 199));
    EXPECT_EQ (knobs[0]->getBounds(), juce::Rectangle<int> (66, 332, 66, 66));
    EXPECT_EQ (knobs[1]->getBounds(), juce::Rectangle<int> (66, 415, 66, 66));
    EXPECT_EQ (knobs[2]->getBounds(), juce::Rectangle<int> (66, 499, 66, 66));

    // Meters sit beneath the knobs, left before right.
    EXPECT_LT (page.getIndexOfChildComponent (meters[0]), page.getIndexOfChildComponent (meters[1]));
    EXPECT_LT (page.getIndexOfChildComponent (meters[1]), page.getIndexOfChildComponent (knobs[0]));

    struct Row
    {
        float frontier;
        int markerTop;
    };

    for (const auto mode : {DesignMode::Light, DesignMode::Dark})
    {
        // The open editor follows a design set on the processor at its next message.
        setDark (processor, mode == DesignMode::Dark);
        TestSupport::pump();

        for (const auto row : {Row{-60.0f, 299}, Row{-27.0f, 199}, Row{0.0f, 117}, Row{6.0f, 99}})
        {
            // Automation from the host moves the knob, and with it the marker.
            setParameter (processor, KelParameters::frontier.id, row.frontier);
            ASSERT_DOUBLE_EQ (knobs[0]->getValue(), row.frontier);

            const auto image = page.createComponentSnapshot (page.getLocalBounds());
            const auto label = ::testing::Message() << row.frontier << " dB";

            for (const auto& pixel : {juce::Point<int> (97, row.markerTop), juce::Point<int> (98, row.markerTop + 1)})
                EXPECT_EQ (image.getPixelAt (pixel.x, pixel.y), foreground (mode)) << label;

            // Two pixels square, nothing of it around.
            for (const auto& pixel : {juce::Point<int> (97, row.markerTop - 1),
                                      juce::Point<int> (97, row.markerTop + 2),
                                      juce::Point<int> (96, row.markerTop),
                                      juce::Point<int> (99, row.markerTop)})
                EXPECT_EQ (image.getPixelAt (pixel.x, pixel.y), mode == DesignMode::Light ? lightFill : darkFill)
                    << label;
        }
    }
}

TEST_F (EditorTest, TheMarkerLiesWhereAMeterBarShowingTheThresholdEnds)
{
    const auto barColour = KelColours::meterBar (DesignMode::Light);
    const auto ink = KelColours::ink (DesignMode::Light);

    for (const auto width : {150, 200, 317, 600})
    {
        openAt (width, DesignMode::Light);
        auto& page = view->motorPage;
        const auto meters = childrenOfType<KelVerticalMeter> (page);
        ASSERT_EQ (meters.size(), 2u);
        const auto meter = meters[0]->getBounds();
        // The marker's column on the 300 x 900 grid: x 148.
        const auto markerColumn = 148 * page.getWidth() / 300;

        for (const auto level : {-60.0f, -41.3f, -27.0f, -6.5f, 0.0f, 6.0f})
        {
            setParameter (processor, KelParameters::frontier.id, level);
            processor.meters.level[0] = level;
            processor.meters.cutoff[0] = KelGateScale::maxCutoff; // no overlay over the bar
            page.timerCallback();

            const auto image = page.createComponentSnapshot (page.getLocalBounds());
            const auto label = ::testing::Message() << width << " wide, " << level << " dB";

            // The bar's first whole row; a bar of nothing ends at the meter's bottom edge.
            auto barTop = meter.getBottom();
            for (int y = meter.getY(); y < meter.getBottom(); ++y)
            {
                if (image.getPixelAt (meter.getCentreX(), y) == barColour)
                {
                    barTop = y;
                    break;
                }
            }

            auto markerTop = -1;
            for (int y = meter.getY() - 2; y <= meter.getBottom() + 2; ++y)
            {
                if (image.getPixelAt (markerColumn, y) == ink)
                {
                    markerTop = y;
                    break;
                }
            }

            // The marker stands on the scale's exact height, the meter on whole pixels.
            ASSERT_GE (markerTop, 0) << label;
            EXPECT_NEAR (markerTop, barTop, 1) << label;
        }
    }
}

TEST_F (EditorTest, KnobsAreBoundToTheirParameters)
{
    openAt (200, DesignMode::Light);
    const auto knobs = childrenOfType<juce::Slider> (view->motorPage);
    ASSERT_EQ (knobs.size(), 3u);

    knobs[1]->setValue (9.0, juce::sendNotificationSync);
    knobs[2]->setValue (3.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (KelParameters::deviance.id)->load(), 9.0f);
    EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue (KelParameters::dissolve.id)->load(), 3.5f);

    for (auto* knob : knobs)
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::Rotary);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
    }

    // A double click returns a knob to its parameter's default.
    EXPECT_DOUBLE_EQ (knobs[2]->getDoubleClickReturnValue(), 0.5);
}

//==============================================================================
TEST_F (EditorTest, DesignButtonSwitchesLookAndSoundAndBackAgain)
{
    openAt (600, DesignMode::Light);

    const auto expectDesign = [&] (DesignMode mode)
    {
        const auto dark = mode == DesignMode::Dark;
        EXPECT_EQ (processor.getDesignMode(), mode);
        EXPECT_EQ (soundsDark (processor), dark);
        EXPECT_EQ (buttonFill (editor->getLookAndFeel()), foreground (mode));
        EXPECT_EQ (view->design.getBounds(),
                   dark ? juce::Rectangle<int> (270, 70, 60, 60) : juce::Rectangle<int> (290, 90, 20, 20));
        EXPECT_TRUE (shows (view->design, *designIconFor (mode)));
        EXPECT_FALSE (shows (view->design, *designIconFor (dark ? DesignMode::Light : DesignMode::Dark)));
        EXPECT_TRUE (
            shows (view->logo,
                   *icon (BinaryData::murelicotarvo_svg, BinaryData::murelicotarvo_svgSize, foreground (mode))));
        EXPECT_TRUE (shows (view->settings,
                            *icon (BinaryData::murelicohamb_svg, BinaryData::murelicohamb_svgSize, foreground (mode))));
        EXPECT_EQ (view->snapshot().getPixelAt (10, 300), dark ? darkFill : lightFill);
    };

    expectDesign (DesignMode::Light);

    click (view->design);
    expectDesign (DesignMode::Dark);

    click (view->design);
    expectDesign (DesignMode::Light);

    EXPECT_EQ (processor.getWindowWidth(), 600);
    EXPECT_FALSE (settingsFile().exists()) << "the toggle changes only this instance";
}

TEST_F (EditorTest, SettingsButtonFlipsPagesAndKeepsThePageThroughADesignToggle)
{
    openAt (600, DesignMode::Light);
    const auto cross = [] (DesignMode mode)
    { return icon (BinaryData::murelicox_svg, BinaryData::murelicox_svgSize, foreground (mode)); };
    const auto menu = [] (DesignMode mode)
    { return icon (BinaryData::murelicohamb_svg, BinaryData::murelicohamb_svgSize, foreground (mode)); };

    EXPECT_EQ (view->tabs.getCurrentTabIndex(), 0);
    EXPECT_TRUE (view->motorPage.isVisible());
    EXPECT_FALSE (view->settingsPage.isVisible());

    click (view->settings);
    EXPECT_EQ (view->tabs.getCurrentTabIndex(), 1);
    EXPECT_TRUE (view->settingsPage.isVisible());
    EXPECT_FALSE (view->motorPage.isVisible());
    EXPECT_TRUE (shows (view->settings, *cross (DesignMode::Light)));
    EXPECT_FALSE (shows (view->settings, *menu (DesignMode::Light)));

    click (view->design);
    EXPECT_EQ (view->tabs.getCurrentTabIndex(), 1);
    EXPECT_TRUE (view->settingsPage.isVisible());
    EXPECT_TRUE (shows (view->settings, *cross (DesignMode::Dark)));
    EXPECT_EQ (view->snapshot().getPixelAt (10, 100), darkFill);

    click (view->settings);
    EXPECT_EQ (view->tabs.getCurrentTabIndex(), 0);
    EXPECT_TRUE (view->motorPage.isVisible());
    EXPECT_FALSE (view->settingsPage.isVisible());
    EXPECT_TRUE (shows (view->settings, *menu (DesignMode::Dark)));
}

TEST_F (EditorTest, LogoDoesNothing)
{
    openAt (200, DesignMode::Dark);

    click (view->logo);
    pump (100);

    EXPECT_EQ (view->tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Dark);
    EXPECT_TRUE (soundsDark (processor));
    EXPECT_EQ (editor->getWidth(), 200);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (EditorTest, ReopeningRestoresWidthAndDesignOnTheMotorPage)
{
    openAt (200, DesignMode::Light);
    click (view->design);
    click (view->settings);
    editor->setSize (300, 900);

    view.reset();
    editor.reset();
    EXPECT_EQ (processor.getWindowWidth(), 300);
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Dark);

    editor = openEditor (processor);
    view = std::make_unique<EditorView> (*editor);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 300, 900));
    EXPECT_EQ (view->tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (buttonFill (editor->getLookAndFeel()), foreground (DesignMode::Dark));
    EXPECT_TRUE (shows (view->settings,
                        *icon (BinaryData::murelicohamb_svg, BinaryData::murelicohamb_svgSize, juce::Colours::white)));
    EXPECT_TRUE (shows (view->design, *designIconFor (DesignMode::Dark)));
}

//==============================================================================
TEST_F (EditorTest, DrawsMetersMarkerAndBackgroundWhereTheyBelongInBothDesigns)
{
    for (const auto mode : {DesignMode::Light, DesignMode::Dark})
    {
        openAt (200, mode);
        const auto light = mode == DesignMode::Light;
        const auto label = ::testing::Message() << (light ? "Light" : "Dark");

        // Published by the audio thread; the page's timer carries them to the meters.
        EXPECT_EQ (view->motorPage.getTimerInterval(), 41);
        processor.meters.level[0] = -27.0f;
        processor.meters.cutoff[0] = 2000.0f;
        processor.meters.level[1] = 0.0f;
        processor.meters.cutoff[1] = 20000.0f;
        pump (150);

        const auto image = view->snapshot();
        const auto meterBackground = light ? juce::Colours::white : juce::Colours::black;
        const auto bar = juce::Colour (light ? 0xff404040 : 0xffc0c0c0);
        const auto overlay = light ? juce::Colours::black : juce::Colours::white;

        // Editor coordinates: the page starts one pixel in. Left meter x 67..90,
        // right meter x 108..131, both y 99..297.
        EXPECT_EQ (image.getPixelAt (78, 150), meterBackground) << label;
        EXPECT_EQ (image.getPixelAt (78, 215), overlay) << label;
        EXPECT_EQ (image.getPixelAt (78, 260), bar) << label;
        EXPECT_EQ (image.getPixelAt (78, 297), bar) << label;
        EXPECT_EQ (image.getPixelAt (120, 110), meterBackground) << label;
        EXPECT_EQ (image.getPixelAt (120, 125), bar) << label;
        EXPECT_EQ (image.getPixelAt (120, 290), bar) << label;

        // The marker at the default threshold of 0 dB.
        EXPECT_EQ (image.getPixelAt (98, 117), foreground (mode)) << label;
        EXPECT_EQ (image.getPixelAt (98, 120), light ? lightFill : darkFill) << label;

        // The page fill, and the artwork's input line stretched onto it (x 50 of 300).
        EXPECT_EQ (image.getPixelAt (10, 300), light ? lightFill : darkFill) << label;
        int artworkPixels = 0;
        for (int x = 30; x < 38; ++x)
            artworkPixels += image.getPixelAt (x, 300) != (light ? lightFill : darkFill) ? 1 : 0;
        EXPECT_GT (artworkPixels, 0) << label;

        // The settings page has its own fill and artwork.
        click (view->settings);
        const auto settingsImage = view->snapshot();
        EXPECT_EQ (settingsImage.getPixelAt (10, 300), light ? lightFill : darkFill) << label;
        EXPECT_NE (settingsImage.getPixelAt (78, 260), bar) << "the meters are hidden";
    }
}

TEST_F (EditorTest, OpeningAndClosingWhileTheAudioThreadRunsIsSafe)
{
    processor.prepareToPlay (44100.0, 256);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio (
        [&]
        {
            auto buffer =
                makeBuffer (2, 256, [] (int, int i) { return 0.5f * std::sin (0.05f * static_cast<float> (i)); });
            const auto input = buffer;
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                buffer.makeCopyOf (input, true);
                processor.processBlock (buffer, midi);
                ++blocks;
            }
        });

    for (int round = 0; round < 6; ++round)
    {
        openAt (150 + 50 * round, round % 2 == 0 ? DesignMode::Light : DesignMode::Dark);
        pump (100);

        const auto meters = childrenOfType<KelVerticalMeter> (view->motorPage);
        ASSERT_EQ (meters.size(), 2u);

        // A loaded machine may delay the first timer tick; give it time, not a fixed slot.
        for (int waited = 0; meters[0]->level <= -60.0f && waited < 5000; waited += 20)
            pump (20);

        EXPECT_GT (meters[0]->level, -60.0f) << "the timer carried the running level into the meter";

        click (view->design);
        view->snapshot();
        click (view->settings);

        view.reset();
        editor.reset();
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (soundsDark (processor), processor.getDesignMode() == DesignMode::Dark);
}

//==============================================================================
namespace
{
/** The settings page on its own, as the editor builds it. */
class SettingsPageTest : public EditorTest
{
protected:
    struct Parts
    {
        juce::Slider& windowSize;
        juce::Slider& design;
        juce::TextButton& save;
        juce::TextButton& reset;
        juce::DrawableButton& maker;
        juce::Label& version;
    };

    static Parts partsOf (KelSettingsPanel& page)
    {
        const auto sliders = childrenOfType<juce::Slider> (page);
        return {*sliders.at (0),
                *sliders.at (1),
                buttonCaptioned<juce::TextButton> (page, "SAVE"),
                buttonCaptioned<juce::TextButton> (page, "RESET"),
                buttonNamed<juce::DrawableButton> (page, "TarvoButton"),
                *childrenOfType<juce::Label> (page).at (0)};
    }

    static void writeSettings (const juce::String& width, const juce::String& design)
    {
        settingsFolder().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                     "  <VALUE name=\"windowSizeGlobal\" val=\""
                                                     + width + "\"/>\n  <VALUE name=\"designModeGlobal\" val=\""
                                                     + design + "\"/>\n</PROPERTIES>\n"));
    }

    static std::map<juce::String, juce::String> storedValues()
    {
        std::map<juce::String, juce::String> values;

        if (const auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");

        return values;
    }
};
} // namespace

TEST_F (SettingsPageTest, LaysOutOnTheReferenceGrid)
{
    const auto shownDesign = processor.getDesignMode();
    KelSettingsPanel page (processor, shownDesign);
    const auto parts = partsOf (page);

    page.setSize (300, 900);
    EXPECT_EQ (parts.windowSize.getBounds(), juce::Rectangle<int> (25, 212, 250, 25));
    EXPECT_EQ (parts.design.getBounds(), juce::Rectangle<int> (25, 338, 250, 25));
    EXPECT_EQ (parts.reset.getBounds(), juce::Rectangle<int> (50, 425, 94, 25));
    EXPECT_EQ (parts.save.getBounds(), juce::Rectangle<int> (156, 425, 94, 25));
    EXPECT_EQ (parts.maker.getBounds(), juce::Rectangle<int> (119, 625, 62, 94));
    EXPECT_EQ (parts.version.getBounds(), juce::Rectangle<int> (50, 850, 200, 25));
    EXPECT_FLOAT_EQ (parts.version.getFont().getHeight(), 12.0f);

    page.setSize (150, 450);
    EXPECT_EQ (parts.windowSize.getBounds(), juce::Rectangle<int> (0, 106, 150, 12));
    EXPECT_EQ (parts.save.getBounds(), juce::Rectangle<int> (78, 212, 47, 12));
    EXPECT_FLOAT_EQ (parts.version.getFont().getHeight(), 6.0f);
}

TEST_F (SettingsPageTest, ShowsTheStoredPreferences)
{
    struct Row
    {
        const char* width;
        const char* design;
        double expectedWidth;
        double expectedDesign;
    };

    const Row rows[] = {
        {nullptr, nullptr, 200.0, 0.0}, // no settings file
        {"345", "Dark", 345.0, 1.0},
        {"347", "dark", 345.0, 0.0},
        {"1000", "DARK", 600.0, 0.0},
        {"100", "Light", 150.0, 0.0},
        {"wide", "", 150.0, 0.0},
        {"1e9999999999", "Dark", 600.0, 1.0}, // exponents past an int saturate
        {"-1e9999999999", "Dark", 150.0, 1.0},
    };

    for (const auto& row : rows)
    {
        settingsFolder().deleteRecursively();

        if (row.width != nullptr)
            writeSettings (row.width, row.design);

        MurelAudioProcessor fresh;
        const auto shownDesign = fresh.getDesignMode();
        KelSettingsPanel page (fresh, shownDesign);
        const auto parts = partsOf (page);
        const auto label = ::testing::Message() << (row.width != nullptr ? row.width : "none") << " "
                                                << (row.design != nullptr ? row.design : "none");

        EXPECT_DOUBLE_EQ (parts.windowSize.getValue(), row.expectedWidth) << label;
        EXPECT_DOUBLE_EQ (parts.design.getValue(), row.expectedDesign) << label;
    }

    // The default width sits at the middle of the track.
    settingsFolder().deleteRecursively();
    const auto shownDesign = processor.getDesignMode();
    KelSettingsPanel page (processor, shownDesign);
    EXPECT_NEAR (partsOf (page).windowSize.valueToProportionOfLength (200.0), 0.5, 1.0e-9);
}

TEST_F (SettingsPageTest, SaveWritesBothPreferencesAndResetWritesNothing)
{
    openAt (200, DesignMode::Light);
    click (view->settings);
    const auto parts = partsOf (view->settingsPage);

    parts.windowSize.setValue (345.0);
    parts.design.setValue (1.0);
    click (parts.reset);

    EXPECT_DOUBLE_EQ (parts.windowSize.getValue(), 200.0);
    EXPECT_DOUBLE_EQ (parts.design.getValue(), 0.0);
    EXPECT_FALSE (settingsFile().exists()) << "RESET saves nothing";

    parts.windowSize.setValue (345.0);
    parts.design.setValue (1.0);
    click (parts.save);

    auto stored = storedValues();
    EXPECT_EQ (stored["windowSizeGlobal"], "345");
    EXPECT_EQ (stored["designModeGlobal"], "Dark");

    // The open window keeps its own size and design.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 200, 600));
    EXPECT_EQ (processor.getDesignMode(), DesignMode::Light);
    EXPECT_FALSE (soundsDark (processor));

    click (parts.reset);
    click (parts.save);
    stored = storedValues();
    EXPECT_EQ (stored["windowSizeGlobal"], "200");
    EXPECT_EQ (stored["designModeGlobal"], "Light");

    // A new instance starts from what was saved.
    parts.windowSize.setValue (420.0);
    parts.design.setValue (1.0);
    click (parts.save);
    MurelAudioProcessor next;
    EXPECT_EQ (next.getWindowWidth(), 420);
    EXPECT_EQ (next.getDesignMode(), DesignMode::Dark);
}

TEST_F (SettingsPageTest, FollowsTheDesignAndShowsTheVersion)
{
    openAt (300, DesignMode::Light);
    click (view->settings);
    const auto parts = partsOf (view->settingsPage);
    const auto cup = [] (DesignMode mode)
    { return icon (BinaryData::murelbuymeacoffeen_svg, BinaryData::murelbuymeacoffeen_svgSize, foreground (mode)); };

    const auto lines = juce::StringArray::fromLines (parts.version.getText());
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "version: 1.0.2");
    EXPECT_TRUE (lines[1].startsWith (juce::String (MUREL_MAKER_URL) + " (")) << lines[1];
    EXPECT_TRUE (lines[1].endsWith (")")) << lines[1];

    // Each line must fit the label unwrapped, or the two lines become three and get clipped.
    const auto textWidth =
        static_cast<float> (parts.version.getBorderSize().subtractedFrom (parts.version.getLocalBounds()).getWidth());
    for (const auto& line : lines)
        EXPECT_LE (Compat::stringWidth (parts.version.getFont(), line), textWidth) << line;
    EXPECT_TRUE (juce::String (MUREL_MAKER_URL).startsWith ("https://"));

    for (const auto mode : {DesignMode::Light, DesignMode::Dark, DesignMode::Light})
    {
        if (processor.getDesignMode() != mode)
            click (view->design);

        EXPECT_TRUE (shows (parts.maker, *cup (mode)));
        EXPECT_EQ (parts.version.findColour (juce::Label::textColourId), foreground (mode));
        EXPECT_EQ (view->snapshot().getPixelAt (10, 100), mode == DesignMode::Light ? lightFill : darkFill);
        EXPECT_EQ (view->tabs.getCurrentTabIndex(), 1);
    }
}
