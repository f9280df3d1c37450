#include "KelGate.h"

#include "common/JuceCompat.h"

#include <cmath>

namespace
{
/** The value when it is finite (and then remembered as the last good one),
    otherwise the last good one. A host may hand us NaN through automation or
    its own state; one NaN in the cutoff would make every later sample NaN.
*/
float finiteOr (float value, float& lastGood) noexcept
{
    if (std::isfinite (value))
        lastGood = value;

    return lastGood;
}
} // namespace

KelGate::KelGate (KelGateMeters& published, juce::int64 driftSeed) : driftRandom (driftSeed), meters (published) {}

void KelGate::prepare (const KelDspSpec& spec)
{
    sampleRate = spec.sampleRate;
    maxCutoff = KelGateChannel::maxCutoffFor (sampleRate);

    for (auto& channel : channels)
        channel.prepare (spec);

    darkCharacter.prepare (spec);
    reset();
}

void KelGate::reset() noexcept
{
    // NaN equals no Dissolve, so the next block retimes every follower.
    currentDissolve = std::numeric_limits<float>::quiet_NaN();

    for (auto& channel : channels)
        channel.reset();

    darkCharacter.reset();

    for (int side = 0; side < KelGateMeters::numSides; ++side)
    {
        meters.level[side].store (KelGateChannel::silenceDb);
        meters.cutoff[side].store (maxCutoff);
    }
}

KelGate::Parameters KelGate::acceptFinite (const Parameters& incoming) noexcept
{
    Parameters accepted;
    accepted.frontier = finiteOr (incoming.frontier, lastGood.frontier);
    accepted.deviance = finiteOr (incoming.deviance, lastGood.deviance);
    accepted.dissolve = finiteOr (incoming.dissolve, lastGood.dissolve);
    accepted.dark = incoming.dark;
    return accepted;
}

void KelGate::process (juce::AudioBuffer<float>& buffer, const Parameters& incoming) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto parameters = acceptFinite (incoming);

    const auto numSamples = buffer.getNumSamples();
    const auto numActive = juce::jmin (buffer.getNumChannels(), static_cast<int> (channels.size()));

    // A buffer without samples or channels has nothing to measure or filter.
    if (numSamples <= 0 || numActive <= 0)
        return;

    // A new release time retimes every follower and ends any fall in progress.
    if (! Compat::approximatelyEqual (parameters.dissolve, currentDissolve))
    {
        currentDissolve = parameters.dissolve;

        for (auto& channel : channels)
            channel.setDissolve (parameters.dissolve);
    }

    Measurements measured;
    measure (buffer, numActive, measured);

    // Each step runs for every channel before the next one starts: the
    // channels' chains of slow operations (pow, tan) then overlap.
    const auto forEachChannel = [&] (auto&& step)
    {
        for (int index = 0; index < numActive; ++index)
            step (channels[static_cast<size_t> (index)], index);
    };

    // Per channel the cutoff from the glide, and the one the filter uses.
    Cutoffs glided{}, filtered{};

    forEachChannel ([&] (KelGateChannel& channel, int index) { channel.follow (measured[index].level, numSamples); });

    forEachChannel (
        [&] (KelGateChannel& channel, int index)
        {
            const auto target = KelGateChannel::cutoffForLevel (channel.getLevel(),
                                                                parameters.frontier,
                                                                parameters.deviance,
                                                                maxCutoff);
            glided[index] = channel.glide (target, numSamples);
        });

    forEachChannel (
        [&] (KelGateChannel& channel, int index) {
            filtered[index] = parameters.dark ? channel.drift (glided[index], numSamples, driftRandom) : glided[index];
        });

    forEachChannel ([&] (KelGateChannel& channel, int index) { channel.setCutoff (filtered[index]); });

    publishMeters (numActive, glided, filtered);

    // In the dark design a stereo block's noise integrator, a third chain,
    // runs in the filters' loop; other blocks are coloured after it.
    auto* integration = parameters.dark ? darkCharacter.begin (buffer.getNumChannels(), numSamples) : nullptr;

    filter (buffer, numActive, measured, integration);

    if (parameters.dark)
        darkCharacter.finish (buffer, integration);
}

void KelGate::measure (const juce::AudioBuffer<float>& buffer, int numActive, Measurements& measured) noexcept
{
    // A cleared buffer is known silence: the measurements keep their defaults.
    if (buffer.hasBeenCleared())
        return;

    const auto numSamples = buffer.getNumSamples();

    if (numActive == 2)
        KelGateChannel::measurePair (buffer.getReadPointer (0),
                                     buffer.getReadPointer (1),
                                     numSamples,
                                     measured[0],
                                     measured[1]);
    else
        measured[0] = KelGateChannel::measure (buffer.getReadPointer (0), numSamples);
}

void KelGate::publishMeters (int numActive, const Cutoffs& glided, const Cutoffs& filtered) noexcept
{
    // A mono gate shows its one channel on both meters; the right one without
    // the drift, which wanders the left channel's filter only.
    for (int side = 0; side < KelGateMeters::numSides; ++side)
    {
        const auto own = side < numActive;
        const auto source = own ? side : 0;
        meters.level[side].store (channels[static_cast<size_t> (source)].getLevel(), std::memory_order_relaxed);
        meters.cutoff[side].store (own ? filtered[side] : glided[0], std::memory_order_relaxed);
    }
}

void KelGate::filter (juce::AudioBuffer<float>& buffer,
                      int numActive,
                      const Measurements& measured,
                      NoiseKernels::Integration* integration) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    // Two channels' filters are two independent chains: one loop overlaps them.
    if (numActive == 2)
        KelGateChannel::filterPair (channels[0],
                                    buffer.getWritePointer (0),
                                    measured[0].finite,
                                    channels[1],
                                    buffer.getWritePointer (1),
                                    measured[1].finite,
                                    numSamples,
                                    integration);
    else
        channels[0].filter (buffer.getWritePointer (0), numSamples, measured[0].finite);
}
