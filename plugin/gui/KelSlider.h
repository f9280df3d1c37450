#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/KelFocusRing.h"

#include <memory>
#include <optional>

/** A slider that the keyboard operates fully and that a held modifier turns
    finely. Arrows move it by its interval, Page Up and Page Down by ten
    intervals, Home and End to its limits; each key press is one change
    gesture, so a host records it as one undo step, and focus that came from
    the keyboard shows a ring. Dragging a rotary slider
    with Shift (or the platform's command key) held turns it ten times more
    finely than the pointer's angle.
*/
class KelSlider : public KelFocusRing<juce::Slider>
{
public:
    KelSlider();
    ~KelSlider() override = default;

    static constexpr double fineRatio = 0.1;
    static constexpr double intervalsPerPage = 10.0;

    static bool isFineModifier (const juce::ModifierKeys& mods) { return mods.isShiftDown() || mods.isCommandDown(); }

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void valueChanged() override;

private:
    void startFineDrag (const juce::MouseEvent& e);

    /** The pointer's angle around the knob's centre, clockwise from the top;
        none too near the centre, where the angle is meaningless.
    */
    std::optional<double> angleOf (juce::Point<float> position) const;

    bool fineDrag = false;
    std::optional<double> lastAngle;
    double dragProportion = 0.0;
    double lastFiniteValue = 0.0;
    std::unique_ptr<ScopedDragNotification> ownGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSlider)
};
