#include "KelGateChannel.h"

#include "common/JuceCompat.h"

#include <cmath>

namespace
{
constexpr double cutoffGlideSeconds = 0.25;
constexpr double driftLegSeconds = 5.0;
constexpr float driftRangeHz = 50.0f;
} // namespace

KelGateChannel::Measurement KelGateChannel::measure (const float* samples, int numSamples)
{
    if (samples == nullptr || numSamples <= 0)
        return {};

    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        // The square is taken in float and only the sum is double, as in measurePair(), so both
        // give the same level.
        const auto square = samples[i] * samples[i];
        sum += square;
    }

    return levelFromSumOfSquares (sum, numSamples);
}

void KelGateChannel::measurePair (
    const float* first, const float* second, int numSamples, Measurement& a, Measurement& b)
{
    a = {};
    b = {};

    if (first == nullptr || second == nullptr || numSamples <= 0)
        return;

    // Each channel's sum is a chain of dependent double additions, which must stay
    // in sample order. Running both chains in one loop overlaps their latency.
    double sumA = 0.0, sumB = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto squareA = first[i] * first[i];
        const auto squareB = second[i] * second[i];
        sumA += squareA;
        sumB += squareB;
    }

    a = levelFromSumOfSquares (sumA, numSamples);
    b = levelFromSumOfSquares (sumB, numSamples);
}

KelGateChannel::Measurement KelGateChannel::levelFromSumOfSquares (double sum, int numSamples)
{
    Measurement result;
    const auto rms = static_cast<float> (std::sqrt (sum / numSamples));

    // NaN or infinity anywhere in the block (or a sum that overflowed) cannot be
    // measured: it reads as silence rather than dragging the follower to NaN.
    if (! std::isfinite (rms))
    {
        result.finite = false;
        return result;
    }

    if (rms > 0.0f)
        result.level = juce::jmax (std::log10 (rms) * 20.0f, KelGateScale::floorDb);

    return result;
}

KelGateChannel::Measurement KelGateChannel::repair (float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return {};

    auto allFinite = true;

    for (int i = 0; i < numSamples; ++i)
    {
        if (! std::isfinite (samples[i]))
        {
            samples[i] = 0.0f;
            allFinite = false;
        }
        else
        {
            samples[i] = juce::jlimit (-largestSample, largestSample, samples[i]);
        }
    }

    if (! allFinite)
        return {KelGateScale::floorDb, false};

    // Every square is a finite float now, and their sum fits a double.
    return measure (samples, numSamples);
}

float KelGateChannel::cutoffForLevel (float followedLevel, float frontier, float deviance, float maxCutoffHz)
{
    if (followedLevel >= frontier)
        return maxCutoffHz;

    const auto x = (followedLevel - KelGateScale::floorDb) / (frontier - KelGateScale::floorDb);
    return KelGateScale::minCutoff + (maxCutoffHz - KelGateScale::minCutoff) * std::pow (x, deviance);
}

float KelGateChannel::maxCutoffFor (double rate) noexcept
{
    return juce::jmin (KelGateScale::maxCutoff, static_cast<float> (0.5 * rate * KelGateScale::nyquistShare));
}

void KelGateChannel::prepare (const KelDspSpec& spec)
{
    sampleRate = spec.sampleRate;
    maxCutoff = maxCutoffFor (sampleRate);
    reset();
}

void KelGateChannel::reset() noexcept
{
    level.reset (sampleRate, 0.0);
    level.setCurrentAndTargetValue (KelGateScale::floorDb);
    cutoff.reset (sampleRate, cutoffGlideSeconds);
    cutoff.setCurrentAndTargetValue (maxCutoff);
    wander.reset (sampleRate, driftLegSeconds);
    wander.setCurrentAndTargetValue (0.0f);
}

void KelGateChannel::setDissolve (float dissolveSeconds)
{
    // Resetting a smoother also jumps it to its target, which is what ends a fall in progress.
    level.reset (sampleRate, static_cast<double> (dissolveSeconds));
}

void KelGateChannel::follow (float measuredLevel, int numSamples)
{
    // The skip runs towards the earlier target before the new level is compared, so once a release
    // time is set, a drop first shows in the next block.
    level.skip (numSamples);

    if (level.getCurrentValue() > measuredLevel)
        Compat::setTargetValue (level, measuredLevel);
    else
        level.setCurrentAndTargetValue (measuredLevel);
}

float KelGateChannel::glide (float target, int numSamples)
{
    Compat::setTargetValue (cutoff, target);
    return advanceToBlockEnd (cutoff, numSamples);
}

float KelGateChannel::drift (float cutoffHz, int numSamples, juce::Random& random)
{
    // Each leg of the wander starts once the previous one has arrived.
    if (! wander.isSmoothing())
        Compat::setTargetValue (wander, random.nextFloat() * (2.0f * driftRangeHz) - driftRangeHz);

    const auto offset = advanceToBlockEnd (wander, numSamples);
    return juce::jlimit (KelGateScale::minCutoff, maxCutoff, cutoffHz + offset);
}

float KelGateChannel::advanceToBlockEnd (Smoother& smoother, int numSamples)
{
    // Skipping one less and then taking the next value gives the smoother's value at the block's
    // last sample.
    smoother.skip (numSamples - 1);
    return smoother.getNextValue();
}
