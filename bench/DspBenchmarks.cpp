#include "BenchRegistry.h"
#include "BenchSignals.h"

#include "dsp/KelDarkCharacter.h"
#include "dsp/KelLowPassPair.h"
#include "dsp/KelNoiseGenerator.h"
#include "dsp/KelSaturator.h"
#include "MurelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>

namespace
{
// Matches the rate at which the gate signal is generated, so its bursts and gaps keep their
// intended lengths in seconds.
constexpr double sampleRate = 48000.0;

/** The floor that processBlock is measured against: the same stereo blocks
    through two bare framework biquads, with denormals off as in processBlock.
*/
void biquad (benchmark::State& state)
{
    const auto numSamples = static_cast<int> (state.range (0));
    juce::ScopedNoDenormals noDenormals;

    // One channel per spec, because the framework's IIR filter is mono: it holds a single history,
    // so each channel needs a filter of its own.
    const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32> (numSamples), 1};
    juce::dsp::IIR::Filter<float> filters[2];

    for (auto& filter : filters)
    {
        filter.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 1000.0f, 0.707f);
        filter.prepare (spec);
    }

    juce::AudioBuffer<float> buffer (2, numSamples);
    BenchSignals::Feed feed;

    for (auto _ : state)
    {
        feed.next (buffer);
        juce::dsp::AudioBlock<float> block (buffer);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            auto channelBlock = block.getSingleChannelBlock (channel);
            filters[channel].process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
        }

        // These two calls make the compiler treat the buffer as read and memory as changed;
        // without them it could drop work whose result nobody uses.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

/** The gate's filtering alone: both channels' low-passes in one loop, tuned
    as the floor's filters are.
*/
void stereoKernel (benchmark::State& state)
{
    const auto numSamples = static_cast<int> (state.range (0));
    juce::ScopedNoDenormals noDenormals;

    KelLowPassPair filters;

    for (size_t index = 0; index < 2; ++index)
        filters[index].setCutoff (sampleRate, 1000.0f, 0.707f);

    juce::AudioBuffer<float> buffer (2, numSamples);
    BenchSignals::Feed feed;

    for (auto _ : state)
    {
        feed.next (buffer);
        filters.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

void processBlock (benchmark::State& state, bool dark, int numChannels = 2)
{
    const auto numSamples = static_cast<int> (state.range (0));

    MurelAudioProcessor processor;

    // The layout has to be set before prepareToPlay, which passes the processor's current output
    // channel count on to the gate.
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (mono);
    }

    // The constructor loads a design from the stored startup settings, so it is set explicitly
    // here; otherwise the light and dark cases would depend on the machine they run on.
    processor.setDesignMode (dark ? DesignMode::Dark : DesignMode::Light);
    processor.prepareToPlay (sampleRate, numSamples);

    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::MidiBuffer midi;
    BenchSignals::Feed feed;

    for (auto _ : state)
    {
        feed.next (buffer);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

/** The dark design's two per-sample stages on their own, to show where its time goes. */
void noise (benchmark::State& state)
{
    const auto numSamples = static_cast<int> (state.range (0));
    juce::ScopedNoDenormals noDenormals;

    KelNoiseGenerator generator;
    generator.prepare ({sampleRate, numSamples, 2});
    generator.noiseLevel = KelDarkCharacter::noiseLevel;

    juce::AudioBuffer<float> buffer (2, numSamples);
    BenchSignals::Feed feed;

    for (auto _ : state)
    {
        feed.next (buffer);
        // The callback is empty, so it adds no work of its own to the noise being timed.
        generator.addNoise (juce::dsp::AudioBlock<float> (buffer), [] (float*, int) {});
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

/** tanh over the dark design's signal, per sample through the C library, or
    through the saturator the processor uses (same results, bit for bit).
*/
void saturation (benchmark::State& state, bool library)
{
    const auto numSamples = static_cast<int> (state.range (0));
    juce::ScopedNoDenormals noDenormals;

    // What tanhf sees in the dark design: never exact silence, always the noise bed.
    juce::AudioBuffer<float> noisy;
    // The shared signal is const, so the noise goes into a copy. It is added once, during setup,
    // and its cost stays out of the tanh figures.
    noisy.makeCopyOf (BenchSignals::gateSignal());
    KelNoiseGenerator generator;
    generator.noiseLevel = KelDarkCharacter::noiseLevel;
    generator.addNoise (juce::dsp::AudioBlock<float> (noisy), [] (float*, int) {});

    juce::AudioBuffer<float> buffer (2, numSamples);
    // The feed only keeps a reference, so noisy must be declared before it and outlive it.
    BenchSignals::Feed feed (noisy);
    KelSaturator saturator;
    saturator.prepare ({sampleRate, numSamples, 2});

    for (auto _ : state)
    {
        // A fresh block is needed each time because tanh runs in place. Fed its own output, a
        // sample of 0.9 would become 0.72, then 0.61, and the loop would soon be timing ever
        // smaller values.
        feed.next (buffer);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* data = buffer.getWritePointer (channel);

            // The choice is made once per channel and block, outside the sample loop, so it hardly
            // weighs on either variant.
            if (library)
                for (int i = 0; i < numSamples; ++i)
                    data[i] = std::tanh (data[i]);
            else
                saturator.process (data, numSamples);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
}

// These wrappers bind the extra arguments, because registration here takes plain functions whose
// only parameter is the state.
void libraryTanh (benchmark::State& state) { saturation (state, true); }
void saturator (benchmark::State& state) { saturation (state, false); }
void light (benchmark::State& state) { processBlock (state, false); }
void dark (benchmark::State& state) { processBlock (state, true); }
void lightMono (benchmark::State& state) { processBlock (state, false, 1); }
} // namespace

void BenchRegistry::registerDspBenchmarks()
{
    const std::pair<const char*, void (*) (benchmark::State&)> cases[] = {{"biquad", biquad},
                                                                          {"light", light},
                                                                          {"dark", dark}};

    for (const auto& [name, function] : cases)
    {
        // The variable hides the namespace of the same name, yet benchmark::kMicrosecond below
        // still resolves: a name before :: is looked up only among namespaces and types.
        auto* benchmark = benchmark::RegisterBenchmark (name, function);
        benchmark->Unit (benchmark::kMicrosecond);

        // Each Arg is what state.range (0) returns and is also appended to the name, so "light"
        // with 64 is reported as "light/64". The summary divides it by "biquad/64", which is why
        // the floor runs at all the same sizes.
        for (const int blockSize : blockSizes)
            benchmark->Arg (blockSize);
    }

    // One size is enough here, as the summary reads these cases only at 512. A renamed case would
    // lose its ratio line without any error, since an unknown name just yields a negative time.
    benchmark::RegisterBenchmark ("stereo-kernel", stereoKernel)->Unit (benchmark::kMicrosecond)->Arg (512);
    benchmark::RegisterBenchmark ("light-mono", lightMono)->Unit (benchmark::kMicrosecond)->Arg (512);
    benchmark::RegisterBenchmark ("noise", noise)->Unit (benchmark::kMicrosecond)->Arg (512);
    benchmark::RegisterBenchmark ("tanhf", libraryTanh)->Unit (benchmark::kMicrosecond)->Arg (512);
    benchmark::RegisterBenchmark ("saturator", saturator)->Unit (benchmark::kMicrosecond)->Arg (512);
}
