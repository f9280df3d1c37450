#pragma once

#include "dsp/KelDarkCharacter.h"
#include "dsp/KelDspSpec.h"
#include "dsp/KelGateChannel.h"
#include "dsp/KelGateMeters.h"

#include <array>
#include <limits>

/** The low-pass gate itself, with no knowledge of plug-in hosts: each of the
    first two channels' level opens its own filter, and the dark design adds
    drift, noise and saturation. Further channels pass through the filters
    untouched (but still get the dark character).
*/
class KelGate
{
public:
    /** The knobs' plain values for one block. */
    struct Parameters
    {
        float frontier = 0.0f; // dB: at or above this level the filter is fully open
        float deviance = 1.0f; // exponent of the level-to-cutoff curve
        float dissolve = 0.5f; // s: how long any fall of the followed level takes, whatever its depth
        bool dark = false;
    };

    /** The gate publishes into `meters`, which must outlive it. The drift's
        random sequence starts from the seed, so equal seeds and equal input
        give equal output.
    */
    KelGate (KelGateMeters& meters, juce::int64 driftSeed);

    /** Makes room for the stream and resets (not real-time safe). */
    void prepare (const KelDspSpec& spec);

    /** Silence, an open filter and no drift, published as such; the next
        block's Dissolve times the follower. The drift's and the noise's
        random sequences continue. Real-time safe.
    */
    void reset() noexcept;

    /** Filters the buffer in place and publishes the meter values. A value
        that is not finite is replaced by the last finite one (the default
        before there was one). Real-time safe.
    */
    void process (juce::AudioBuffer<float>& buffer, const Parameters& parameters) noexcept;

private:
    using Measurements = KelGateChannel::Measurement[KelGateMeters::numSides];
    using Cutoffs = float[KelGateMeters::numSides];

    Parameters acceptFinite (const Parameters& incoming) noexcept;

    // The steps of process() that are more than a call on each channel.
    static void measure (const juce::AudioBuffer<float>& buffer, int numActive, Measurements& measured) noexcept;
    void publishMeters (int numActive, const Cutoffs& glided, const Cutoffs& filtered) noexcept;
    void filter (juce::AudioBuffer<float>& buffer,
                 int numActive,
                 const Measurements& measured,
                 NoiseKernels::Integration* integration) noexcept;

    // The knobs' last finite values, reached only from the audio thread.
    Parameters lastGood;

    double sampleRate = 44100.0;
    float maxCutoff = 20000.0f;
    // The Dissolve the followers are timed for; NaN until a block brings one.
    float currentDissolve = std::numeric_limits<float>::quiet_NaN();

    std::array<KelGateChannel, KelGateMeters::numSides> channels;
    KelDarkCharacter darkCharacter;
    juce::Random driftRandom; // reached only from the audio thread
    KelGateMeters& meters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelGate)
};
