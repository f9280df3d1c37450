#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/KelInputMuteCallback.h"

#include <memory>
#include <optional>

/** What the Standalone app runs: the plug-in, the audio devices it plays
    through and the settings file that remembers them.

    The input is muted by default only where the input and the output are the
    same device, which is where a built-in microphone can feed the speakers
    back into itself. The user's own choice, once made, is stored and wins.

    Message thread only. Broadcasts a change when the device or the mute
    changes.
*/
class MurelStandaloneHolder : public juce::ChangeBroadcaster, private juce::ChangeListener
{
public:
    /** Takes the plug-in; the settings are read and written at the given file. */
    MurelStandaloneHolder (std::unique_ptr<juce::AudioProcessor> plugin, const juce::File& settingsFile);
    ~MurelStandaloneHolder() override;

    /** Restores the plug-in's state from the settings file, opens the stored
        audio devices (or the defaults) and starts playing. Failing to open a
        device is not an error here: getDeviceError says why.
    */
    void start();

    /** Writes the settings file: the device setup, the mute choice and the
        plug-in's state. Never writes over a damaged file it could not keep.
    */
    void save();

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

    /** Why no audio device is open; empty while one is. */
    juce::String getDeviceError() const { return deviceError; }

    bool isInputMuted() const noexcept { return muteCallback.isMuted(); }

    /** True when the current input and output are the same device. */
    bool inputAndOutputAreOneDevice() const;

    /** The user's choice: stored, and it wins over the default from now on. */
    void setInputMutedByUser (bool shouldBeMuted);

    /** The default rule: muted only when the input and the output are the
        same device.
    */
    static bool mutesByDefault (const juce::String& inputDeviceName, const juce::String& outputDeviceName);

    /** The user's choice if there is one, the default otherwise. */
    static bool resolveMute (std::optional<bool> userChoice,
                             const juce::String& inputDeviceName,
                             const juce::String& outputDeviceName);

    /** The callback the device calls; exposed so tests can drive it without a device. */
    juce::AudioIODeviceCallback& getAudioCallback() noexcept { return muteCallback; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyMute();
    void updateDeviceError (const juce::String& openingError);

    const juce::File settingsFile;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioProcessorPlayer player;
    KelInputMuteCallback muteCallback{player};
    // Declared last: closed first, while the callback and the plug-in still exist.
    juce::AudioDeviceManager deviceManager;

    std::optional<bool> muteChoice;
    juce::String deviceError;
    bool started = false;
    bool mayWriteSettings = true;

    JUCE_DECLARE_NON_COPYABLE (MurelStandaloneHolder)
};
