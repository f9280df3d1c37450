#include "gui/KelSlider.h"

#include <cmath>

KelSlider::KelSlider() { setWantsKeyboardFocus (true); }

bool KelSlider::keyPressed (const juce::KeyPress& key)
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

void KelSlider::mouseDown (const juce::MouseEvent& e)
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

void KelSlider::mouseDrag (const juce::MouseEvent& e)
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

void KelSlider::mouseUp (const juce::MouseEvent& e)
{
    if (ownGesture != nullptr)
        ownGesture.reset();
    else
        juce::Slider::mouseUp (e);

    fineDrag = false;
    lastAngle.reset();
}

void KelSlider::valueChanged()
{
    // A host can set a parameter to NaN. A slider holding NaN never
    // settles: NaN differs from itself, so each update schedules another
    // and the message loop never rests. Keep the last finite value instead.
    if (std::isfinite (getValue()))
        lastFiniteValue = getValue();
    else
        setValue (lastFiniteValue, juce::dontSendNotification);
}

void KelSlider::startFineDrag (const juce::MouseEvent& e)
{
    fineDrag = true;
    lastAngle = angleOf (e.position);
    dragProportion = valueToProportionOfLength (getValue());
}

std::optional<double> KelSlider::angleOf (juce::Point<float> position) const
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto dx = static_cast<double> (position.x - centre.x);
    const auto dy = static_cast<double> (position.y - centre.y);

    if (dx * dx + dy * dy <= 25.0)
        return std::nullopt;

    return std::atan2 (dx, -dy);
}
