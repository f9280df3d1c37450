#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/KelSlider.h"

#include <functional>
#include <memory>

/** The strip between the meters where the threshold marker lies, as a handle:
    dragging it vertically moves the threshold control by as many decibels as
    the marker's scale puts in the distance dragged, and a double click returns
    the control's default. It draws nothing; the page draws the marker. Each
    drag is one change gesture of the control, so the host records one undo
    step and one automation pass.
*/
class KelThresholdHandle : public juce::Component
{
public:
    explicit KelThresholdHandle (juce::Slider& thresholdControl) : control (thresholdControl)
    {
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        // The threshold knob offers the same value to the keyboard and to
        // assistive technology; a second entry would only repeat it.
        setWantsKeyboardFocus (false);
        setAccessible (false);
    }

    ~KelThresholdHandle() override = default;

    /** How many decibels one pixel of the marker's travel stands for. */
    void setDecibelsPerPixel (double newDecibelsPerPixel) { decibelsPerPixel = newDecibelsPerPixel; }
    double getDecibelsPerPixel() const { return decibelsPerPixel; }

    bool isDragging() const { return gesture != nullptr; }

    /** Told when a drag starts and ends, so that the page can show the value. */
    std::function<void()> onDragStateChanged;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isLeftButtonDown() || e.mods.isPopupMenu())
            return;

        startGesture();
        anchorFrom (e, control.getValue());
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (gesture == nullptr)
            return;

        // Pressing or letting go of the modifier mid-drag changes the scale from
        // here on: measuring from the pointer's first position at the new scale
        // would make the marker jump.
        if (KelSlider::isFineModifier (e.mods) != anchorIsFine)
            anchorFrom (e, lastTarget);

        const auto ratio = anchorIsFine ? KelSlider::fineRatio : 1.0;
        const auto dragged = static_cast<double> (e.position.y - anchorY);

        // Up the page is up the scale. Kept unsnapped, so that fine steps add up,
        // and within the range, so that a re-anchored drag starts from the value shown.
        lastTarget =
            juce::jlimit (control.getMinimum(), control.getMaximum(), anchorValue - ratio * dragged * decibelsPerPixel);
        control.setValue (lastTarget, juce::sendNotificationSync);
    }

    void mouseUp (const juce::MouseEvent&) override { endGesture(); }

    void mouseDoubleClick (const juce::MouseEvent&) override
    {
        if (! control.isDoubleClickReturnEnabled())
            return;

        const juce::Slider::ScopedDragNotification oneStep (control);
        control.setValue (control.getDoubleClickReturnValue(), juce::sendNotificationSync);
    }

private:
    void anchorFrom (const juce::MouseEvent& e, double value)
    {
        anchorY = e.position.y;
        anchorValue = value;
        lastTarget = value;
        anchorIsFine = KelSlider::isFineModifier (e.mods);
    }

    void startGesture()
    {
        endGesture();
        gesture = std::make_unique<juce::Slider::ScopedDragNotification> (control);

        if (onDragStateChanged != nullptr)
            onDragStateChanged();
    }

    void endGesture()
    {
        if (gesture == nullptr)
            return;

        gesture.reset();

        if (onDragStateChanged != nullptr)
            onDragStateChanged();
    }

    juce::Slider& control;
    double decibelsPerPixel = 0.0;
    // Where the drag is measured from: the pointer's position and the value at
    // mouse down, or where the modifier last changed.
    float anchorY = 0.0f;
    double anchorValue = 0.0;
    double lastTarget = 0.0;
    bool anchorIsFine = false;
    std::unique_ptr<juce::Slider::ScopedDragNotification> gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelThresholdHandle)
};
