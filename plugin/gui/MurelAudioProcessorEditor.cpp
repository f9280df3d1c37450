#include "MurelAudioProcessorEditor.h"

#include "BinaryData.h"
#include "gui/KelColours.h"
#include "gui/KelDrawables.h"
#include "common/EditorSize.h"
#include "gui/KelLayout.h"

#include <cmath>

namespace
{
using KelLayout::Box;
using KelLayout::nearest;

/** The buttons over the pages' top edge, on the 300 x 900 grid; coordinates
    round down unless marked. Both design buttons are centred on (150, 50); the
    Light design's is a third the size.
*/
namespace Grid
{
constexpr Box logoButton{25, 35, 50, 30};
constexpr Box settingsButton{225, nearest (37.5), 25, 25};
constexpr Box lightDesignButton{145, 45, 10, 10};
constexpr Box darkDesignButton{135, 35, 30, 30};
} // namespace Grid

/** The largest 1 : 3 page that fits in `area`, centred in it. A host may give
    the window any size, past the constrainer (a window manager resizing the
    host's window, say): the whole page still shows, on the page fill.
*/
juce::Rectangle<int> pageWithin (juce::Rectangle<int> area)
{
    const auto width = juce::jmin (area.getWidth(), area.getHeight() / EditorSize::heightPerWidth);
    return area.withSizeKeepingCentre (width, EditorSize::heightPerWidth * width);
}
} // namespace

MurelAudioProcessorEditor::MurelAudioProcessorEditor (juce::AudioProcessor& p, KelEditorHost& editorHost) :
    juce::AudioProcessorEditor (p), host (editorHost), designMode (editorHost.getDesignMode())
{
    // Installed before any child exists, so every child draws through it from the start.
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setDesignMode (designMode);

    // The pages stay ours: the tabbed component only refers to them.
    motorPanel = std::make_unique<KelMotorPanel> (host, designMode);
    tabs.addTab ("Motor Control", juce::Colours::transparentBlack, motorPanel.get(), false);
    settingsPanel = std::make_unique<KelSettingsPanel> (host, designMode);
    tabs.addTab ("Settings Control", juce::Colours::transparentBlack, settingsPanel.get(), false);
    // No visible tabs: the settings button switches pages.
    tabs.setTabBarDepth (0);
    addAndMakeVisible (tabs);

    logoButton = std::make_unique<juce::DrawableButton> ("TarvoButton", juce::DrawableButton::ImageFitted);
    logoImage = KelDrawables::load (BinaryData::murelicotarvo_svg, BinaryData::murelicotarvo_svgSize);
    addAndMakeVisible (*logoButton);
    logoButton->setEdgeIndent (0);

    darkModeImage = KelDrawables::load (BinaryData::murelicodark_svg, BinaryData::murelicodark_svgSize);
    lightModeImage = KelDrawables::load (BinaryData::murelicolight_svg, BinaryData::murelicolight_svgSize);

    // The sun is shown only on the dark background, so it is made white once here.
    if (lightModeImage != nullptr)
        lightModeImage->replaceColour (juce::Colours::black, juce::Colours::white);

    designModeButton = std::make_unique<IconButton> ("DesignModeButton", juce::DrawableButton::ImageFitted);
    addAndMakeVisible (*designModeButton);
    designModeButton->setEdgeIndent (0);
    designModeButton->addListener (this);

    settingsButton = std::make_unique<IconButton> ("SettingsButton", juce::DrawableButton::ImageFitted);
    menuImage = KelDrawables::load (BinaryData::murelicohamb_svg, BinaryData::murelicohamb_svgSize);
    closeImage = KelDrawables::load (BinaryData::murelicox_svg, BinaryData::murelicox_svgSize);
    addAndMakeVisible (*settingsButton);
    settingsButton->setEdgeIndent (0);
    settingsButton->addListener (this);

    // A stored width may be anything a project or settings file says: bring it
    // within the limits before any arithmetic on it.
    const auto width = juce::jlimit (EditorSize::minWidth, EditorSize::maxWidth, host.getWindowWidth());
    setSize (width, EditorSize::heightPerWidth * width);
    setResizable (true, true);
    // The processor keeps the stored width until the first real resize, because
    // isInitialised is still false.
    setResizeLimits (EditorSize::minWidth,
                     EditorSize::heightPerWidth * EditorSize::minWidth,
                     EditorSize::maxWidth,
                     EditorSize::heightPerWidth * EditorSize::maxWidth);
    getConstrainer()->setFixedAspectRatio (1.0 / EditorSize::heightPerWidth);

    // The logo only names the maker: assistive technology reads it, Tab passes it by.
    logoButton->setTitle (juce::URL (MUREL_MAKER_URL).getDomain());
    logoButton->setTooltip (MUREL_MAKER_URL);
    logoButton->setDescription ("The maker's logo");
    logoButton->setWantsKeyboardFocus (false);

    designModeButton->addKeyListener (&buttonKeys);
    settingsButton->addKeyListener (&buttonKeys);

    // The pages fill the window from the top, so without an order they would
    // come before the buttons that sit over their top edge.
    logoButton->setExplicitFocusOrder (1);
    designModeButton->setExplicitFocusOrder (2);
    settingsButton->setExplicitFocusOrder (3);
    tabs.setExplicitFocusOrder (4);

    // The editor itself holds the focus until Tab hands it to the first
    // control; Tab then walks on to whatever else the window holds.
    setWantsKeyboardFocus (true);

    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);

    updateDesignMode();
    host.getDesignChanges().addChangeListener (this);
    isInitialised = true;
}

MurelAudioProcessorEditor::~MurelAudioProcessorEditor()
{
    cancelPendingUpdate();
    host.getDesignChanges().removeChangeListener (this);
    tooltipWindow.reset();
    setLookAndFeel (nullptr);
    designModeButton->removeListener (this);
    settingsButton->removeListener (this);
    designModeButton->removeKeyListener (&buttonKeys);
    settingsButton->removeKeyListener (&buttonKeys);
}

void MurelAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (KelColours::background (designMode)); }

void MurelAudioProcessorEditor::resized()
{
    const auto page = pageWithin (getLocalBounds());
    const auto w = page.getWidth();

    // Construction sizes the window before every child exists.
    if (logoButton == nullptr || settingsButton == nullptr || designModeButton == nullptr)
        return;

    logoButton->setBounds (Grid::logoButton.scaledTo (page));
    settingsButton->setBounds (Grid::settingsButton.scaledTo (page));
    designModeButton->setBounds (
        (designMode == DesignMode::Light ? Grid::lightDesignButton : Grid::darkDesignButton).scaledTo (page));

    tabs.setBounds (page);

    // Only a change of size is the user's: laying out again for a new design
    // must not overwrite a width that a restored state has just brought, and
    // a window manager's late report of the fit's sizes is not a choice.
    if (w > 0 && isInitialised && w != laidOutWidth && w != widthBeforeFit && w != fittedWidth)
    {
        host.setWindowWidth (juce::jlimit (EditorSize::minWidth, EditorSize::maxWidth, w));
        widthBeforeFit = fittedWidth = 0;
    }

    laidOutWidth = w;
}

void MurelAudioProcessorEditor::parentHierarchyChanged()
{
    // Only once the window is shown is it known which display it is on.
    fitWithinDisplay();
    takeFocusWhenShown();
}

void MurelAudioProcessorEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    fitWithinDisplay();
    triggerAsyncUpdate();
}

void MurelAudioProcessorEditor::handleAsyncUpdate() { fitWithinDisplay(); }

void MurelAudioProcessorEditor::takeFocusWhenShown()
{
    auto* peer = getPeer();

    // A host's window that does not have the keyboard keeps it: the focus
    // comes to the editor when the window gets it.
    if (peer == nullptr || ! isShowing() || ! peer->isFocused())
        return;

    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

void MurelAudioProcessorEditor::focusGained (juce::Component::FocusChangeType cause)
{
    updateWantsFocus();

    // Tab coming round from the window's other controls: the editor is no
    // stop of its own, its first control is.
    if (cause == juce::Component::focusChangedByTabKey)
        focusControlAtEnd (true);
}

void MurelAudioProcessorEditor::focusLost (juce::Component::FocusChangeType) { updateWantsFocus(); }

void MurelAudioProcessorEditor::focusOfChildComponentChanged (juce::Component::FocusChangeType) { updateWantsFocus(); }

void MurelAudioProcessorEditor::updateWantsFocus()
{
    setWantsKeyboardFocus (hasKeyboardFocus (false) || ! hasKeyboardFocus (true));
}

bool MurelAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Only while the window itself holds the focus: from a control, Tab is
    // the framework's to move on.
    if (! key.isKeyCode (juce::KeyPress::tabKey) || ! hasKeyboardFocus (false))
        return false;

    return focusControlAtEnd (! key.getModifiers().isShiftDown());
}

bool MurelAudioProcessorEditor::focusControlAtEnd (bool first)
{
    const auto controls = createKeyboardFocusTraverser()->getAllComponents (this);

    if (controls.empty())
        return false;

    KelKeyboardFocus::moveTo (first ? *controls.front() : *controls.back());
    return true;
}

void MurelAudioProcessorEditor::fitWithinDisplay()
{
    if (getPeer() == nullptr)
        return;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (getScreenBounds());

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return;

    // A wide stored width makes a window taller than the screen, with the knobs
    // out of reach: show the largest width that fits, never below the minimum.
    // What a window holds around the editor (the Standalone's bar) needs room
    // too. The display's area is in the window's units; a host's scale makes
    // each of the editor's pixels that many of the window's.
    const auto* window = getTopLevelComponent();
    const auto heightInWindow = window != nullptr ? window->getLocalArea (this, getLocalBounds()).getHeight() : getHeight();
    const auto around = window != nullptr && window != this ? juce::jmax (0, window->getHeight() - heightInWindow) : 0;
    const auto hostScale = (double) std::sqrt (std::abs (getTransform().getDeterminant()));
    const auto room = (display->userArea.getHeight() - around) / (hostScale > 0.0 ? hostScale : 1.0);
    const auto largest = juce::jlimit (EditorSize::minWidth,
                                       EditorSize::maxWidth,
                                       (int) std::floor (room / EditorSize::heightPerWidth));

    // The new limits also shrink the window. That is not the user's resize:
    // the stored width stays, for when a larger screen shows it.
    const juce::ScopedValueSetter<bool> keepStoredWidth (isInitialised, false);
    const auto before = laidOutWidth;
    setResizeLimits (EditorSize::minWidth,
                     EditorSize::heightPerWidth * EditorSize::minWidth,
                     largest,
                     EditorSize::heightPerWidth * largest);

    // Fitted again without a change (shown once more): the last fit's sizes stand.
    if (laidOutWidth != before)
    {
        widthBeforeFit = before;
        fittedWidth = laidOutWidth;
    }
}

void MurelAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == designModeButton.get())
    {
        const auto newMode = designMode == DesignMode::Light ? DesignMode::Dark : DesignMode::Light;

        // The sound follows the look.
        host.setDesignMode (newMode);
        showDesign (newMode);
    }
    else if (button == settingsButton.get())
    {
        const auto newIndex = tabs.getCurrentTabIndex() == 0 ? 1 : 0;
        const auto hadFocus = settingsButton->hasKeyboardFocus (false);
        const auto hadRing = settingsButton->isShowingFocusRing();
        tabs.setCurrentTabIndex (newIndex);

        // Showing a page hands it the focus; keep it on the button, so that
        // the key that opened the page closes it again.
        if (hadRing)
            settingsButton->grabFocusFromKeyboard();
        else if (hadFocus)
            settingsButton->grabKeyboardFocus();

        settingsButton->setImages (newIndex == 1 ? closeImage.get() : menuImage.get());
        updateButtonTexts();
    }
}

void MurelAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Read now, on the message thread: the latest design wins, however many
    // changes were folded into this one message.
    if (const auto latest = host.getDesignMode(); latest != designMode)
        showDesign (latest);
}

void MurelAudioProcessorEditor::showDesign (DesignMode newMode)
{
    designMode = newMode;
    lookAndFeel.setDesignMode (newMode);
    settingsPanel->updateDesignMode();
    updateDesignMode();
}

void MurelAudioProcessorEditor::updateDesignMode()
{
    const auto light = designMode == DesignMode::Light;

    resized();
    repaint();

    // The button shows the design that a click would switch to.
    designModeButton->setImages (light ? darkModeImage.get() : lightModeImage.get());

    KelColours::recolourIcon (logoImage, designMode);
    logoButton->setImages (logoImage.get());

    KelColours::recolourIcon (menuImage, designMode);
    KelColours::recolourIcon (closeImage, designMode);
    settingsButton->setImages (tabs.getCurrentTabIndex() != 0 ? closeImage.get() : menuImage.get());
    updateButtonTexts();
}

void MurelAudioProcessorEditor::updateButtonTexts()
{
    const auto light = designMode == DesignMode::Light;
    const auto designTitle = juce::String ("Design: ") + Utils::designModeToText (designMode);
    designModeButton->setTitle (designTitle);
    designModeButton->setTooltip (designTitle);
    designModeButton->setDescription (juce::String ("Switches to the ") + (light ? "Dark" : "Light")
                                      + " design; the sound's character follows the design");

    const auto onSettings = tabs.getCurrentTabIndex() != 0;
    settingsButton->setTitle (onSettings ? "Back" : "Settings");
    settingsButton->setTooltip (onSettings ? "Back" : "Settings");
    settingsButton->setDescription (onSettings ? "Returns to the controls" : "Shows the startup settings");
}
