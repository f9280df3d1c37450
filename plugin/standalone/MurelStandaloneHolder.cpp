#include "MurelStandaloneHolder.h"

#include "standalone/MurelStandaloneSettings.h"

MurelStandaloneHolder::MurelStandaloneHolder (std::unique_ptr<juce::AudioProcessor> plugin, const juce::File& file) :
    settingsFile (file), processor (std::move (plugin))
{
    jassert (processor != nullptr);
}

MurelStandaloneHolder::~MurelStandaloneHolder()
{
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&muteCallback);
    deviceManager.closeAudioDevice();
    player.setProcessor (nullptr);
}

void MurelStandaloneHolder::start()
{
    if (started)
        return;

    started = true;
    auto settings = MurelStandaloneSettings::read (settingsFile);
    mayWriteSettings = settings.safeToWrite;
    muteChoice = settings.muteInputChoice;

    // The plug-in gates its own state, as it does a host's.
    if (settings.pluginState.getSize() > 0)
        processor->setStateInformation (settings.pluginState.getData(),
                                        static_cast<int> (settings.pluginState.getSize()));

    const auto error = deviceManager.initialise (processor->getTotalNumInputChannels(),
                                                 processor->getTotalNumOutputChannels(),
                                                 settings.audioSetup.get(),
                                                 true);
    updateDeviceError (error);

    // The mute is decided before the first block can reach the plug-in.
    applyMute();
    player.setProcessor (processor.get());
    deviceManager.addAudioCallback (&muteCallback);
    deviceManager.addChangeListener (this);
}

void MurelStandaloneHolder::save()
{
    if (! mayWriteSettings)
        return;

    MurelStandaloneSettings::Contents contents;
    contents.muteInputChoice = muteChoice;

    // Before start (or with nothing ever opened) there is no setup to keep.
    if (started)
        contents.audioSetup = deviceManager.createStateXml();

    processor->getStateInformation (contents.pluginState);
    MurelStandaloneSettings::write (settingsFile, contents);
}

void MurelStandaloneHolder::setInputMutedByUser (bool shouldBeMuted)
{
    muteChoice = shouldBeMuted;
    applyMute();
    save();
    sendChangeMessage();
}

bool MurelStandaloneHolder::mutesByDefault (const juce::String& inputDeviceName, const juce::String& outputDeviceName)
{
    return inputDeviceName.isNotEmpty() && inputDeviceName == outputDeviceName;
}

bool MurelStandaloneHolder::resolveMute (std::optional<bool> userChoice,
                                         const juce::String& inputDeviceName,
                                         const juce::String& outputDeviceName)
{
    return userChoice.value_or (mutesByDefault (inputDeviceName, outputDeviceName));
}

bool MurelStandaloneHolder::inputAndOutputAreOneDevice() const
{
    // The setup's names are those of the current device type.
    const auto setup = deviceManager.getAudioDeviceSetup();
    return mutesByDefault (setup.inputDeviceName, setup.outputDeviceName);
}

void MurelStandaloneHolder::applyMute()
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    muteCallback.setMuted (resolveMute (muteChoice, setup.inputDeviceName, setup.outputDeviceName));
}

void MurelStandaloneHolder::updateDeviceError (const juce::String& openingError)
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        deviceError.clear();
    else
        deviceError = openingError.isNotEmpty() ? openingError : juce::String ("no audio device is open");
}

void MurelStandaloneHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The device settings changed: a new pair of devices may call for the
    // other default, and the choice is worth keeping at once.
    updateDeviceError ({});
    applyMute();
    save();
    sendChangeMessage();
}
