#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "MurelAudioProcessor.h"
#include "gui/KelColours.h"
#include "gui/KelSlider.h"
#include "gui/KelThresholdHandle.h"
#include "gui/KelValueReadout.h"
#include "gui/KelVerticalMeter.h"
#include "state/KelParameters.h"

#include <memory>

/** The editor's main page: the two input meters with the threshold marker
    between them, and the three rotary controls, over the design's artwork.
    While the pointer is over a knob or the marker's strip, or drags one, a
    readout beside it shows the value in the parameter's own text.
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
        describeMeter (*leftMeter, "left");
        describeMeter (*rightMeter, "right");

        lightBackground = juce::Drawable::createFromImageData (BinaryData::murelbgwhite_svg, static_cast<size_t> (BinaryData::murelbgwhite_svgSize));
        darkBackground = juce::Drawable::createFromImageData (BinaryData::murelbgblack_svg, static_cast<size_t> (BinaryData::murelbgblack_svgSize));

        setUpKnob (frontierSlider, frontierAttachment, KelParameters::frontier, "The input level in decibels at which the gate is fully open");
        setUpKnob (devianceSlider, devianceAttachment, KelParameters::deviance, "How steeply the gate closes as the input falls below the frontier");
        setUpKnob (dissolveSlider, dissolveAttachment, KelParameters::dissolve, "How long in seconds the gate takes to close after the input falls");

        // The marker's strip takes the pointer between the meters; it draws nothing.
        addAndMakeVisible (thresholdHandle);
        thresholdHandle.addMouseListener (this, false);
        thresholdHandle.onDragStateChanged = [this]
        { updateReadout(); };

        // Last, so that it lies over everything it may sit beside.
        addChildComponent (readout);

        startTimer (41);
    }

    ~KelMotorPanel() override
    {
        thresholdHandle.removeMouseListener (this);

        for (auto* knob : {&frontierSlider, &devianceSlider, &dissolveSlider})
        {
            knob->onFocusRingChanged = nullptr;
            knob->removeListener (this);
            knob->removeMouseListener (this);
        }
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

        // The gap between the meters, over the marker's whole travel and its own height.
        thresholdHandle.setBounds (11 * w / 24, h / 6 - h / 225, w / 12, h / 3 + 3 * h / 225);
        thresholdHandle.setDecibelsPerPixel (static_cast<double> (KelVerticalMeter::topDb - KelVerticalMeter::bottomDb) / (h / 3.0));

        updateReadout();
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

        if (readout.isVisible())
            updateReadout();
    }

    void sliderDragStarted (juce::Slider* slider) override
    {
        draggedKnob = slider;
        updateReadout();
    }

    void sliderDragEnded (juce::Slider* slider) override
    {
        if (draggedKnob == slider)
            draggedKnob = nullptr;

        updateReadout();
    }

    // The page listens to the knobs' and the handle's pointer: these tell it
    // which one the pointer is over.
    void mouseEnter (const juce::MouseEvent& e) override
    {
        if (isReadoutSource (e.eventComponent))
            hovered = e.eventComponent;

        updateReadout();
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        if (hovered == e.eventComponent)
            hovered = nullptr;

        updateReadout();
    }

    /** What the readout shows now; empty when it is hidden. */
    juce::String getReadoutText() const { return readout.isVisible() ? readout.getText() : juce::String(); }

    /** The readout's place on the page, for the tools and the tests. */
    juce::Rectangle<int> getReadoutBounds() const { return readout.getBounds(); }

    /** The marker's strip between the meters. */
    KelThresholdHandle& getThresholdHandle() { return thresholdHandle; }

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

    void setUpKnob (KelSlider& slider,
                    std::unique_ptr<SliderAttachment>& attachment,
                    const KelParameters::Spec& spec,
                    const juce::String& description)
    {
        slider.setSliderStyle (juce::Slider::Rotary);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 50, 50);
        addAndMakeVisible (slider);
        attachment = std::make_unique<SliderAttachment> (valueTreeState, spec.id, slider);

        // The attachment gives the parameter's own text; the unit completes it ("-12.0 dB").
        if (auto* parameter = valueTreeState.getParameter (spec.id); parameter != nullptr && parameter->getLabel().isNotEmpty())
            slider.setTextValueSuffix (" " + parameter->getLabel());

        slider.setTitle (spec.name);
        slider.setDescription (description);
        slider.addListener (this);
        slider.addMouseListener (this, false);
        slider.onFocusRingChanged = [this, &slider] (bool shown)
        {
            if (shown)
                keyboardKnob = &slider;
            else if (keyboardKnob == &slider)
                keyboardKnob = nullptr;

            updateReadout();
        };
    }

    void describeMeter (KelVerticalMeter& meter, const juce::String& side)
    {
        meter.setTitle ("Input level " + side);
        meter.setDescription ("The " + side + " input's level in decibels, and how far its gate is closed");
    }

    bool isReadoutSource (const juce::Component* component) const
    {
        return component == &frontierSlider || component == &devianceSlider || component == &dissolveSlider
               || component == &thresholdHandle;
    }

    /** A drag wins over hovering, hovering over the keyboard's focus; the
        marker's drag shows beside the marker.
    */
    void updateReadout()
    {
        if (thresholdHandle.isDragging() || (draggedKnob == nullptr && hovered == &thresholdHandle))
        {
            // Above or below it would lie over the marker's strip, where the pointer is.
            readout.showBeside (frontierSlider.getTextFromValue (frontierSlider.getValue()),
                                getMarkerReadoutArea(),
                                KelValueReadout::Sides::leftOrRight);
            return;
        }

        auto* knob = draggedKnob != nullptr ? draggedKnob : dynamic_cast<juce::Slider*> (hovered);

        // A knob the keyboard works shows its value as a hovered one does.
        if (knob == nullptr)
            knob = keyboardKnob;

        if (knob == nullptr)
        {
            readout.hide();
            return;
        }

        readout.showBeside (knob->getTextFromValue (knob->getValue()), knob->getBounds());
    }

    /** Beside both meters at the marker's height, clear of the pointer on the marker. */
    juce::Rectangle<int> getMarkerReadoutArea() const
    {
        const auto marker = getMarkerBounds();
        return {leftMeter->getX(), marker.getY(), rightMeter->getRight() - leftMeter->getX(), marker.getHeight()};
    }

    MurelAudioProcessor& audioProcessor;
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
