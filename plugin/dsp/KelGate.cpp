#include "KelGate.h"

#include "common/JuceCompat.h"
#include "common/KelEvenPieces.h"

#include <cmath>

namespace
{
constexpr float filterQ = 0.707f;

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

bool KelGate::canRunAt (double rate) noexcept
{
    // Below about 42 Hz the highest cutoff falls under the lowest, and at 0 Hz
    // the low-pass design divides by zero.
    return std::isfinite (rate) && rate > 0.0 && rate <= maxSampleRate
           && KelGateChannel::maxCutoffFor (rate) >= KelGateScale::minCutoff;
}

void KelGate::prepare (const KelDspSpec& spec)
{
    running = canRunAt (spec.sampleRate);

    // At a rate it cannot work at the gate lets the audio through untouched;
    // its parts are prepared for the default rate, never for the bad one, so
    // that nothing computes a glide length or a filter from it.
    auto usable = spec;

    if (! running)
        usable.sampleRate = KelDspSpec{}.sampleRate;

    sampleRate = usable.sampleRate;
    maxCutoff = KelGateChannel::maxCutoffFor (sampleRate);

    for (auto& channel : channels)
        channel.prepare (usable);

    darkCharacter.prepare (usable);
    reset();
}

void KelGate::reset() noexcept
{
    // NaN equals no Dissolve, so the next block retimes every follower.
    currentDissolve = std::numeric_limits<float>::quiet_NaN();

    for (size_t index = 0; index < channels.size(); ++index)
    {
        channels[index].reset();
        lowPasses[index].setCutoff (sampleRate, maxCutoff, filterQ);
        lowPasses[index].reset();
    }

    darkCharacter.reset();

    for (int side = 0; side < KelGateMeters::numSides; ++side)
    {
        meters.level[side].store (KelGateScale::floorDb);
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

    // A reset asked for on another thread is carried out here, between blocks.
    if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false, std::memory_order_acquire))
        reset();

    const auto parameters = acceptFinite (incoming);

    const auto numSamples = buffer.getNumSamples();
    const auto numActive = juce::jmin (buffer.getNumChannels(), static_cast<int> (channels.size()));

    // A buffer without samples or channels has nothing to measure or filter;
    // at a rate the gate cannot work at, the audio passes as it came.
    if (numSamples <= 0 || numActive <= 0 || ! running)
        return;

    // A new release time retimes every follower and ends any fall in progress.
    if (! Compat::approximatelyEqual (parameters.dissolve, currentDissolve))
    {
        currentDissolve = parameters.dissolve;

        for (auto& channel : channels)
            channel.setDissolve (parameters.dissolve);
    }

    // Known silence stays known across the control blocks of this buffer.
    const auto cleared = buffer.hasBeenCleared();
    const Block whole (buffer);

    // A long host block is taken as even control blocks of at most 512
    // samples, so that the cutoff's glide moves in small steps whatever the
    // host's block size, and no control block is so short that its level
    // reading jumps (513 samples are 257 + 256, not 512 + 1).
    KelEvenPieces::forEach (numSamples,
                            KelDspSpec::maxControlBlockSize,
                            [&] (int start, int length)
                            {
                                processControlBlock (
                                    whole.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length)),
                                    cleared,
                                    numActive,
                                    parameters);
                            });
}

void KelGate::processControlBlock (const Block& block,
                                   bool cleared,
                                   int numActive,
                                   const Parameters& parameters) noexcept
{
    const auto numSamples = static_cast<int> (block.getNumSamples());

    Measurements measured;
    measure (block, cleared, numActive, measured);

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

    forEachChannel ([&] (KelGateChannel&, int index)
                    { lowPasses[static_cast<size_t> (index)].setCutoff (sampleRate, filtered[index], filterQ); });

    publishMeters (numActive, glided, filtered);

    // In the dark design a stereo block's noise integrator, a third chain,
    // runs in the filters' loop; other blocks are coloured after it.
    auto* integration =
        parameters.dark ? darkCharacter.begin (static_cast<int> (block.getNumChannels()), numSamples) : nullptr;

    filter (block, numActive, measured, integration);

    if (parameters.dark)
        darkCharacter.finish (block, integration);
}

void KelGate::measure (const Block& block, bool cleared, int numActive, Measurements& measured) noexcept
{
    // A cleared buffer is known silence: the measurements keep their defaults.
    if (cleared)
        return;

    const auto numSamples = static_cast<int> (block.getNumSamples());

    if (numActive == 2)
        KelGateChannel::measurePair (block.getChannelPointer (0),
                                     block.getChannelPointer (1),
                                     numSamples,
                                     measured[0],
                                     measured[1]);
    else
        measured[0] = KelGateChannel::measure (block.getChannelPointer (0), numSamples);

    // Rare: a block with a sample that is not finite, or so large that its
    // square overflows. Such samples are mended in place before the filter
    // sees them, so that its output stays finite.
    for (int index = 0; index < numActive; ++index)
        if (! measured[index].finite)
            measured[index] = KelGateChannel::repair (block.getChannelPointer (static_cast<size_t> (index)), numSamples);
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
        // A glide taken in many steps can end a few float roundings past its
        // target; the meters show the range the cutoff stands for.
        const auto cutoff = juce::jlimit (KelGateScale::minCutoff, maxCutoff, own ? filtered[side] : glided[0]);
        meters.cutoff[side].store (cutoff, std::memory_order_relaxed);
    }
}

void KelGate::filter (const Block& block,
                      int numActive,
                      const Measurements& measured,
                      NoiseKernels::Integration* integration) noexcept
{
    const auto numSamples = static_cast<int> (block.getNumSamples());

    // Two channels' filters are two independent chains: one loop overlaps
    // them, and a stereo dark block's noise integrator runs in it as a third.
    if (numActive == 2)
    {
        auto* first = block.getChannelPointer (0);
        auto* second = block.getChannelPointer (1);

        if (integration != nullptr)
            *integration = lowPasses.process (first, second, numSamples, *integration);
        else
            lowPasses.process (first, second, numSamples);
    }
    else
    {
        lowPasses[0].process (block.getChannelPointer (0), numSamples);
    }

    // A non-finite sample would otherwise stay in the filter state for ever.
    for (int index = 0; index < numActive; ++index)
        if (! measured[index].finite)
            lowPasses[static_cast<size_t> (index)].reset();
}
