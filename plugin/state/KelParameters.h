#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/KelGateScale.h"

/** The three knobs as the host sees them: one table, read by the processor's
    parameter layout, the editor and the tools. The description is the one
    sentence that says what a knob does: the editor's tooltip, the renderer's
    help, its manual page and the README all give it.
*/
namespace KelParameters
{
struct Spec
{
    const char* id;
    const char* name;
    const char* label;
    float start, end, interval, defaultValue;
    const char* description; // a sentence without its full stop, as the tooltip shows it

    juce::NormalisableRange<float> range() const { return {start, end, interval, 1.0f}; }
};

inline constexpr Spec frontier{"frontier",
                               "Frontier",
                               "dB",
                               KelGateScale::floorDb,
                               KelGateScale::topDb,
                               0.1f,
                               0.0f,
                               "The input level at which the gate is fully open"};
inline constexpr Spec deviance{
    "deviance",
    "Deviance",
    "",
    1.0f,
    16.0f,
    0.1f,
    1.0f,
    "The curve from level to cutoff: higher keeps the gate closed until the level nears Frontier"};
inline constexpr Spec dissolve{
    "dissolve", "Dissolve", "s", 0.5f, 5.0f, 0.1f, 0.5f, "How long the gate takes to close after the sound stops"};

/** In host index order. */
inline constexpr Spec all[] = {frontier, deviance, dissolve};

/** The value tree type of the parameters, also the state blob's root tag. */
inline constexpr const char* treeType = "murelparameters";

/** Every parameter is version 1: hosts store automation by ID and version. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace KelParameters
