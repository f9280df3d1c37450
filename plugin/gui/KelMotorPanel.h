#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "MurelAudioProcessor.h"
#include "gui/KelColours.h"
#include "gui/KelVerticalMeter.h"
#include "state/KelParameters.h"

#include <memory>

/** The editor's main page: the two input meters with the threshold marker
    between them, and the three rotary controls, over the design's artwork.
*/
class KelMotorPanel : public juce::Component,
                      public juce::Timer,
                      public juce::Slider::Listener
{
public:
    KelMotorPanel (MurelAudioProcessor& p, juce::AudioProcessorValueTreeState& vts, const DesignMode& mode) :
        audioProcessor (p),
        valueTreeState (vts),
        designMode (mode)
    {
        leftMeter = std::make_unique<KelVerticalMeter> (designMode);
        rightMeter = std::make_unique<KelVerticalMeter> (designMode);
        addAndMakeVisible (*leftMeter);
        addAndMakeVisible (*rightMeter);

        lightBackground = juce::Drawable::createFromImageData (BinaryData::murelbgwhite_svg, static_cast<size_t> (BinaryData::murelbgwhite_svgSize));
        darkBackground = juce::Drawable::createFromImageData (BinaryData::murelbgblack_svg, static_cast<size_t> (BinaryData::murelbgblack_svgSize));

        setUpKnob (frontierSlider);
        frontierAttachment = std::make_unique<SliderAttachment> (valueTreeState, KelParameters::frontier.id, frontierSlider);
        // Only the threshold moves something besides its own knob: the marker.
        frontierSlider.addListener (this);

        setUpKnob (devianceSlider);
        devianceAttachment = std::make_unique<SliderAttachment> (valueTreeState, KelParameters::deviance.id, devianceSlider);

        setUpKnob (dissolveSlider);
        dissolveAttachment = std::make_unique<SliderAttachment> (valueTreeState, KelParameters::dissolve.id, dissolveSlider);

        startTimer (41);
    }

    ~KelMotorPanel() override
    {
        frontierSlider.removeListener (this);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (KelColours::background (designMode));

        if (auto* background = designMode == DesignMode::Light ? lightBackground.get() : darkBackground.get())
            background->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

        g.setColour (KelColours::ink (designMode));
        g.fillRect (getMarkerBounds());
    }

    void resized() override
    {
        const auto w = getWidth();
        const auto h = getHeight();

        leftMeter->setBounds (w / 3, h / 6, w / 8, h / 3);
        rightMeter->setBounds (13 * w / 24, h / 6, w / 8, h / 3);
        frontierSlider.setBounds (w / 3, 500 * h / 900, w / 3, h / 9);
        devianceSlider.setBounds (w / 3, 625 * h / 900, w / 3, h / 9);
        dissolveSlider.setBounds (w / 3, 750 * h / 900, w / 3, h / 9);
    }

    void timerCallback() override
    {
        const auto& meters = audioProcessor.meters;
        leftMeter->level = meters.level[0].load();
        rightMeter->level = meters.level[1].load();
        leftMeter->cutoffFrequency = meters.cutoff[0].load();
        rightMeter->cutoffFrequency = meters.cutoff[1].load();

        // Only the meters: the full-size background is not redrawn 24 times a second.
        leftMeter->repaint();
        rightMeter->repaint();
    }

    void sliderValueChanged (juce::Slider* slider) override
    {
        // The attachment moves the knob for host automation too, so the marker follows both.
        if (slider == &frontierSlider)
            repaint();
    }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    /** The threshold marker: a small square between the meters at the height a
        meter bar showing the frontier value would reach.
    */
    juce::Rectangle<int> getMarkerBounds() const
    {
        const auto w = getWidth();
        const auto h = getHeight();
        const auto offset = juce::jmap (frontierSlider.getValue(),
                                        static_cast<double> (KelVerticalMeter::bottomDb),
                                        static_cast<double> (KelVerticalMeter::topDb),
                                        h / 3.0,
                                        0.0);

        return {37 * w / 75, h / 6 + juce::roundToInt (offset), w / 75, h / 225};
    }

    void setUpKnob (juce::Slider& slider)
    {
        slider.setSliderStyle (juce::Slider::Rotary);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 50, 50);
        addAndMakeVisible (slider);
    }

    MurelAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    const DesignMode& designMode;

    std::unique_ptr<KelVerticalMeter> leftMeter;
    std::unique_ptr<KelVerticalMeter> rightMeter;
    std::unique_ptr<juce::Drawable> darkBackground;
    std::unique_ptr<juce::Drawable> lightBackground;

    // Each attachment follows its slider so that it is destroyed first.
    juce::Slider frontierSlider;
    std::unique_ptr<SliderAttachment> frontierAttachment;
    juce::Slider devianceSlider;
    std::unique_ptr<SliderAttachment> devianceAttachment;
    juce::Slider dissolveSlider;
    std::unique_ptr<SliderAttachment> dissolveAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelMotorPanel)
};
