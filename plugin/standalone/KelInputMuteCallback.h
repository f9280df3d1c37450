#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

/** Sits between the audio device and the player that runs the plug-in, and
    can keep the device's input from reaching it.

    Muted, the player is told the device has no input channels; the player
    then fills the plug-in's inputs with silence itself, so nothing is
    allocated, locked or copied here on the audio thread.
*/
class KelInputMuteCallback : public juce::AudioIODeviceCallback
{
public:
    /** muteAtStart is asked, as a device starts and before its first block,
        whether the input is to be muted on it.
    */
    KelInputMuteCallback (juce::AudioIODeviceCallback& player, std::function<bool()> muteAtStart) :
        inner (player), shouldMuteAtStart (std::move (muteAtStart))
    {
    }

    /** Any thread; the audio thread follows at its next block. */
    void setMuted (bool shouldBeMuted) noexcept { muted.store (shouldBeMuted, std::memory_order_relaxed); }
    bool isMuted() const noexcept { return muted.load (std::memory_order_relaxed); }

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        inner.audioDeviceIOCallbackWithContext (inputChannelData,
                                                isMuted() ? 0 : numInputChannels,
                                                outputChannelData,
                                                numOutputChannels,
                                                numSamples,
                                                context);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        // Another pair of devices may be starting: the input they bring is
        // not let through on the last pair's say.
        setMuted (shouldMuteAtStart == nullptr || shouldMuteAtStart());
        inner.audioDeviceAboutToStart (device);
    }
    void audioDeviceStopped() override { inner.audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { inner.audioDeviceError (message); }

private:
    juce::AudioIODeviceCallback& inner;
    const std::function<bool()> shouldMuteAtStart;
    // Muted until told otherwise, so no block can pass before the rule is applied.
    std::atomic<bool> muted{true};

    JUCE_DECLARE_NON_COPYABLE (KelInputMuteCallback)
};
