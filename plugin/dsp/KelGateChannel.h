#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "common/KelGateScale.h"
#include "dsp/KelDspSpec.h"

/** One channel of the gate's control: its level follower, its cutoff glide
    and its drift. The gate runs the same steps on every channel, in the order
    of one block: follow, map, glide, drift; it tunes and runs the channels'
    filters itself (KelLowPassPair), so that two run in one loop.
*/
class KelGateChannel
{
public:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** RMS level of a block in dB, floored at silence. A block that cannot be
        measured (NaN or an infinite sum) reads as silence and is flagged, so
        that it cannot poison the filter.
    */
    struct Measurement
    {
        float level = KelGateScale::floorDb;
        bool finite = true;
    };

    static Measurement measure (const float* samples, int numSamples);
    /** measure() for two channels in one pass: the same sums, in the same order. */
    static void measurePair (const float* first, const float* second, int numSamples, Measurement& a, Measurement& b);
    static Measurement levelFromSumOfSquares (double sum, int numSamples);

    /** The largest sample the gate takes: its square is still a finite float,
        and the filter's state stays far inside float's range.
    */
    static constexpr float largestSample = 0x1.fffffep63f;

    /** For a block measure() could not measure: every sample that is not
        finite becomes 0 (silence) and every one beyond largestSample is
        limited to it, in place; then measures the block again. The
        measurement is finite only when no sample had to become silence; a
        block that held one reads as silence, as measure() says.
    */
    static Measurement repair (float* samples, int numSamples) noexcept;

    /** Cutoff in Hz for a followed level, threshold and curve exponent. */
    static float cutoffForLevel (float level, float frontier, float deviance, float maxCutoff);

    /** The highest cutoff at a sample rate: KelGateScale::nyquistShare of Nyquist, at most KelGateScale::maxCutoff. */
    static float maxCutoffFor (double sampleRate) noexcept;

    /** Takes the stream's rate and resets (not real-time safe). */
    void prepare (const KelDspSpec& spec);

    /** Silence, the cutoff at its highest and no drift. The follower falls
        at once until setDissolve() times it.
    */
    void reset() noexcept;

    /** A new release time: the follower is retimed and any fall in progress ends. */
    void setDissolve (float dissolveSeconds);

    /** Moves the follower over a block, then takes its new level: rises are
        immediate, a drop starts (or continues) a linear fall in dB.
    */
    void follow (float level, int numSamples);

    /** Glides the cutoff towards a target; returns its value at the block's end. */
    float glide (float target, int numSamples);

    /** Adds the block's step of a slow random wander to a cutoff, starting a new
        leg from `random` once the last one has arrived.
    */
    float drift (float cutoff, int numSamples, juce::Random& random);

    float getLevel() const noexcept { return level.getCurrentValue(); }

private:
    static float advanceToBlockEnd (Smoother& smoother, int numSamples);

    double sampleRate = 44100.0;
    float maxCutoff = KelGateScale::maxCutoff;
    Smoother level, cutoff, wander;

    JUCE_LEAK_DETECTOR (KelGateChannel)
};
