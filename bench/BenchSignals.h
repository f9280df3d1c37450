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
    /** Feeds the gate signal, or another buffer of at least two channels that outlives the feed. */
    explicit Feed (const juce::AudioBuffer<float>& sourceToUse = gateSignal()) : source (sourceToUse) {}

    /** Overwrites every channel of `destination` (at most two) with the next block. */
    void next (juce::AudioBuffer<float>& destination);

private:
    const juce::AudioBuffer<float>& source;
    int position = 0;
};
} // namespace BenchSignals
