#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/KelEditorHost.h"
#include "gui/KelButtonKeys.h"
#include "gui/KelFocusRing.h"
#include "gui/KelLookAndFeel.h"
#include "gui/KelMotorPanel.h"
#include "gui/KelSettingsPanel.h"

#include <memory>

/** The plug-in window: a 1 : 3 strip holding the motor page and the settings
    page (one shown at a time) with the logo, the design toggle and the page
    toggle floating over them. The width and design live in the processor so
    that they survive closing the window; the editor sees the processor only
    through KelEditorHost.
*/
class MurelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::Button::Listener,
                                  private juce::ChangeListener,
                                  private juce::AsyncUpdater
{
public:
    MurelAudioProcessorEditor (juce::AudioProcessor& p, KelEditorHost& host);
    ~MurelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** The host's scale (VST3's content scale, LV2's ui:scaleFactor): the
        editor is drawn at it, and fits the display at it.
    */
    void setScaleFactor (float newScale) override;

    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (juce::Component::FocusChangeType cause) override;
    void focusLost (juce::Component::FocusChangeType cause) override;
    void focusOfChildComponentChanged (juce::Component::FocusChangeType cause) override;
    void buttonClicked (juce::Button* button) override;

private:
    /** The host's design changed (a button, a restored state, any thread). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows `newMode` everywhere: look and feel, pages, buttons. */
    void showDesign (DesignMode newMode);

    /** Brings the buttons' images and the layout into line with the current design. */
    void updateDesignMode();

    /** The names that tooltips and assistive technology give the two buttons
        that change with the design and the page.
    */
    void updateButtonTexts();

    /** Shrinks the window, and the largest size a resize may reach, to the
        height of the display it is shown on at the host's scale, keeping the
        stored width.
    */
    void fitWithinDisplay();

    /** Fits again once a host's change of scale is over: the framework's VST3
        wrapper puts back the editor's earlier size after the scale is set.
    */
    void handleAsyncUpdate() override;

    /** Takes the keyboard focus for the window itself, showing nothing, so
        that the first Tab reaches the controls without a click.
    */
    void takeFocusWhenShown();

    /** The window takes the focus only while no control holds it: a window
        manager's focus event that arrives late must not pull it off a control.
    */
    void updateWantsFocus();

    /** Hands the focus to the first (or last) control, as Tab would; false when there is none. */
    bool focusControlAtEnd (bool first);

    using IconButton = KelFocusRing<juce::DrawableButton>;

    KelEditorHost& host;
    // Declared before every component so that it outlives all of them.
    KelLookAndFeel lookAndFeel;
    // The design on screen: the pages read it as they paint, on the message
    // thread, while a host may change the processor's from another thread.
    DesignMode designMode;
    bool isInitialised = false;
    int laidOutWidth = 0;
    // The widths before and after the last fit to the display, until the
    // user's next resize: a window manager may report either back once the
    // window is shown, and neither is the user's choice.
    int widthBeforeFit = 0;
    int fittedWidth = 0;

    std::unique_ptr<juce::Drawable> logoImage;
    std::unique_ptr<juce::DrawableButton> logoButton;
    std::unique_ptr<juce::Drawable> lightModeImage;
    std::unique_ptr<juce::Drawable> darkModeImage;
    std::unique_ptr<IconButton> designModeButton;
    std::unique_ptr<juce::Drawable> menuImage;
    std::unique_ptr<juce::Drawable> closeImage;
    std::unique_ptr<IconButton> settingsButton;

    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
    std::unique_ptr<KelMotorPanel> motorPanel;
    std::unique_ptr<KelSettingsPanel> settingsPanel;

    KelButtonKeys buttonKeys;
    // Made last, so that it is added after the pages and buttons: the pages
    // must stay the first child, under the buttons that float above them.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MurelAudioProcessorEditor)
};
