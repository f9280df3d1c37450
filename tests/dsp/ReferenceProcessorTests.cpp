#include "support/TestHelpers.h"
#include "state/KelParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

// The gate's audio path is tuned for speed (fused loops, cached per-block
// values, a batched noise engine). This file keeps a plain implementation of
// the same steps, written the obvious way, and requires the tuned gate to
// produce exactly the same bits, block after block.
namespace
{
using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** Equality for glide targets: absolute tolerance the smallest normal float,
    relative tolerance one float epsilon; non-finite values equal only themselves.
*/
bool approximatelyEqual (float a, float b)
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** A target close enough to the present one leaves a running glide alone. */
void setTarget (Smoother& smoother, float value)
{
    if (! approximatelyEqual (value, smoother.getTargetValue()))
        smoother.setTargetValue (value);
}

float advanceToBlockEnd (Smoother& smoother, int numSamples)
{
    smoother.skip (numSamples - 1);
    return smoother.getNextValue();
}

struct Parameters
{
    float frontier = 0.0f;
    float deviance = 1.0f;
    float dissolve = 0.5f;
};

/** The noise bed: one minimal-standard engine for all channels, white first
    and gain second on every sample, mapped to floats as (s - 1) * 2^-31.
*/
struct ReferenceNoise
{
    float draw (float low, float high)
    {
        state = static_cast<std::uint32_t> (static_cast<std::uint64_t> (state) * 48271u % 2147483647u);
        const auto unit = static_cast<float> (state - 1u) * std::ldexp (1.0f, -31);
        return unit * (high - low) + low;
    }

    void addTo (juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* data = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto white = draw (-1.0f, 1.0f);
                brown = brown * 0.995f + white * 0.02f;
                const auto mix = white * 0.707f + std::max (-1.0f, std::min (1.0f, brown));
                const auto gain = draw (0.95f, 1.05f);
                data[i] = data[i] + (gain * mix) * level;
            }
        }
    }

    std::uint32_t state = 1;
    float brown = 0.0f;
    float level = 0.01f;
};

class ReferenceGate
{
public:
    explicit ReferenceGate (juce::int64 driftSeed) : driftRandom (driftSeed) {}

    void prepare (double newSampleRate, float dissolve)
    {
        sampleRate = newSampleRate;
        maxCutoff =
            std::min (KelGateScale::maxCutoff, static_cast<float> (0.5 * sampleRate * KelGateScale::nyquistShare));

        noise.brown = 0.0f;
        noise.level = 0.002f;

        for (auto* filter : {&filterLeft, &filterRight})
        {
            filter->reset();
            filter->coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, maxCutoff, q);
        }

        currentDissolve = dissolve;

        for (auto* smoother : {&levelLeft, &levelRight})
        {
            smoother->reset (sampleRate, static_cast<double> (currentDissolve));
            smoother->setCurrentAndTargetValue (-60.0f);
        }

        for (auto* smoother : {&cutoffLeft, &cutoffRight})
        {
            smoother->reset (sampleRate, 0.25);
            smoother->setCurrentAndTargetValue (maxCutoff);
        }

        for (auto* smoother : {&driftLeft, &driftRight})
        {
            smoother->reset (sampleRate, 5.0);
            smoother->setCurrentAndTargetValue (0.0f);
        }

        displayLevelLeft = displayLevelRight = -60.0f;
        displayCutoffLeft = displayCutoffRight = maxCutoff;
    }

    /** A block longer than 512 samples runs as the fewest consecutive blocks
        of at most 512, their lengths within one sample of each other (the
        longer ones first), each its own control step, with the knobs as they
        came.
    */
    void process (juce::AudioBuffer<float>& buffer, const Parameters& parameters, bool dark)
    {
        constexpr int controlBlock = 512;
        const auto numSamples = buffer.getNumSamples();

        if (numSamples <= controlBlock)
        {
            processControlBlock (buffer, parameters, dark);
            return;
        }

        const auto numParts = (numSamples + controlBlock - 1) / controlBlock;
        auto start = 0;

        for (int part = 0; part < numParts; ++part)
        {
            // What is left shared among the parts still to come, rounded up.
            const auto length = (numSamples - start + (numParts - part) - 1) / (numParts - part);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processControlBlock (piece, parameters, dark);
            start += length;
        }
    }

    void processControlBlock (juce::AudioBuffer<float>& buffer, const Parameters& parameters, bool dark)
    {
        juce::ScopedNoDenormals noDenormals;

        const auto numSamples = buffer.getNumSamples();

        if (numSamples <= 0)
            return;

        const auto stereo = buffer.getNumChannels() >= 2;

        if (! approximatelyEqual (parameters.dissolve, currentDissolve))
        {
            currentDissolve = parameters.dissolve;
            levelLeft.reset (sampleRate, static_cast<double> (currentDissolve));
            levelRight.reset (sampleRate, static_cast<double> (currentDissolve));
        }

        levelLeft.skip (numSamples);

        if (stereo)
            levelRight.skip (numSamples);

        updateLevel (levelLeft, buffer, 0);

        if (stereo)
            updateLevel (levelRight, buffer, 1);

        setTarget (cutoffLeft, cutoffFor (levelLeft.getCurrentValue(), parameters));

        if (stereo)
            setTarget (cutoffRight, cutoffFor (levelRight.getCurrentValue(), parameters));

        auto left = advanceToBlockEnd (cutoffLeft, numSamples);
        auto right = stereo ? advanceToBlockEnd (cutoffRight, numSamples) : left;

        if (dark)
        {
            left = drift (driftLeft, left, numSamples);

            if (stereo)
                right = drift (driftRight, right, numSamples);
        }

        *filterLeft.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, left, q);

        if (stereo)
            *filterRight.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, right, q);

        displayLevelLeft = levelLeft.getCurrentValue();
        displayLevelRight = stereo ? levelRight.getCurrentValue() : levelLeft.getCurrentValue();
        // The meters show the cutoff within its range, though a glide may end
        // a few roundings past it.
        displayCutoffLeft = juce::jlimit (20.0f, maxCutoff, left);
        displayCutoffRight = juce::jlimit (20.0f, maxCutoff, right);

        juce::dsp::AudioBlock<float> block (buffer);
        auto channel0 = block.getSingleChannelBlock (0);
        filterLeft.process (juce::dsp::ProcessContextReplacing<float> (channel0));

        if (stereo)
        {
            auto channel1 = block.getSingleChannelBlock (1);
            filterRight.process (juce::dsp::ProcessContextReplacing<float> (channel1));
        }

        if (dark)
        {
            noise.addTo (buffer);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (channel, i, tanhf (buffer.getSample (channel, i)));
        }
    }

    float displayLevelLeft = -60.0f, displayLevelRight = -60.0f;
    float displayCutoffLeft = 20000.0f, displayCutoffRight = 20000.0f;

private:
    static void updateLevel (Smoother& follower, const juce::AudioBuffer<float>& buffer, int channel)
    {
        auto level = -60.0f;
        const auto numSamples = buffer.getNumSamples();

        if (numSamples > 0 && channel < buffer.getNumChannels() && ! buffer.hasBeenCleared())
        {
            double sum = 0.0;

            for (int i = 0; i < numSamples; ++i)
            {
                const float square = buffer.getSample (channel, i) * buffer.getSample (channel, i);
                sum += square;
            }

            const auto rms = static_cast<float> (std::sqrt (sum / numSamples));

            if (rms > 0.0f)
                level = std::max (std::log10 (rms) * 20.0f, -60.0f);
        }

        if (follower.getCurrentValue() > level)
            setTarget (follower, level);
        else
            follower.setCurrentAndTargetValue (level);
    }

    float cutoffFor (float level, const Parameters& parameters) const
    {
        if (level >= parameters.frontier)
            return maxCutoff;

        const auto x = (level + 60.0f) / (parameters.frontier + 60.0f);
        return 20.0f + (maxCutoff - 20.0f) * powf (x, parameters.deviance);
    }

    float drift (Smoother& smoother, float cutoff, int numSamples)
    {
        if (! smoother.isSmoothing())
            setTarget (smoother, driftRandom.nextFloat() * 100.0f - 50.0f);

        return juce::jlimit (20.0f, maxCutoff, cutoff + advanceToBlockEnd (smoother, numSamples));
    }

    const float q = 0.707f;
    double sampleRate = 44100.0;
    float maxCutoff = 20000.0f;
    float currentDissolve = -1.0f;
    Smoother levelLeft, levelRight, cutoffLeft, cutoffRight, driftLeft, driftRight;
    juce::dsp::IIR::Filter<float> filterLeft, filterRight;
    ReferenceNoise noise;
    juce::Random driftRandom;
};

/** Bursts of noise, sines and silence at levels from inaudible (and denormal)
    to above full scale, so that followers rise and fall and glides restart.
*/
class TestSignal
{
public:
    explicit TestSignal (int seed) : random (seed) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (--remaining <= 0)
                startSegment();

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                const auto tone = std::sin (phase * static_cast<float> (channel + 1));
                const auto hiss = 2.0f * random.nextFloat() - 1.0f;
                buffer.setSample (channel, i, amplitude[channel] * (sine ? tone : hiss));
            }

            phase = std::fmod (phase + 0.031f, juce::MathConstants<float>::twoPi);
        }
    }

private:
    void startSegment()
    {
        static constexpr float levels[] = {0.0f, 1.0e-40f, 1.0e-4f, 0.003f, 0.05f, 0.3f, 0.9f, 1.8f};
        remaining = 1 + random.nextInt (20000);
        sine = random.nextBool();

        for (auto& a : amplitude)
            a = levels[random.nextInt (juce::numElementsInArray (levels))];
    }

    juce::Random random;
    int remaining = 0;
    bool sine = false;
    float amplitude[2]{};
    float phase = 0.0f;
};

enum class Design
{
    light,
    dark,
    toggling
};

struct Scenario
{
    const char* name;
    int channels;
    double sampleRate;
    Design design;
    double secondSampleRate; // 0: no second prepareToPlay halfway through
};

int firstDifference (const float* a, const float* b, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
            return i;

    return -1;
}

/** Runs the processor and the reference side by side over many blocks of
    varied sizes with parameter moves. Describes the first bit that differs, or
    returns an empty string if none did.
*/
std::string runSideBySide (const Scenario& scenario, juce::int64 referenceDriftSeed, int numBlocks)
{
    constexpr juce::int64 driftSeed = 0x5eed;
    static constexpr int blockSizes[] = {0, 1, 7, 32, 64, 100, 256, 480, 511, 512, 513, 1024, 1500, 4096};

    // The processor hands the gate its parameters' values as they are; the
    // parameters' snapping to their interval is the framework's.
    KelGateMeters meters;
    KelGate gate (meters, driftSeed);
    ReferenceGate reference (referenceDriftSeed);

    juce::Random random (scenario.channels * 1000 + static_cast<int> (scenario.design));
    TestSignal signal (static_cast<int> (scenario.sampleRate));
    const auto snapped = [] (const KelParameters::Spec& spec, float value)
    { return spec.range().snapToLegalValue (value); };
    Parameters parameters;

    auto dark = scenario.design == Design::dark;
    // The host's announced maximum is no limit: longer blocks come too.
    gate.prepare ({scenario.sampleRate, 256, scenario.channels});
    reference.prepare (scenario.sampleRate, parameters.dissolve);

    juce::AudioBuffer<float> input, expected, actual;

    for (int blockIndex = 0; blockIndex < numBlocks; ++blockIndex)
    {
        if (scenario.secondSampleRate > 0.0 && blockIndex == numBlocks / 2)
        {
            gate.prepare ({scenario.secondSampleRate, 256, scenario.channels});
            reference.prepare (scenario.secondSampleRate, parameters.dissolve);
        }

        if (scenario.design == Design::toggling && blockIndex % 41 == 40)
        {
            dark = ! dark;
        }

        // Now and then a host moves a knob; the same snapped value goes to both.
        if (random.nextInt (8) == 0)
        {
            switch (random.nextInt (3))
            {
                case 0:
                    parameters.frontier = snapped (KelParameters::frontier, -60.0f + 66.0f * random.nextFloat());
                    break;
                case 1:
                    parameters.deviance = snapped (KelParameters::deviance, 1.0f + 15.0f * random.nextFloat());
                    break;
                default:
                    parameters.dissolve = snapped (KelParameters::dissolve, 0.5f + 4.5f * random.nextFloat());
                    break;
            }
        }

        const auto numSamples = blockSizes[random.nextInt (juce::numElementsInArray (blockSizes))];
        input.setSize (scenario.channels, numSamples, false, false, true);
        signal.fill (input);
        expected.makeCopyOf (input, true);
        actual.makeCopyOf (input, true);

        reference.process (expected, parameters, dark);
        gate.process (actual, {parameters.frontier, parameters.deviance, parameters.dissolve, dark});

        for (int channel = 0; channel < scenario.channels; ++channel)
        {
            const auto at =
                firstDifference (expected.getReadPointer (channel), actual.getReadPointer (channel), numSamples);

            if (at >= 0)
                return "block " + std::to_string (blockIndex) + " (" + std::to_string (numSamples)
                       + " samples), channel " + std::to_string (channel) + ", sample " + std::to_string (at)
                       + ": expected " + juce::String (expected.getSample (channel, at), 9).toStdString() + ", got "
                       + juce::String (actual.getSample (channel, at), 9).toStdString();
        }

        const std::pair<float, float> published[] = {{reference.displayLevelLeft, meters.level[0].load()},
                                                     {reference.displayLevelRight, meters.level[1].load()},
                                                     {reference.displayCutoffLeft, meters.cutoff[0].load()},
                                                     {reference.displayCutoffRight, meters.cutoff[1].load()}};

        for (const auto& [want, got] : published)
        {
            if (std::memcmp (&want, &got, sizeof (float)) != 0)
                return "block " + std::to_string (blockIndex) + ": published " + juce::String (got, 9).toStdString()
                       + ", expected " + juce::String (want, 9).toStdString();
        }
    }

    return {};
}

constexpr Scenario scenarios[] = {
    {"light stereo 48 kHz", 2, 48000.0, Design::light, 0.0},
    {"dark stereo 48 kHz", 2, 48000.0, Design::dark, 0.0},
    {"light mono 44.1 kHz", 1, 44100.0, Design::light, 0.0},
    {"dark mono 96 kHz", 1, 96000.0, Design::dark, 0.0},
    {"toggled stereo, 44.1 then 22.05 kHz", 2, 44100.0, Design::toggling, 22050.0},
    {"toggled mono, 48 then 96 kHz", 1, 48000.0, Design::toggling, 96000.0},
};
} // namespace

TEST (ReferenceProcessor, EveryOutputSampleAndPublishedValueMatchesThePlainImplementation)
{
    // About 13 s of audio per scenario: several drift legs and many gate cycles.
    for (const auto& scenario : scenarios)
    {
        const auto difference = runSideBySide (scenario, 0x5eed, 1200);
        EXPECT_TRUE (difference.empty()) << scenario.name << ": " << difference;
    }
}

TEST (ReferenceProcessor, ComparisonNoticesADriftThatWandersDifferently)
{
    // Guards the comparison itself: with the reference's drift drawn from another
    // seed, the dark output must part from the processor's within a few blocks.
    EXPECT_FALSE (runSideBySide (scenarios[1], 0x5eee, 200).empty());
}
