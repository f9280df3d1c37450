#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/KelInputMuteCallback.h"
#include "standalone/MurelStandaloneSettings.h"

#include <memory>
#include <optional>

/** What the Standalone app runs: the plug-in, the audio devices it plays
    through and the settings file that remembers them.

    Whenever an input and an output are open, the input starts muted: a
    microphone can hear the speakers, whether the system calls them one
    device or two. Once the user ticks or unticks "Mute input", that choice
    is stored for that pair of devices and wins for it from then on.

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

    /** The open input and output devices; a name is empty when none is open. */
    MurelStandaloneSettings::DevicePair getOpenDevices() const;

    /** The user's choice for the open pair of devices: stored, and it wins
        over the default for that pair from now on.
    */
    void setInputMutedByUser (bool shouldBeMuted);

    /** The rule: the user's choice for the pair if there is one; otherwise
        muted when an input and an output are both open.
    */
    static bool resolveMute (std::optional<bool> choiceForDevices,
                             const MurelStandaloneSettings::DevicePair& openDevices);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool shouldMute() const;
    void applyMute();
    void updateDeviceError (const juce::String& openingError);

    const juce::File settingsFile;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioProcessorPlayer player;
    // A device starting is muted before its first block unless the rule,
    // applied on the message thread, says otherwise.
    KelInputMuteCallback muteCallback{
        player, [this] { return ! juce::MessageManager::existsAndIsCurrentThread() || shouldMute(); }};
    // Declared last: closed first, while the callback and the plug-in still exist.
    juce::AudioDeviceManager deviceManager;

    MurelStandaloneSettings::MuteChoices muteChoices;
    juce::String deviceError;
    bool started = false;
    bool mayWriteSettings = true;

    JUCE_DECLARE_NON_COPYABLE (MurelStandaloneHolder)
};
