#include "KelParameters.h"

juce::AudioProcessorValueTreeState::ParameterLayout KelParameters::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : all)
        layout.add (
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{spec.id, 1},
                                                         spec.name,
                                                         spec.range(),
                                                         spec.defaultValue,
                                                         juce::AudioParameterFloatAttributes().withLabel (spec.label)));

    return layout;
}
