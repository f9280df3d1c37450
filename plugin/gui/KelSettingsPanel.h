#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "MurelAudioProcessor.h"
#include "gui/AppTypeface.h"
#include "gui/KelButtonKeys.h"
#include "gui/KelColours.h"
#include "gui/KelFocusRing.h"
#include "gui/KelSlider.h"
#include "state/KelNumberText.h"

#include <memory>

/** The editor's second page: the startup preferences (window size and design)
    that new instances take from the per-user settings file, saved only on
    SAVE, plus the version line and the maker's button.
*/
class KelSettingsPanel : public juce::Component,
                         public juce::Button::Listener
{
public:
    KelSettingsPanel (MurelAudioProcessor& p, const DesignMode& mode) :
        audioProcessor (p),
        designMode (mode)
    {
        lightBackground = juce::Drawable::createFromImageData (BinaryData::murelbgwhiteback_svg, static_cast<size_t> (BinaryData::murelbgwhiteback_svgSize));
        darkBackground = juce::Drawable::createFromImageData (BinaryData::murelbgblackback_svg, static_cast<size_t> (BinaryData::murelbgblackback_svgSize));

        windowSizeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        windowSizeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        windowSizeSlider.setRange (EditorSize::minWidth, EditorSize::maxWidth, 5.0);
        // ln (0.5) / ln (50 / 450): puts the default width of 200 at the middle of the track.
        windowSizeSlider.setSkewFactor (0.3154648767857287, false);
        // The file may hold anything; the slider gets a width it can show.
        const auto storedWidth = KelNumberText::toDouble (audioProcessor.loadSetting (KelSettingsStore::windowSizeKey, EditorSize::defaultWidth).toString());
        windowSizeSlider.setValue (juce::jlimit (static_cast<double> (EditorSize::minWidth), static_cast<double> (EditorSize::maxWidth), storedWidth),
                                   juce::sendNotificationAsync);
        addAndMakeVisible (windowSizeSlider);
        windowSizeSlider.setTextValueSuffix (" px");
        windowSizeSlider.setTitle ("Window size at startup");
        windowSizeSlider.setDescription ("The width in pixels that new instances open at, stored by Save");

        designModeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        designModeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        designModeSlider.setRange (0.0, 1.0, 1.0);
        const auto storedDesign = Utils::designModeFromText (audioProcessor.loadSetting (KelSettingsStore::designModeKey, Utils::lightDesignText).toString());
        designModeSlider.setValue (storedDesign == DesignMode::Dark ? 1.0 : 0.0, juce::sendNotificationAsync);
        addAndMakeVisible (designModeSlider);
        designModeSlider.textFromValueFunction = [] (double value)
        { return value < 0.5 ? juce::String (Utils::lightDesignText) : juce::String (Utils::darkDesignText); };
        designModeSlider.setTitle ("Design at startup");
        designModeSlider.setDescription ("The design, Light or Dark, that new instances open with, stored by Save");

        setUpTextButton (saveButton, "SAVE", "Save settings", "Stores the window size and design for new instances");
        setUpTextButton (resetButton, "RESET", "Reset settings", "Returns both settings to their defaults; nothing is stored until Save");

        makerButton = std::make_unique<KelFocusRing<juce::DrawableButton>> ("TarvoButton", juce::DrawableButton::ImageFitted);
        donationIcon = juce::Drawable::createFromImageData (BinaryData::murelbuymeacoffeen_svg, static_cast<size_t> (BinaryData::murelbuymeacoffeen_svgSize));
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

    ~KelSettingsPanel() override
    {
        makerButton->removeListener (this);
        makerButton->removeKeyListener (&buttonKeys);
        saveButton.removeKeyListener (&buttonKeys);
        resetButton.removeKeyListener (&buttonKeys);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (KelColours::background (designMode));

        if (auto* background = designMode == DesignMode::Light ? lightBackground.get() : darkBackground.get())
            background->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    void resized() override
    {
        const auto w = getWidth();
        const auto h = getHeight();

        // Positions come from a 300 x 900 grid; halves round to the even neighbour.
        const auto x = [w] (double reference)
        { return juce::roundToInt (reference * w / 300.0); };
        const auto y = [h] (double reference)
        { return juce::roundToInt (reference * h / 900.0); };

        const auto x0 = x (50.0);
        const auto wide = x (200.0);
        const auto rowHeight = y (25.0);

        // The look and feel's thumb radius of 25 insets the track by 25 px on each
        // side, so the sliders are 50 px wider than the track column.
        windowSizeSlider.setBounds (x0 - 25, y (212.5), wide + 50, rowHeight);
        designModeSlider.setBounds (x0 - 25, y (337.5), wide + 50, rowHeight);

        saveButton.setBounds (x (156.25), y (425.0), x (93.75), rowHeight);
        resetButton.setBounds (x0, y (425.0), x (93.75), rowHeight);

        makerButton->setBounds (x (118.75), y (625.0), x (62.5), y (93.75));

        const auto font = Utils::loadFont (static_cast<float> (w) * 12.0f / 300.0f);

        if (font != versionLabel.getFont())
            versionLabel.setFont (font);

        versionLabel.setBounds (x0, y (850.0), wide, rowHeight);
    }

    void buttonClicked (juce::Button* button) override
    {
        if (button == &saveButton)
        {
            const auto design = Compat::approximatelyEqual (designModeSlider.getValue(), 0.0) ? DesignMode::Light : DesignMode::Dark;
            audioProcessor.saveSetting (KelSettingsStore::windowSizeKey, juce::roundToInt (windowSizeSlider.getValue()));
            audioProcessor.saveSetting (KelSettingsStore::designModeKey, Utils::designModeToText (design));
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

    /** Recolours the icon and the label for the current design. The sliders and
        buttons follow the look and feel, which the editor updates first.
    */
    void updateDesignMode()
    {
        KelColours::recolourIcon (donationIcon, designMode);

        // The button keeps its own copy; donationIcon stays the master for the next change.
        makerButton->setImages (donationIcon.get());

        versionLabel.setColour (juce::Label::textColourId, KelColours::ink (designMode));
        repaint();
    }

    static juce::String getVersionText()
    {
        return juce::String ("version: ") + JucePlugin_VersionString + "\n" + MUREL_MAKER_URL + " (sound tools)";
    }

private:
    void setUpTextButton (KelFocusRing<juce::TextButton>& button, const juce::String& text, const juce::String& title, const juce::String& description)
    {
        button.setButtonText (text);
        button.setTitle (title);
        button.setDescription (description);
        button.setTooltip (description);
        button.addKeyListener (&buttonKeys);
        // The look and feel draws from the design instead; these are the fallback.
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        addAndMakeVisible (button);
        button.addListener (this);
    }

    MurelAudioProcessor& audioProcessor;
    const DesignMode& designMode;

    std::unique_ptr<juce::Drawable> darkBackground;
    std::unique_ptr<juce::Drawable> lightBackground;

    KelButtonKeys buttonKeys;
    KelSlider windowSizeSlider;
    KelSlider designModeSlider;
    KelFocusRing<juce::TextButton> saveButton;
    KelFocusRing<juce::TextButton> resetButton;

    std::unique_ptr<juce::Drawable> donationIcon;
    std::unique_ptr<KelFocusRing<juce::DrawableButton>> makerButton;
    juce::Label versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSettingsPanel)
};
