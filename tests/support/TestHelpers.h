#pragma once

#include "MurelAudioProcessor.h"
#include "dsp/KelGate.h"
#include "state/KelParameters.h"
#include "state/KelSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace TestHelpers
{
/** The folder of the user's settings file, in the test run's throw-away home. */
inline juce::File userSettingsFolder() { return KelSettingsStore::options().getDefaultFile().getParentDirectory(); }

/** Sets a parameter to a real value the way a host would, and returns the
    value the parameter actually holds afterwards (snapped to its interval).
*/
inline float setParameter (MurelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

inline void setDark (MurelAudioProcessor& processor, bool dark)
{
    processor.setDesignMode (dark ? DesignMode::Dark : DesignMode::Light);
}

/** A buffer filled by a generator called with (channel, sample index). */
inline juce::AudioBuffer<float> makeBuffer (int channels, int samples, const std::function<float (int, int)>& generator)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, generator (c, i));

    return buffer;
}

inline juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    return makeBuffer (channels, samples, [value] (int, int) { return value; });
}

inline void process (MurelAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** Runs `blocks` blocks of a constant value through the processor. */
inline void processConstant (MurelAudioProcessor& processor, int channels, int blockSize, int blocks, float value)
{
    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = constant (channels, blockSize, value);
        process (processor, buffer);
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

inline float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            result = std::max (result, std::abs (buffer.getSample (c, i)));

    return result;
}

/** Whether the processor plays the dark design, heard as a host would hear
    it: the dark design alone adds a noise bed, so a block of silence comes out
    with sound in it. The processor is prepared afresh for the block.
*/
inline bool soundsDark (MurelAudioProcessor& processor)
{
    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);
    auto silence = constant (2, blockSize, 0.0f);
    process (processor, silence);
    return peak (silence) > 0.0f;
}

/** The gate on its own, fed plain parameter values the way the processor
    feeds it, with a fixed drift seed so that its dark character repeats.
*/
struct GateRig
{
    explicit GateRig (juce::int64 driftSeed = 0x5eed) : gate (published, driftSeed) {}

    void prepare (double sampleRate) { gate.prepare ({sampleRate, 0, 2}); }
    void process (juce::AudioBuffer<float>& buffer) { gate.process (buffer, parameters); }

    void processConstant (int channels, int blockSize, int blocks, float value)
    {
        for (int b = 0; b < blocks; ++b)
        {
            auto buffer = constant (channels, blockSize, value);
            process (buffer);
        }
    }

    const KelGateMeters& meters() const { return published; }

    KelGateMeters published;
    KelGate gate;
    KelGate::Parameters parameters;
};

/** dB value of a constant-amplitude signal, for building inputs at a level. */
inline float gainForDb (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace TestHelpers
