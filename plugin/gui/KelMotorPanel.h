#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "common/KelEditorHost.h"
#include "gui/KelSlider.h"
#include "gui/KelThresholdHandle.h"
#include "gui/KelValueReadout.h"
#include "gui/KelVerticalMeter.h"
#include "state/KelParameters.h"

#include <memory>

/** The editor's main page: the two input meters with the threshold marker
    between them, and the three rotary controls, over the design's artwork.
    While the pointer is over a knob or the marker's strip, or drags one, or
    the keyboard works a knob, a readout beside it shows the value in the
    parameter's own text.
*/
class KelMotorPanel : public juce::Component, public juce::Timer, public juce::Slider::Listener
{
public:
    KelMotorPanel (KelEditorHost& host, const DesignMode& mode);
    ~KelMotorPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    // The page listens to the knobs' and the handle's pointer: these tell it
    // which one the pointer is over.
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** The marker's strip between the meters. */
    KelThresholdHandle& getThresholdHandle() { return thresholdHandle; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    /** The threshold marker: a small square between the meters at the height a
        meter bar showing the frontier value would reach.
    */
    juce::Rectangle<int> getMarkerBounds() const;

    /** The height in pixels of the meters' decibel scale. */
    double scaleHeight() const;

    void setUpKnob (KelSlider& slider, std::unique_ptr<SliderAttachment>& attachment, const KelParameters::Spec& spec);

    void describeMeter (KelVerticalMeter& meter, const juce::String& side);
    bool isReadoutSource (const juce::Component* component) const;

    /** A drag wins over hovering, hovering over the keyboard's focus; the
        marker's drag shows beside the marker.
    */
    void updateReadout();

    /** Beside both meters at the marker's height, clear of the pointer on the marker. */
    juce::Rectangle<int> getMarkerReadoutArea() const;

    const KelGateMeters& meters;
    juce::AudioProcessorValueTreeState& valueTreeState;
    const DesignMode& designMode;

    std::unique_ptr<KelVerticalMeter> leftMeter;
    std::unique_ptr<KelVerticalMeter> rightMeter;
    std::unique_ptr<juce::Drawable> darkBackground;
    std::unique_ptr<juce::Drawable> lightBackground;

    // Each attachment follows its slider so that it is destroyed first.
    KelSlider frontierSlider;
    std::unique_ptr<SliderAttachment> frontierAttachment;
    KelSlider devianceSlider;
    std::unique_ptr<SliderAttachment> devianceAttachment;
    KelSlider dissolveSlider;
    std::unique_ptr<SliderAttachment> dissolveAttachment;

    KelThresholdHandle thresholdHandle{frontierSlider};
    KelValueReadout readout{designMode};
    juce::Component* hovered = nullptr;
    juce::Slider* draggedKnob = nullptr;
    juce::Slider* keyboardKnob = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelMotorPanel)
};
