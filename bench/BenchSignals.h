#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace BenchSignals
{
/** A few seconds of stereo noise bursts at varied levels with silence between
    them, so that the gate keeps opening and closing while it is measured. The
    two channels differ so that their followers disagree.
*/
const juce::AudioBuffer<float>& gateSignal();

/** Hands out consecutive blocks of the gate signal, wrapping at its end. */
class Feed
{
public:
    /** Overwrites every channel of `destination` (at most two) with the next block. */
    void next (juce::AudioBuffer<float>& destination);

private:
    int position = 0;
};
} // namespace BenchSignals
