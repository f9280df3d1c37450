#include "KelParameters.h"

#include "common/KelHostValue.h"

#include <atomic>

namespace
{
/** A float parameter that never holds a value that is not finite. A host may
    hand a parameter NaN (through automation or its own controls); the gate
    would play on with the last good value, but the parameter, the tree and
    so the saved project would hold NaN, which a reopened project reads as
    no number. Here NaN is refused and the last good value stays, so what is
    saved is what plays (KelHostValue's rule; the range has already clamped
    an infinity to its end).
*/
class FiniteFloatParameter : public juce::AudioParameterFloat
{
public:
    explicit FiniteFloatParameter (const KelParameters::Spec& spec) :
        juce::AudioParameterFloat (juce::ParameterID{spec.id, 1},
                                   spec.name,
                                   spec.range(),
                                   spec.defaultValue,
                                   juce::AudioParameterFloatAttributes().withLabel (spec.label)),
        lastGood (spec.defaultValue)
    {
    }

private:
    // The framework's setValue is private to it, so a value it has already
    // taken is put back through the base interface; the restored value is
    // finite, so this runs once.
    void valueChanged (float newValue) override
    {
        if (KelHostValue::isTaken (newValue))
        {
            lastGood.store (newValue, std::memory_order_relaxed);
            return;
        }

        static_cast<juce::AudioProcessorParameter&> (*this).setValue (
            convertTo0to1 (lastGood.load (std::memory_order_relaxed)));
    }

    std::atomic<float> lastGood;
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout KelParameters::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : all)
        layout.add (std::make_unique<FiniteFloatParameter> (spec));

    return layout;
}
