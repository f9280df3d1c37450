#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/KelEditorHost.h"
#include "gui/KelButtonKeys.h"
#include "gui/KelFocusRing.h"
#include "gui/KelSlider.h"

#include <memory>

/** The editor's second page: the startup preferences (window size and design)
    that new instances take from the per-user settings file, saved only on
    SAVE, plus the version line and the maker's button.
*/
class KelSettingsPanel : public juce::Component, public juce::Button::Listener
{
public:
    KelSettingsPanel (KelEditorHost& host, const DesignMode& mode);
    ~KelSettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Recolours the icon and the label for the current design. The sliders and
        buttons follow the look and feel, which the editor updates first.
    */
    void updateDesignMode();

private:
    using TextButton = KelFocusRing<juce::TextButton>;

    static juce::String getVersionText();

    void setUpTextButton (TextButton& button,
                          const juce::String& text,
                          const juce::String& title,
                          const juce::String& description);

    KelEditorHost& host;
    const DesignMode& designMode;

    std::unique_ptr<juce::Drawable> darkBackground;
    std::unique_ptr<juce::Drawable> lightBackground;

    KelButtonKeys buttonKeys;
    KelSlider windowSizeSlider;
    KelSlider designModeSlider;
    TextButton saveButton;
    TextButton resetButton;

    std::unique_ptr<juce::Drawable> donationIcon;
    std::unique_ptr<KelFocusRing<juce::DrawableButton>> makerButton;
    juce::Label versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSettingsPanel)
};
