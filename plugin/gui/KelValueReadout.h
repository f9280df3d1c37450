#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/JuceCompat.h"
#include "gui/AppTypeface.h"
#include "gui/KelColours.h"

/** A small label with a control's value, shown beside the control while the
    pointer is over it or drags it. It takes no clicks, so it never gets in
    the way of the pointer, and is hidden otherwise: the page at rest looks
    exactly as it would without it.
*/
class KelValueReadout : public juce::Component
{
public:
    explicit KelValueReadout (const DesignMode& mode) : designMode (mode)
    {
        setInterceptsMouseClicks (false, false);
        // The control it describes already reports the same value.
        setAccessible (false);
    }

    ~KelValueReadout() override = default;

    /** Where a readout may go around what it describes. */
    enum class Sides
    {
        leftOrRight, ///< beside it only, kept inside the page even if it must overlap
        anyClearSide ///< beside it, or above or below it when neither side has room
    };

    /** Shows `newText` beside `control`, on whichever side has room inside
        the parent, with the text's height following the parent's width.
    */
    void showBeside (const juce::String& newText, juce::Rectangle<int> control, Sides sides = Sides::anyClearSide)
    {
        auto* parent = getParentComponent();

        if (parent == nullptr)
            return;

        text = newText;
        const auto font = fontFor (parent->getWidth());
        const auto size = juce::Point<int> (juce::roundToInt (Compat::stringWidth (font, text) + font.getHeight()),
                                            juce::roundToInt (font.getHeight() * 1.5f));

        setBounds (placeBeside (control, size, parent->getLocalBounds(), sides));
        setVisible (true);
        repaint();
    }

    void hide() { setVisible (false); }

    const juce::String& getText() const { return text; }

    void paint (juce::Graphics& g) override
    {
        // Ink on blank inverted: it reads as a label laid on the page.
        g.setColour (KelColours::ink (designMode));
        g.fillRect (getLocalBounds());
        g.setColour (KelColours::blank (designMode));
        g.setFont (fontFor (getParentWidth()));
        g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
    }

    /** The smallest text a readout shows, in the window's own pixels. */
    static constexpr float minimumTextHeight = 11.0f;

    /** The text's height at a page width: a little above the version line's
        12 / 300, but never below what can be read at the smallest window.
    */
    static juce::Font fontFor (int pageWidth)
    {
        return Utils::loadFont (juce::jmax (minimumTextHeight, static_cast<float> (pageWidth) * 14.0f / 300.0f));
    }

    /** A box of `size` inside `area` beside `control`: to its right, else to its
        left, else (when `sides` allows) below it, else above it, in the first
        place where it fits whole without covering the control. Where none is
        free it goes to the right or left, moved inside `area`.
    */
    static juce::Rectangle<int> placeBeside (juce::Rectangle<int> control,
                                             juce::Point<int> size,
                                             juce::Rectangle<int> area,
                                             Sides sides = Sides::anyClearSide)
    {
        const auto gap = juce::jmax (2, area.getWidth() / 75);
        const auto clampX = [&] (int x)
        { return juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - size.x), x); };
        const auto clampY = [&] (int y)
        { return juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - size.y), y); };
        const auto besideY = clampY (control.getCentreY() - size.y / 2);
        const auto centredX = clampX (control.getCentreX() - size.x / 2);

        const juce::Rectangle<int> right (control.getRight() + gap, besideY, size.x, size.y);
        const juce::Rectangle<int> left (control.getX() - gap - size.x, besideY, size.x, size.y);
        const juce::Rectangle<int> below (centredX, control.getBottom() + gap, size.x, size.y);
        const juce::Rectangle<int> above (centredX, control.getY() - gap - size.y, size.x, size.y);

        const auto fits = [&] (juce::Rectangle<int> r) { return area.contains (r) && ! r.intersects (control); };

        if (fits (right))
            return right;

        if (fits (left))
            return left;

        if (sides == Sides::anyClearSide)
        {
            if (fits (below))
                return below;

            if (fits (above))
                return above;
        }

        return {clampX (right.getRight() <= area.getRight() ? right.getX() : left.getX()), besideY, size.x, size.y};
    }

private:
    int getParentWidth() const
    {
        const auto* parent = getParentComponent();
        return parent != nullptr ? parent->getWidth() : getWidth();
    }

    const DesignMode& designMode;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelValueReadout)
};
