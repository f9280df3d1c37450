#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

/** Reaches the processor's signal-path state for tests that must prove what was
    (or was not) touched inside a block.
*/
struct MurelProcessorTestAccess
{
    explicit MurelProcessorTestAccess (MurelAudioProcessor& p) : processor (p) {}

    auto& levelLeft() { return processor.levelSmootherLeft; }
    auto& levelRight() { return processor.levelSmootherRight; }
    auto& cutoffLeft() { return processor.cutoffSmootherLeft; }
    auto& cutoffRight() { return processor.cutoffSmootherRight; }
    auto& driftLeft() { return processor.driftSmootherLeft; }
    auto& driftRight() { return processor.driftSmootherRight; }
    auto& filterRight() { return processor.filterRight; }
    auto& noise() { return processor.noiseGenerator; }
    float maxCutoff() const { return processor.maxCutoff; }
    /** The drift's random source is seeded randomly; a test that must predict the drift seeds it. */
    void seedDrift (juce::int64 seed) { processor.driftRandom.setSeed (seed); }

    MurelAudioProcessor& processor;
};

namespace TestHelpers
{
/** Sets a parameter to a real value the way a host would, and returns the
    value the parameter actually holds afterwards (snapped to its interval).
*/
inline float setParameter (MurelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

inline void setDark (MurelAudioProcessor& processor, bool dark)
{
    processor.designMode = dark ? DesignMode::Dark : DesignMode::Light;
    processor.darkModeActive = dark;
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

/** dB value of a constant-amplitude signal, for building inputs at a level. */
inline float gainForDb (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace TestHelpers
