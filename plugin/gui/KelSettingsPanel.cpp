#include "gui/KelSettingsPanel.h"

#include "BinaryData.h"
#include "gui/AppTypeface.h"
#include "gui/KelColours.h"
#include "gui/KelDrawables.h"
#include "gui/KelLayout.h"
#include "gui/KelLookAndFeel.h"
#include "state/KelNumberText.h"
#include "state/KelSettingsStore.h"

namespace
{
using KelLayout::Box;
using KelLayout::nearest;

/** The page on the 300 x 900 grid. Every coordinate rounds to the nearest
    pixel, halves to the even one.
*/
namespace Grid
{
/** The sliders' track columns; each slider reaches the look and feel's thumb
    radius (which does not scale) beyond its track on both sides.
*/
constexpr Box windowSizeTrack{nearest (50), nearest (212.5), nearest (200), nearest (25)};
constexpr Box designModeTrack{nearest (50), nearest (337.5), nearest (200), nearest (25)};

constexpr Box resetButton{nearest (50), nearest (425), nearest (93.75), nearest (25)};
// 156.25 rounds to 156 and 93.75 to 94, so this button ends at 250, level with the right end of
// the tracks, and leaves 12 after the reset button's end at 144.
constexpr Box saveButton{nearest (156.25), nearest (425), nearest (93.75), nearest (25)};
constexpr Box makerButton{nearest (118.75), nearest (625), nearest (62.5), nearest (93.75)};
constexpr Box versionLine{nearest (50), nearest (850), nearest (200), nearest (25)};

/** The version line's text height on the reference grid. */
constexpr float versionTextHeight = 12.0f;
} // namespace Grid
} // namespace

KelSettingsPanel::KelSettingsPanel (KelEditorHost& editorHost, const DesignMode& mode) :
    host (editorHost), designMode (mode)
{
    lightBackground = KelDrawables::load (BinaryData::murelbgwhiteback_svg, BinaryData::murelbgwhiteback_svgSize);
    darkBackground = KelDrawables::load (BinaryData::murelbgblackback_svg, BinaryData::murelbgblackback_svgSize);

    windowSizeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    windowSizeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    windowSizeSlider.setRange (EditorSize::minWidth, EditorSize::maxWidth, 5.0);
    // ln (0.5) / ln (50 / 450): puts the default width of 200 at the middle of the track.
    windowSizeSlider.setSkewFactor (0.3154648767857287, false);
    // The file may hold anything; the slider gets a width it can show.
    const auto storedWidth = KelNumberText::toDouble (
        host.loadSetting (KelSettingsStore::windowSizeKey, EditorSize::defaultWidth).toString());
    windowSizeSlider.setValue (juce::jlimit (static_cast<double> (EditorSize::minWidth),
                                             static_cast<double> (EditorSize::maxWidth),
                                             storedWidth),
                               juce::sendNotificationAsync);
    addAndMakeVisible (windowSizeSlider);
    windowSizeSlider.setTextValueSuffix (" px");
    windowSizeSlider.setTitle ("Window size at startup");
    windowSizeSlider.setDescription ("The width in pixels that new instances open at, stored by Save");

    designModeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    designModeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    designModeSlider.setRange (0.0, 1.0, 1.0);
    const auto storedDesign = Utils::designModeFromText (
        host.loadSetting (KelSettingsStore::designModeKey, Utils::lightDesignText).toString());
    designModeSlider.setValue (storedDesign == DesignMode::Dark ? 1.0 : 0.0, juce::sendNotificationAsync);
    addAndMakeVisible (designModeSlider);
    designModeSlider.textFromValueFunction = [] (double value)
    { return value < 0.5 ? juce::String (Utils::lightDesignText) : juce::String (Utils::darkDesignText); };
    designModeSlider.setTitle ("Design at startup");
    designModeSlider.setDescription ("The design, Light or Dark, that new instances open with, stored by Save");

    setUpTextButton (saveButton, "SAVE", "Save settings", "Stores the window size and design for new instances");
    setUpTextButton (resetButton,
                     "RESET",
                     "Reset settings",
                     "Returns both settings to their defaults; nothing is stored until Save");

    makerButton =
        std::make_unique<KelFocusRing<juce::DrawableButton>> ("TarvoButton", juce::DrawableButton::ImageFitted);
    donationIcon = KelDrawables::load (BinaryData::murelbuymeacoffeen_svg, BinaryData::murelbuymeacoffeen_svgSize);
    addAndMakeVisible (*makerButton);
    makerButton->setEdgeIndent (0);
    makerButton->addListener (this);
    makerButton->addKeyListener (&buttonKeys);
    makerButton->setTitle ("Maker's site");
    makerButton->setTooltip (juce::String ("Visit ") + MUREL_MAKER_URL);
    makerButton->setDescription (juce::String ("Opens ") + MUREL_MAKER_URL + " in the web browser");

    versionLabel.setText (getVersionText(), juce::dontSendNotification);
    versionLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (versionLabel);

    updateDesignMode();
}

// buttonKeys is declared before the buttons, so it is destroyed after them and is still valid
// while it is detached here.
KelSettingsPanel::~KelSettingsPanel()
{
    makerButton->removeListener (this);
    makerButton->removeKeyListener (&buttonKeys);
    saveButton.removeKeyListener (&buttonKeys);
    resetButton.removeKeyListener (&buttonKeys);
}

void KelSettingsPanel::paint (juce::Graphics& g)
{
    KelDrawables::paintPage (g, getLocalBounds(), designMode, lightBackground.get(), darkBackground.get());
}

void KelSettingsPanel::resized()
{
    const auto page = getLocalBounds();

    windowSizeSlider.setBounds (Grid::windowSizeTrack.scaledTo (page).expanded (KelLookAndFeel::sliderThumbRadius, 0));
    designModeSlider.setBounds (Grid::designModeTrack.scaledTo (page).expanded (KelLookAndFeel::sliderThumbRadius, 0));
    resetButton.setBounds (Grid::resetButton.scaledTo (page));
    saveButton.setBounds (Grid::saveButton.scaledTo (page));
    makerButton->setBounds (Grid::makerButton.scaledTo (page));

    const auto font = Utils::loadFont (static_cast<float> (page.getWidth()) * Grid::versionTextHeight
                                       / static_cast<float> (KelLayout::referenceWidth));

    if (font != versionLabel.getFont())
        versionLabel.setFont (font);

    versionLabel.setBounds (Grid::versionLine.scaledTo (page));
}

void KelSettingsPanel::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        const auto design =
            Compat::approximatelyEqual (designModeSlider.getValue(), 0.0) ? DesignMode::Light : DesignMode::Dark;
        // The slider works in doubles; the setting is stored as a whole number of pixels.
        host.saveSetting (KelSettingsStore::windowSizeKey, juce::roundToInt (windowSizeSlider.getValue()));
        host.saveSetting (KelSettingsStore::designModeKey, Utils::designModeToText (design));
    }
    else if (button == &resetButton)
    {
        windowSizeSlider.setValue (EditorSize::defaultWidth, juce::sendNotificationAsync);
        designModeSlider.setValue (0.0, juce::sendNotificationAsync);
    }
    else if (button == makerButton.get())
    {
        juce::URL (MUREL_MAKER_URL).launchInDefaultBrowser();
    }
}

void KelSettingsPanel::updateDesignMode()
{
    // Recolour before setImages: the button copies what it is given, so a later recolour would not
    // reach it.
    KelColours::recolourIcon (donationIcon, designMode);

    // The button keeps its own copy; donationIcon stays the master for the next change.
    makerButton->setImages (donationIcon.get());

    versionLabel.setColour (juce::Label::textColourId, KelColours::ink (designMode));
    // paint chooses the background from the current design, so the page has to be redrawn to show
    // the change.
    repaint();
}

// Two lines of text: at the reference size they take about 2 x 12 = 24 of the version line's 25
// units of height.
juce::String KelSettingsPanel::getVersionText()
{
    return juce::String ("version: ") + JucePlugin_VersionString + "\n" + MUREL_MAKER_URL + " (sound tools)";
}

void KelSettingsPanel::setUpTextButton (TextButton& button,
                                        const juce::String& text,
                                        const juce::String& title,
                                        const juce::String& description)
{
    button.setButtonText (text);
    button.setTitle (title);
    button.setDescription (description);
    button.setTooltip (description);
    // One key listener serves all three buttons. Each registration is paired with a removal in the
    // destructor, so a further button set up here needs one there too.
    button.addKeyListener (&buttonKeys);
    // The look and feel draws from the design instead; these are the fallback.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    addAndMakeVisible (button);
    button.addListener (this);
}
