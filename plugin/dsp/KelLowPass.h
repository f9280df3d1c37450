#pragma once

#include "dsp/kernels/LowPassKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>

/** A second-order low-pass that does exactly what the framework's
    juce::dsp::IIR::Filter<float> does with second-order coefficients: the same
    normalisation, the same transposed direct form II operations in the same
    order, and the same snapping of tiny state values to zero after each block.
    Its output is the framework filter's, bit for bit: the loops are
    LowPassKernels', built without floating-point contraction.

    It exists so that two channels can be filtered in one loop
    (KelLowPassPair): each channel's filter is one long chain of dependent
    operations, and two chains run side by side overlap, where one after the
    other they cannot.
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

    void process (float* samples, int numSamples) noexcept { LowPassKernels::filter (with (samples), numSamples); }

    /** The filter with a block's samples, for a loop that runs it beside
        other work (see KelLowPassPair).
    */
    LowPassKernels::Channel with (float* samples) noexcept { return {coefficients, state, samples}; }

private:
    /** What setCutoff() last made the coefficients from; a zero rate when
        they came from elsewhere.
    */
    struct Design
    {
        double sampleRate = 0.0;
        float cutoffHz = 0.0f, q = 0.0f;
    };

    LowPassKernels::Coefficients coefficients;
    LowPassKernels::State state;
    Design design;
};
