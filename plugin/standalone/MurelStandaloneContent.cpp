#include "MurelStandaloneContent.h"

#include "common/EditorSize.h"

namespace
{
constexpr int margin = 6;
constexpr int rowHeight = 24;
constexpr int gap = 4;

// Marked as UTF-8 because juce::String takes a plain char literal to be ASCII.
const juce::String ellipsis = juce::CharPointer_UTF8 ("\xe2\x80\xa6");
} // namespace

MurelStandaloneContent::MurelStandaloneContent (MurelStandaloneHolder& h) :
    holder (h), editor (h.getProcessor().createEditorIfNeeded())
{
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }

    audioSettingsButton.setButtonText ("Audio settings" + ellipsis);
    audioSettingsButton.onClick = [this] { showAudioSettings(); };
    addAndMakeVisible (audioSettingsButton);

    muteButton.setTooltip ("Keeps the input from reaching Murel, so a microphone cannot feed the speakers back");
    muteButton.onClick = [this]
    {
        // The choice goes to the holder first; update() then reads it back, so the tick, the text
        // and the height all show the holder's state.
        holder.setInputMutedByUser (muteButton.getToggleState());
        update();
    };
    addAndMakeVisible (muteButton);

    addChildComponent (muteText);
    addChildComponent (deviceText);

    holder.addChangeListener (this);
    update();
}

MurelStandaloneContent::~MurelStandaloneContent()
{
    // The dialog refers to the device manager, which may go before it would.
    delete audioSettingsWindow.getComponent();

    holder.removeChangeListener (this);

    if (editor != nullptr)
        editor->removeComponentListener (this);
}

// Two names, "Mic" and "Speakers", give: "Mic" could pick up what "Speakers" plays and feed it
// back. Equal names are treated as one device and named once. If either is empty there is no pair
// to describe, so the text leaves the feedback out.
juce::String MurelStandaloneContent::mutedInputText (const MurelStandaloneSettings::DevicePair& devices)
{
    const juce::String untick = "untick \"Mute input\" to hear the input through Murel.";
    const auto quoted = [] (const juce::String& name) { return "\"" + name + "\""; };

    if (devices.input.isEmpty() || devices.output.isEmpty())
        return "Input muted: Murel hears silence. To play through it, " + untick;

    // The devices by the names the system gives them, which the user sees in its settings too.
    const auto feedback =
        devices.input == devices.output
            ? quoted (devices.output) + " could feed what it plays back into its own input"
            : quoted (devices.input) + " could pick up what " + quoted (devices.output) + " plays and feed it back";

    return "Input muted: " + feedback + ". Use headphones, then " + untick;
}

juce::String MurelStandaloneContent::noDeviceText (const juce::String& reason)
{
    // The reason's own full stop is stripped because one is added here: "Device busy." would
    // otherwise end in two.
    return "No sound: " + reason.trim().trimCharactersAtEnd (".") + ". Choose a device under \"Audio settings"
           + ellipsis + "\".";
}

std::unique_ptr<juce::AudioDeviceSelectorComponent> MurelStandaloneContent::createDeviceSelector (
    juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels)
{
    // The minimums of 0 let the user run without an input or an output. Channels are listed as
    // stereo pairs, and the advanced options are not hidden behind a button.
    return std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager,
                                                                 0,
                                                                 maxInputChannels,
                                                                 0,
                                                                 maxOutputChannels,
                                                                 false, // no MIDI inputs
                                                                 false, // no MIDI output
                                                                 true,
                                                                 false);
}

void MurelStandaloneContent::showAudioSettings()
{
    if (audioSettingsWindow != nullptr)
    {
        audioSettingsWindow->toFront (true);
        return;
    }

    auto& processor = holder.getProcessor();
    auto selector = createDeviceSelector (holder.getDeviceManager(),
                                          processor.getTotalNumInputChannels(),
                                          processor.getTotalNumOutputChannels());
    // The dialog takes its size from its content, so this comes before the launch.
    selector->setSize (500, 450);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = "Audio settings";
    options.dialogBackgroundColour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = this;
    audioSettingsWindow = options.launchAsync();
}

// With no text showing this is 6 + 24 + 4 + 24 + 6 = 64; each visible text adds its wrapped height
// and a gap of 4. It depends on which texts are visible, so update() sets both before asking.
int MurelStandaloneContent::barHeightForWidth (int width) const
{
    const auto textWidth = width - 2 * margin;
    auto height = margin + rowHeight + gap + rowHeight + margin;

    for (const auto* text : {&muteText, &deviceText})
        if (text->isVisible())
            height += text->getHeightForWidth (textWidth) + gap;

    return height;
}

void MurelStandaloneContent::update()
{
    muteButton.setToggleState (holder.isInputMuted(), juce::dontSendNotification);

    muteText.setVisible (holder.isInputMuted());
    muteText.setText (mutedInputText (holder.getOpenDevices()));

    const auto error = holder.getDeviceError();
    deviceText.setVisible (error.isNotEmpty());
    deviceText.setText (error.isNotEmpty() ? noDeviceText (error) : juce::String());

    const auto wanted = getWantedBounds();
    setSize (wanted.getWidth(), wanted.getHeight());
    // The size may not have changed while the texts did.
    resized();
    repaint();
}

juce::Rectangle<int> MurelStandaloneContent::getWantedBounds() const
{
    const auto width = editor != nullptr ? editor->getWidth() : EditorSize::defaultWidth;
    const auto editorHeight = editor != nullptr ? editor->getHeight() : 0;
    return {width, editorHeight + barHeightForWidth (width)};
}

void MurelStandaloneContent::resized()
{
    auto area = getLocalBounds();

    if (editor != nullptr)
    {
        editor->setTopLeftPosition (0, 0);
        area.removeFromTop (editor->getHeight());
    }

    area.reduce (margin, margin);
    audioSettingsButton.setBounds (area.removeFromTop (rowHeight));
    area.removeFromTop (gap);
    muteButton.setBounds (area.removeFromTop (rowHeight));

    // The margins are already off the area, so a bar 300 wide wraps its texts at 288 here, as in
    // barHeightForWidth(). A different width could wrap to more lines than the height allows for.
    for (auto* text : {&muteText, &deviceText})
    {
        if (! text->isVisible())
            continue;

        area.removeFromTop (gap);
        text->setBounds (area.removeFromTop (text->getHeightForWidth (area.getWidth())));
    }
}

void MurelStandaloneContent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MurelStandaloneContent::changeListenerCallback (juce::ChangeBroadcaster*) { update(); }

// A mere move is ignored: resized() positions the editor itself, and answering that would start
// update() again from inside the layout.
void MurelStandaloneContent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The user resized the editor by its corner: the bar follows its width.
    if (wasResized)
        update();
}
