#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>

/** A second-order low-pass that does exactly what the framework's
    juce::dsp::IIR::Filter<float> does with second-order coefficients: the same
    normalisation, the same transposed direct form II operations in the same
    order, and the same snapping of tiny state values to zero after each block.
    Its output is the framework filter's, bit for bit.

    It exists so that two channels can be filtered in one loop: each channel's
    filter is one long chain of dependent operations, and two chains run side
    by side overlap, where one after the other they cannot.
*/
class KelLowPass
{
public:
    KelLowPass() noexcept { setCoefficients ({1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}); }

    /** Takes {b0, b1, b2, a0, a1, a2}, as the framework's ArrayCoefficients
        makers return them, and divides by a0 as its Coefficients do.
    */
    void setCoefficients (const std::array<float, 6>& raw) noexcept
    {
        const auto a0 = raw[3];
        const auto a0Inv = std::not_equal_to<float>() (a0, 0.0f) ? 1.0f / a0 : 0.0f;

        coefficients = {raw[0] * a0Inv, raw[1] * a0Inv, raw[2] * a0Inv, raw[4] * a0Inv, raw[5] * a0Inv};
        design = {};
    }

    void setCutoff (double sampleRate, float cutoffHz, float q) noexcept
    {
        // A gate held open, or a settled glide, asks for the same cutoff block
        // after block: the coefficients (a tan and divisions) are already there.
        if (std::equal_to<double>() (sampleRate, design.sampleRate)
            && std::equal_to<float>() (cutoffHz, design.cutoffHz) && std::equal_to<float>() (q, design.q))
            return;

        setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, cutoffHz, q));
        design = {sampleRate, cutoffHz, q};
    }

    void reset() noexcept { state = {}; }

    void process (float* samples, int numSamples) noexcept;

    /** Two filters over two channels of the same length, in one loop. */
    static void processPair (
        KelLowPass& first, float* firstSamples, KelLowPass& second, float* secondSamples, int numSamples) noexcept;

    /** processPair() that also calls `alsoEachFrame (int index)` in every
        frame: a third independent chain of work placed there overlaps the
        filters' two. Code that instantiates it must be built without
        floating-point contraction, as this class's own file is.
    */
    template <typename PerFrame>
    static void processPair (KelLowPass& first,
                             float* firstSamples,
                             KelLowPass& second,
                             float* secondSamples,
                             int numSamples,
                             PerFrame&& alsoEachFrame) noexcept
    {
        // Locals, so that the compiler can keep them in registers: the samples
        // are floats too and could otherwise alias them.
        const auto c1 = first.coefficients, c2 = second.coefficients;
        auto s1 = first.state, s2 = second.state;

        for (int i = 0; i < numSamples; ++i)
        {
            step (c1, s1, firstSamples[i]);
            step (c2, s2, secondSamples[i]);
            alsoEachFrame (i);
        }

        snap (s1);
        snap (s2);
        first.state = s1;
        second.state = s2;
    }

private:
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    /** The filter's running state: the transposed form's two delays. */
    struct State
    {
        float lv1 = 0.0f, lv2 = 0.0f;
    };

    // The framework's arithmetic for order two, operation for operation.
    static void step (const Coefficients& c, State& s, float& sample) noexcept
    {
        const auto input = sample;
        const auto output = (input * c.b0) + s.lv1;
        sample = output;
        s.lv1 = (input * c.b1) - (output * c.a1) + s.lv2;
        s.lv2 = (input * c.b2) - (output * c.a2);
    }

    static void snap (State& s) noexcept
    {
        juce::dsp::util::snapToZero (s.lv1);
        juce::dsp::util::snapToZero (s.lv2);
    }

    /** What setCutoff() last made the coefficients from; a zero rate when
        they came from elsewhere.
    */
    struct Design
    {
        double sampleRate = 0.0;
        float cutoffHz = 0.0f, q = 0.0f;
    };

    Coefficients coefficients;
    State state;
    Design design;
};
