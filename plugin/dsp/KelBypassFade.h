#pragma once

#include "dsp/KelDspSpec.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

/** Switches between the processed sound and the input, the way hosts switch
    their own bypass: a linear crossfade of fadeSeconds, so that bypassing a
    closed gate does not step the output. Equal gain suits it: the two sides
    are the same signal, one filtered. No latency: both sides are in time.

    While bypassed or fading, the processing runs on a copy of the input, in
    stretches of room prepared here, so it keeps following the input and the
    way back fades into what it sounds like now. Outside a fade, the processing
    runs in place as if there were no bypass at all.
*/
class KelBypassFade
{
public:
    static constexpr double fadeSeconds = 0.005;

    /** Makes room for the channels and sets the fade's length (not real-time safe). */
    void prepare (double sampleRate, int numChannels)
    {
        const auto rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : KelDspSpec{}.sampleRate;
        const auto fadeSamples = juce::jlimit (1, 1 << 20, static_cast<int> (std::lround (fadeSeconds * rate)));
        step = 1.0f / static_cast<float> (fadeSamples);
        wet.setSize (juce::jmax (2, numChannels), stretch);
    }

    /** The block in place: process (juce::AudioBuffer<float>&) runs the
        processing on whatever buffer it is given; bypassed is what the host
        asks for this block. Real-time safe: nothing is allocated.
    */
    template <typename Process>
    void process (juce::AudioBuffer<float>& buffer, bool bypassed, Process&& processing) noexcept
    {
        if (isOff (bypassed))
            processing (buffer);
        else
            fade (buffer, bypassed, processing);
    }

    /** True when a block is simply processed in place: not bypassed, no fade. */
    bool isOff (bool bypassed) const noexcept { return ! bypassed && std::equal_to<float>() (wetGain, 1.0f); }

    /** process() for a block that is bypassed or fading. */
    template <typename Process>
    void fade (juce::AudioBuffer<float>& buffer, bool bypassed, Process&& processing) noexcept
    {
        const auto target = bypassed ? 0.0f : 1.0f;
        const auto numSamples = buffer.getNumSamples();
        const auto numChannels = juce::jmin (buffer.getNumChannels(), wet.getNumChannels());

        for (int start = 0; start < numSamples; start += stretch)
        {
            const auto length = juce::jmin (stretch, numSamples - start);

            for (int c = 0; c < numChannels; ++c)
                wet.copyFrom (c, 0, buffer, c, start, length);

            juce::AudioBuffer<float> view (wet.getArrayOfWritePointers(), numChannels, length);
            processing (view);
            mix (buffer, start, length, numChannels, target);
        }
    }

private:
    // The gate's own control block, so a copy runs in the same stretches.
    static constexpr int stretch = KelDspSpec::maxControlBlockSize;

    void mix (juce::AudioBuffer<float>& buffer, int start, int length, int numChannels, float target) noexcept
    {
        for (int i = 0; i < length; ++i)
        {
            // Bypassed and faded out: the input stays as it came.
            if (std::equal_to<float>() (wetGain, 0.0f) && std::equal_to<float>() (target, 0.0f))
                return;

            wetGain = target > wetGain ? juce::jmin (target, wetGain + step) : juce::jmax (target, wetGain - step);

            for (int c = 0; c < numChannels; ++c)
            {
                auto* out = buffer.getWritePointer (c, start + i);
                // The input may hold what the processing mended (NaN, infinity).
                const auto dry = std::isfinite (*out) ? *out : 0.0f;
                *out = dry * (1.0f - wetGain) + wet.getSample (c, i) * wetGain;
            }
        }
    }

    juce::AudioBuffer<float> wet { 2, stretch };
    float wetGain = 1.0f, step = 1.0f / 220.0f;
};
