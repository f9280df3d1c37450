#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/KelGateScale.h"

/** The three knobs as the host sees them: one table, read by the processor's
    parameter layout, the editor and the tools.
*/
namespace KelParameters
{
struct Spec
{
    const char* id;
    const char* name;
    const char* label;
    float start, end, interval, defaultValue;

    juce::NormalisableRange<float> range() const { return {start, end, interval, 1.0f}; }
};

inline constexpr Spec frontier{"frontier", "Frontier", "dB", KelGateScale::floorDb, KelGateScale::topDb, 0.1f, 0.0f};
inline constexpr Spec deviance{"deviance", "Deviance", "", 1.0f, 16.0f, 0.1f, 1.0f};
inline constexpr Spec dissolve{"dissolve", "Dissolve", "s", 0.5f, 5.0f, 0.1f, 0.5f};

/** In host index order. */
inline constexpr Spec all[] = {frontier, deviance, dissolve};

/** The value tree type of the parameters, also the state blob's root tag. */
inline constexpr const char* treeType = "murelparameters";

/** Every parameter is version 1: hosts store automation by ID and version. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace KelParameters
