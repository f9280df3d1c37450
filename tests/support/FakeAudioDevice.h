#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>
#include <vector>

// An audio device type the tests hand to an AudioDeviceManager before it
// scans, so that it never opens (or needs) a real sound card. Its devices
// play only when a test calls runBlock.
namespace TestSupport
{
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& outputName, const juce::String& inputName, juce::String errorOnOpen) :
        juce::AudioIODevice (outputName, "Fake"), input (inputName), openError (std::move (errorOnOpen))
    {
    }

    ~FakeAudioDevice() override { close(); }

    juce::String getInputName() const { return input; }

    /** Calls the device's callback once, as its audio thread would. */
    void runBlock (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
    {
        if (callback == nullptr)
            return;

        callback->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(),
                                                    in.getNumChannels(),
                                                    out.getArrayOfWritePointers(),
                                                    out.getNumChannels(),
                                                    out.getNumSamples(),
                                                    {});
    }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override
    {
        return input.isEmpty() ? juce::StringArray() : juce::StringArray{"Left", "Right"};
    }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        if (openError.isNotEmpty())
            return openError;

        activeInputs = inputs;
        activeOutputs = outputs;
        isOpened = true;
        return {};
    }

    void close() override
    {
        stop();
        isOpened = false;
    }

    bool isOpen() override { return isOpened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        callback = newCallback;
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return openError; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr int blockSize = 256;

private:
    juce::String input, openError;
    juce::BigInteger activeInputs, activeOutputs;
    bool isOpened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** Lists the given device names; every device opens, unless openError is set. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (juce::StringArray inputNames, juce::StringArray outputNames, juce::String errorOnOpen = {}) :
        juce::AudioIODeviceType ("Fake"), inputs (std::move (inputNames)), outputs (std::move (outputNames)),
        openError (std::move (errorOnOpen))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputs : outputs; }
    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        auto* fake = dynamic_cast<FakeAudioDevice*> (device);

        if (fake == nullptr)
            return -1;

        return asInput ? inputs.indexOf (fake->getInputName()) : outputs.indexOf (fake->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (outputName.isNotEmpty() && ! outputs.contains (outputName))
            return nullptr;

        return new FakeAudioDevice (outputName, inputName, openError);
    }

private:
    juce::StringArray inputs, outputs;
    juce::String openError;
};
} // namespace TestSupport
