#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/KelWrappedText.h"
#include "standalone/MurelStandaloneHolder.h"

#include <memory>

/** The Standalone window's content: the plug-in's editor with a bar beneath
    it for the audio settings, the input mute and, in full words, why the
    input is muted or why no device plays.

    The bar is as wide as the editor, which keeps its own 1 : 3 shape and
    resize limits; the content follows the editor's size.
*/
class MurelStandaloneContent : public juce::Component, private juce::ChangeListener, private juce::ComponentListener
{
public:
    explicit MurelStandaloneContent (MurelStandaloneHolder& holder);
    ~MurelStandaloneContent() override;

    /** Shown while the input is muted: why, naming the open devices, and how to hear it. */
    static juce::String mutedInputText (const MurelStandaloneSettings::DevicePair& openDevices);

    /** Shown while no audio device is open. */
    static juce::String noDeviceText (const juce::String& reason);

    /** The device settings: audio only, no MIDI section, as the plug-in takes no MIDI. */
    static std::unique_ptr<juce::AudioDeviceSelectorComponent>
        createDeviceSelector (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels);

    /** Opens the device settings in a dialog of their own. */
    void showAudioSettings();

    /** The size the content asks for: the editor's, with the bar beneath it. */
    juce::Rectangle<int> getWantedBounds() const;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    /** Brings the texts and the toggle up to date and sizes the content around the editor. */
    void update();
    int barHeightForWidth (int width) const;

    MurelStandaloneHolder& holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    juce::TextButton audioSettingsButton;
    juce::ToggleButton muteButton{"Mute input"};
    KelWrappedText muteText, deviceText;

    juce::Component::SafePointer<juce::DialogWindow> audioSettingsWindow;

    JUCE_DECLARE_NON_COPYABLE (MurelStandaloneContent)
};
