#pragma once

#include "common/KelGateScale.h"
#include "dsp/KelDarkCharacter.h"
#include "dsp/KelDspSpec.h"
#include "dsp/KelGateChannel.h"
#include "dsp/KelGateMeters.h"
#include "dsp/KelLowPassPair.h"

#include <array>
#include <atomic>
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

    /** Makes room for the stream and resets (not real-time safe). A sample
        rate the gate cannot work at (not finite, not above about 42 Hz, where
        the highest cutoff would fall below the lowest, or above
        maxSampleRate) leaves every later block as it came.
    */
    void prepare (const KelDspSpec& spec);

    /** Silence, an open filter and no drift, published as such; the next
        block's Dissolve times the follower. The drift's and the noise's
        random sequences continue. Real-time safe; on the audio thread only.
    */
    void reset() noexcept;

    /** reset() from any thread: the audio thread carries it out at the start
        of its next block, so it never meets a block in progress. Real-time
        safe; allocates nothing and takes no lock.
    */
    void requestReset() noexcept { resetRequested.store (true, std::memory_order_release); }

    /** Filters the buffer in place and publishes the meter values. A value
        that is not finite is replaced by the last finite one (the default
        before there was one). A block longer than
        KelDspSpec::maxControlBlockSize runs as consecutive control blocks of
        at most that length, as even as they can be (KelEvenPieces).
        Real-time safe.
    */
    void process (juce::AudioBuffer<float>& buffer, const Parameters& parameters) noexcept;

    /** Far above any audio stream, and well below the rates at which the
        glides' lengths in samples (up to 5 s) overflow an int or the 20 Hz
        filter's poles crowd float's resolution.
    */
    static constexpr double maxSampleRate = 1.0e7;

    /** Whether the gate can run at a sample rate (see prepare()). */
    static bool canRunAt (double sampleRate) noexcept;

private:
    using Block = juce::dsp::AudioBlock<float>;
    using Measurements = KelGateChannel::Measurement[KelGateMeters::numSides];
    using Cutoffs = float[KelGateMeters::numSides];

    Parameters acceptFinite (const Parameters& incoming) noexcept;

    /** One control step and the audio it governs: measure, follow, glide,
        drift, set the cutoff, publish, filter, colour.
    */
    void processControlBlock (const Block& block, bool cleared, int numActive, const Parameters& parameters) noexcept;

    // The steps of a control block that are more than a call on each channel.
    static void measure (const Block& block, bool cleared, int numActive, Measurements& measured) noexcept;
    void publishMeters (int numActive, const Cutoffs& glided, const Cutoffs& filtered) noexcept;
    void filter (const Block& block,
                 int numActive,
                 const Measurements& measured,
                 NoiseKernels::Integration* integration) noexcept;

    // The knobs' last finite values, reached only from the audio thread.
    Parameters lastGood;

    double sampleRate = 44100.0;
    float maxCutoff = KelGateScale::maxCutoff;
    bool running = true; // false at a rate the gate cannot work at
    std::atomic<bool> resetRequested{false};
    // The Dissolve the followers are timed for; NaN until a block brings one.
    float currentDissolve = std::numeric_limits<float>::quiet_NaN();

    std::array<KelGateChannel, KelGateMeters::numSides> channels;
    KelLowPassPair lowPasses; // the channels' filters, index for index
    KelDarkCharacter darkCharacter;
    juce::Random driftRandom; // reached only from the audio thread
    KelGateMeters& meters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelGate)
};
