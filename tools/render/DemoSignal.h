#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace MurelRender
{
/** The built-in demo: about six seconds of stereo plucked tones and noise
    bursts with loud, quiet and silent passages, so that one render shows the
    gate opening, releasing and staying shut. Always the same samples.
*/
juce::AudioBuffer<float> makeDemoSignal (double sampleRate = 48000.0);
} // namespace MurelRender
