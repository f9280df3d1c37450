#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Gives a control a keyboard focus indicator: a two-tone ring drawn over it
    while it holds the focus that the keyboard gave it. Focus taken by a click,
    or handed over silently when a window opens, shows nothing, so the page at
    rest and under the pointer looks exactly as it would without the ring.

    The look and feel supplies the ring's colours (ink outside, blank inside,
    so that it shows on the page and on a filled button alike).
*/
namespace KelKeyboardFocus
{
/** Set while focus moves on the keyboard's behalf without Tab's own route
    (the first Tab into a window); read on the message thread only.
*/
inline bool movingForKeyboard = false;

/** Moves the focus to `target` as Tab would, ring and all. */
inline void moveTo (juce::Component& target)
{
    const juce::ScopedValueSetter<bool> forKeyboard (movingForKeyboard, true);
    target.grabKeyboardFocus();
}
} // namespace KelKeyboardFocus

template <typename ComponentType>
class KelFocusRing : public ComponentType
{
public:
    using ComponentType::ComponentType;

    enum ColourIds
    {
        outerColourId = 0x4d52f001,
        innerColourId = 0x4d52f002
    };

    /** Called when the ring appears or disappears. */
    std::function<void (bool)> onFocusRingChanged;

    bool isShowingFocusRing() const { return fromKeyboard && this->hasKeyboardFocus (false); }

    /** Moves the focus here on the keyboard's behalf, as Tab would. */
    void grabFocusFromKeyboard()
    {
        KelKeyboardFocus::moveTo (*this);

        // Already focused: no focusGained arrives, but the ring must show.
        if (this->hasKeyboardFocus (false))
            setFromKeyboard (true);
    }

    void focusGained (juce::Component::FocusChangeType cause) override
    {
        ComponentType::focusGained (cause);
        setFromKeyboard (KelKeyboardFocus::movingForKeyboard || cause == juce::Component::focusChangedByTabKey);
    }

    void focusLost (juce::Component::FocusChangeType cause) override
    {
        ComponentType::focusLost (cause);
        setFromKeyboard (false);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        pointerUsed();
        ComponentType::mouseDown (e);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        ComponentType::paintOverChildren (g);

        if (! isShowingFocusRing())
            return;

        auto& laf = this->getLookAndFeel();
        const auto colourOf = [&laf] (int id, juce::Colour fallback)
        { return laf.isColourSpecified (id) ? laf.findColour (id) : fallback; };

        // Thick enough to see at the smallest window, never more than the control can spare.
        const auto bounds = this->getLocalBounds().toFloat();
        const auto thickness = juce::jlimit (1.0f, 3.0f, juce::jmin (bounds.getWidth(), bounds.getHeight()) / 16.0f);

        g.setColour (colourOf (outerColourId, juce::Colours::black));
        g.drawRect (bounds, thickness);
        g.setColour (colourOf (innerColourId, juce::Colours::white));
        g.drawRect (bounds.reduced (thickness), juce::jmax (1.0f, thickness * 0.5f));
    }

protected:
    /** The pointer has taken over: the ring goes until the keyboard moves focus again. */
    void pointerUsed() { setFromKeyboard (false); }

private:
    void setFromKeyboard (bool shouldShow)
    {
        if (fromKeyboard == shouldShow)
            return;

        fromKeyboard = shouldShow;
        this->repaint();

        if (onFocusRingChanged != nullptr)
            onFocusRingChanged (shouldShow);
    }

    bool fromKeyboard = false;
};
