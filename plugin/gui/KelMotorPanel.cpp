#include "gui/KelMotorPanel.h"

#include "BinaryData.h"
#include "common/KelGateScale.h"
#include "gui/KelColours.h"
#include "gui/KelDrawables.h"
#include "gui/KelLayout.h"

namespace
{
using KelLayout::Box;
using KelLayout::Coord;

/** The page on the 300 x 900 grid. Every coordinate rounds down. */
namespace Grid
{
// Position and size round down separately, so neighbours can be a pixel apart. On a page 320 wide
// the marker's strip covers 146 to 172 and the right meter starts at 173.
constexpr Box leftMeter{100, 150, 37.5, 300};
constexpr Box rightMeter{162.5, 150, 37.5, 300};
constexpr Box frontierKnob{100, 500, 100, 100};
constexpr Box devianceKnob{100, 625, 100, 100};
constexpr Box dissolveKnob{100, 750, 100, 100};

/** The gap between the meters, over the scale the marker travels. */
constexpr Box markerStrip{137.5, 150, 25, 300};
// 148 plus half of 4 is 150, the middle of the 300 grid.
constexpr Coord markerX{148}, markerWidth{4}, markerHeight{4};

/** How far the pointer's strip reaches beyond the scale: a marker's height
    above it and, in all, three marker heights taller, so that the marker is
    caught at both ends of its travel.
*/
constexpr Coord stripAbove{4}, stripTaller{12};
} // namespace Grid
} // namespace

KelMotorPanel::KelMotorPanel (KelEditorHost& host, const DesignMode& mode) :
    meters (host.getMeters()), valueTreeState (host.getParameterTree()), designMode (mode)
{
    leftMeter = std::make_unique<KelVerticalMeter> (designMode);
    rightMeter = std::make_unique<KelVerticalMeter> (designMode);
    addAndMakeVisible (*leftMeter);
    addAndMakeVisible (*rightMeter);
    describeMeter (*leftMeter, "left");
    describeMeter (*rightMeter, "right");

    lightBackground = KelDrawables::load (BinaryData::murelbgwhite_svg, BinaryData::murelbgwhite_svgSize);
    darkBackground = KelDrawables::load (BinaryData::murelbgblack_svg, BinaryData::murelbgblack_svgSize);

    setUpKnob (frontierSlider, frontierAttachment, KelParameters::frontier);
    setUpKnob (devianceSlider, devianceAttachment, KelParameters::deviance);
    setUpKnob (dissolveSlider, dissolveAttachment, KelParameters::dissolve);

    // The marker's strip takes the pointer between the meters; it draws nothing.
    addAndMakeVisible (thresholdHandle);
    thresholdHandle.addMouseListener (this, false);
    thresholdHandle.onDragStateChanged = [this] { updateReadout(); };

    // Last, so that it lies over everything it may sit beside.
    addChildComponent (readout);

    startTimer (41);
}

KelMotorPanel::~KelMotorPanel()
{
    thresholdHandle.removeMouseListener (this);

    // The readout is declared after the knobs and so destroyed before them. A knob losing focus
    // during teardown must not reach updateReadout by then.
    for (auto* knob : {&frontierSlider, &devianceSlider, &dissolveSlider})
    {
        knob->onFocusRingChanged = nullptr;
        knob->removeListener (this);
        knob->removeMouseListener (this);
    }
}

void KelMotorPanel::paint (juce::Graphics& g)
{
    KelDrawables::paintPage (g, getLocalBounds(), designMode, lightBackground.get(), darkBackground.get());

    g.setColour (KelColours::ink (designMode));
    g.fillRect (getMarkerBounds());
}

void KelMotorPanel::resized()
{
    const auto page = getLocalBounds();

    leftMeter->setBounds (Grid::leftMeter.scaledTo (page));
    rightMeter->setBounds (Grid::rightMeter.scaledTo (page));
    frontierSlider.setBounds (Grid::frontierKnob.scaledTo (page));
    devianceSlider.setBounds (Grid::devianceKnob.scaledTo (page));
    dissolveSlider.setBounds (Grid::dissolveKnob.scaledTo (page));

    const auto strip = Grid::markerStrip.scaledTo (page);
    const auto h = page.getHeight();
    thresholdHandle.setBounds (strip.getX(),
                               strip.getY() - Grid::stripAbove.scaled (h, KelLayout::referenceHeight),
                               strip.getWidth(),
                               strip.getHeight() + Grid::stripTaller.scaled (h, KelLayout::referenceHeight));

    thresholdHandle.setDecibelsPerPixel (static_cast<double> (KelGateScale::topDb - KelGateScale::floorDb)
                                         / scaleHeight());

    updateReadout();
}

void KelMotorPanel::timerCallback()
{
    // Each value is loaded on its own, so a level and a cutoff shown together may come from
    // different updates.
    leftMeter->level = meters.level[0].load();
    rightMeter->level = meters.level[1].load();
    leftMeter->cutoffFrequency = meters.cutoff[0].load();
    rightMeter->cutoffFrequency = meters.cutoff[1].load();

    // Only the meters: the full-size background is not redrawn 24 times a second.
    leftMeter->repaint();
    rightMeter->repaint();
}

void KelMotorPanel::sliderValueChanged (juce::Slider* slider)
{
    // The attachment moves the knob for host automation too, so the marker follows both.
    if (slider == &frontierSlider)
        repaint();

    // A value change alone opens no readout; it refreshes the text, and beside the marker also the
    // position.
    if (readout.isVisible())
        updateReadout();
}

void KelMotorPanel::sliderDragStarted (juce::Slider* slider)
{
    draggedKnob = slider;
    updateReadout();
}

void KelMotorPanel::sliderDragEnded (juce::Slider* slider)
{
    if (draggedKnob == slider)
        draggedKnob = nullptr;

    updateReadout();
}

void KelMotorPanel::mouseEnter (const juce::MouseEvent& e)
{
    // The panel's own enter events arrive here too, and the filter keeps them out of hovered.
    if (isReadoutSource (e.eventComponent))
        hovered = e.eventComponent;

    updateReadout();
}

void KelMotorPanel::mouseExit (const juce::MouseEvent& e)
{
    // The comparison keeps a newer source if its enter event came before this exit.
    if (hovered == e.eventComponent)
        hovered = nullptr;

    updateReadout();
}

double KelMotorPanel::scaleHeight() const
{
    // Exact, not the strip's rounded box: the marker is placed on it.
    return Grid::markerStrip.height.value * getHeight() / KelLayout::referenceHeight;
}

juce::Rectangle<int> KelMotorPanel::getMarkerBounds() const
{
    const auto page = getLocalBounds();
    const auto strip = Grid::markerStrip.scaledTo (page);
    // The marker's top edge lies where the top of a bar showing the threshold would.
    const auto height = scaleHeight();
    const auto offset = height - KelVerticalMeter::heightForLevel (frontierSlider.getValue(), height);

    return {Grid::markerX.scaled (page.getWidth(), KelLayout::referenceWidth),
            strip.getY() + juce::roundToInt (offset),
            Grid::markerWidth.scaled (page.getWidth(), KelLayout::referenceWidth),
            Grid::markerHeight.scaled (page.getHeight(), KelLayout::referenceHeight)};
}

void KelMotorPanel::setUpKnob (KelSlider& slider,
                               std::unique_ptr<SliderAttachment>& attachment,
                               const KelParameters::Spec& spec)
{
    slider.setSliderStyle (juce::Slider::Rotary);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 50, 50);
    addAndMakeVisible (slider);
    attachment = std::make_unique<SliderAttachment> (valueTreeState, spec.id, slider);

    // The attachment gives the parameter's own text; the unit completes it ("-12.0 dB").
    if (auto* parameter = valueTreeState.getParameter (spec.id);
        parameter != nullptr && parameter->getLabel().isNotEmpty())
        slider.setTextValueSuffix (" " + parameter->getLabel());

    slider.setTitle (spec.name);
    // What the knob does, for assistive technology; the pointer gets the value readout.
    slider.setDescription (spec.description);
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

void KelMotorPanel::describeMeter (KelVerticalMeter& meter, const juce::String& side)
{
    meter.setTitle ("Input level " + side);
    meter.setDescription ("The " + side + " input's level in decibels, and how far its gate is closed");
}

bool KelMotorPanel::isReadoutSource (const juce::Component* component) const
{
    return component == &frontierSlider || component == &devianceSlider || component == &dissolveSlider
           || component == &thresholdHandle;
}

void KelMotorPanel::updateReadout()
{
    // The handle's own drag comes first, but merely hovering over the strip gives way to a knob
    // being dragged.
    if (thresholdHandle.isDragging() || (draggedKnob == nullptr && hovered == &thresholdHandle))
    {
        // Above or below it would lie over the marker's strip, where the pointer is.
        readout.showBeside (frontierSlider.getTextFromValue (frontierSlider.getValue()),
                            getMarkerReadoutArea(),
                            KelValueReadout::Sides::leftOrRight);
        return;
    }

    // A hovered handle with no knob dragged has returned above, so the cast sees a knob or null,
    // and null passes through it.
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

juce::Rectangle<int> KelMotorPanel::getMarkerReadoutArea() const
{
    // Spans both meters, 100 to 199 on a 300 wide page, so a readout to the left or right of it
    // covers neither.
    const auto marker = getMarkerBounds();
    return {leftMeter->getX(), marker.getY(), rightMeter->getRight() - leftMeter->getX(), marker.getHeight()};
}
