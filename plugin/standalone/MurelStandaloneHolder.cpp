#include "MurelStandaloneHolder.h"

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
    muteChoices = settings.muteChoices;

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
    contents.muteChoices = muteChoices;

    // Before start (or with nothing ever opened) there is no setup to keep.
    if (started)
        contents.audioSetup = deviceManager.createStateXml();

    processor->getStateInformation (contents.pluginState);
    MurelStandaloneSettings::write (settingsFile, contents);
}

void MurelStandaloneHolder::setInputMutedByUser (bool shouldBeMuted)
{
    muteChoices.set (getOpenDevices(), shouldBeMuted);
    applyMute();
    save();
    sendChangeMessage();
}

bool MurelStandaloneHolder::resolveMute (std::optional<bool> choiceForDevices,
                                         const MurelStandaloneSettings::DevicePair& openDevices)
{
    return choiceForDevices.value_or (openDevices.input.isNotEmpty() && openDevices.output.isNotEmpty());
}

MurelStandaloneSettings::DevicePair MurelStandaloneHolder::getOpenDevices() const
{
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return {};

    // The setup's names are those of the current device type.
    const auto setup = deviceManager.getAudioDeviceSetup();
    return {deviceManager.getCurrentAudioDeviceType(), setup.inputDeviceName, setup.outputDeviceName};
}

bool MurelStandaloneHolder::shouldMute() const
{
    const auto devices = getOpenDevices();
    return resolveMute (muteChoices.find (devices), devices);
}

void MurelStandaloneHolder::applyMute() { muteCallback.setMuted (shouldMute()); }

void MurelStandaloneHolder::updateDeviceError (const juce::String& openingError)
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        deviceError.clear();
    else
        deviceError = openingError.isNotEmpty() ? openingError : juce::String ("no audio device is open");
}

void MurelStandaloneHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The device settings changed: a new pair of devices may have another
    // choice, and the setup is worth keeping at once.
    updateDeviceError ({});
    applyMute();
    save();
    sendChangeMessage();
}
