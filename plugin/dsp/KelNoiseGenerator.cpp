#include "KelNoiseGenerator.h"

void KelNoiseGenerator::prepare (const juce::dsp::ProcessSpec&)
{
    // White and brown noise sound the same at every rate and channel count.
    reset();
}

void KelNoiseGenerator::reset()
{
    // The engine is deliberately left alone: the noise continues its sequence.
    brownState = 0.0f;
}
