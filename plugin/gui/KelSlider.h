#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/KelFocusRing.h"

#include <cmath>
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
    KelSlider()
    {
        setWantsKeyboardFocus (true);
    }

    ~KelSlider() override = default;

    static constexpr double fineRatio = 0.1;
    static constexpr double intervalsPerPage = 10.0;

    static bool isFineModifier (const juce::ModifierKeys& mods)
    {
        return mods.isShiftDown() || mods.isCommandDown();
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getModifiers().isAnyModifierKeyDown())
            return juce::Slider::keyPressed (key);

        const auto step = getInterval() > 0.0 ? getInterval() : (getMaximum() - getMinimum()) / 100.0;
        std::optional<double> target;

        if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
            target = getValue() + step;
        else if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)
            target = getValue() - step;
        else if (key == juce::KeyPress::pageUpKey)
            target = getValue() + intervalsPerPage * step;
        else if (key == juce::KeyPress::pageDownKey)
            target = getValue() - intervalsPerPage * step;
        else if (key == juce::KeyPress::homeKey)
            target = getMinimum();
        else if (key == juce::KeyPress::endKey)
            target = getMaximum();

        if (! target.has_value())
            return juce::Slider::keyPressed (key);

        const ScopedDragNotification gesture (*this);
        setValue (*target, juce::sendNotificationSync);
        return true;
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        pointerUsed();
        fineDrag = false;
        lastAngle.reset();
        ownGesture.reset();

        // The framework's rotary drag jumps to the angle clicked; a fine drag
        // must start from where the knob is, so it takes the gesture itself.
        if (isRotary() && isEnabled() && isFineModifier (e.mods) && ! e.mods.isPopupMenu() && getMaximum() > getMinimum())
        {
            startFineDrag (e);
            ownGesture = std::make_unique<ScopedDragNotification> (*this);
            return;
        }

        juce::Slider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isRotary() || ! isEnabled())
        {
            juce::Slider::mouseDrag (e);
            return;
        }

        // Once a drag has gone fine it stays relative until release, so letting
        // go of the modifier does not snap the knob to the pointer's angle.
        if (! fineDrag && isFineModifier (e.mods))
            startFineDrag (e);

        if (! fineDrag)
        {
            juce::Slider::mouseDrag (e);
            return;
        }

        const auto angle = angleOf (e.position);

        if (! angle.has_value())
            return;

        if (! lastAngle.has_value())
        {
            lastAngle = angle;
            return;
        }

        // The shortest way round, so crossing the top of the knob is no jump.
        auto delta = *angle - *lastAngle;
        delta = std::remainder (delta, juce::MathConstants<double>::twoPi);
        lastAngle = angle;

        const auto params = getRotaryParameters();
        const auto span = static_cast<double> (params.endAngleRadians - params.startAngleRadians);
        const auto ratio = isFineModifier (e.mods) ? fineRatio : 1.0;
        // Kept unsnapped: fine steps smaller than the interval still add up.
        dragProportion = juce::jlimit (0.0, 1.0, dragProportion + ratio * delta / span);

        setValue (proportionOfLengthToValue (dragProportion), juce::sendNotificationSync);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (ownGesture != nullptr)
            ownGesture.reset();
        else
            juce::Slider::mouseUp (e);

        fineDrag = false;
        lastAngle.reset();
    }

    void valueChanged() override
    {
        // A host can set a parameter to NaN. A slider holding NaN never
        // settles: NaN differs from itself, so each update schedules another
        // and the message loop never rests. Keep the last finite value instead.
        if (std::isfinite (getValue()))
            lastFiniteValue = getValue();
        else
            setValue (lastFiniteValue, juce::dontSendNotification);
    }

private:
    void startFineDrag (const juce::MouseEvent& e)
    {
        fineDrag = true;
        lastAngle = angleOf (e.position);
        dragProportion = valueToProportionOfLength (getValue());
    }

    /** The pointer's angle around the knob's centre, clockwise from the top;
        none too near the centre, where the angle is meaningless.
    */
    std::optional<double> angleOf (juce::Point<float> position) const
    {
        const auto centre = getLocalBounds().toFloat().getCentre();
        const auto dx = static_cast<double> (position.x - centre.x);
        const auto dy = static_cast<double> (position.y - centre.y);

        if (dx * dx + dy * dy <= 25.0)
            return std::nullopt;

        return std::atan2 (dx, -dy);
    }

    bool fineDrag = false;
    std::optional<double> lastAngle;
    double dragProportion = 0.0;
    double lastFiniteValue = 0.0;
    std::unique_ptr<ScopedDragNotification> ownGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSlider)
};
