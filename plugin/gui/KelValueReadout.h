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
    explicit KelValueReadout (const DesignMode& mode) :
        designMode (mode)
    {
        setInterceptsMouseClicks (false, false);
        // The control it describes already reports the same value.
        setAccessible (false);
    }

    ~KelValueReadout() override = default;

    /** Shows `newText` beside `control`, on whichever side has room inside
        the parent, with the text's height following the parent's width.
    */
    void showBeside (const juce::String& newText, juce::Rectangle<int> control)
    {
        auto* parent = getParentComponent();

        if (parent == nullptr)
            return;

        text = newText;
        const auto font = fontFor (parent->getWidth());
        const auto size = juce::Point<int> (juce::roundToInt (Compat::stringWidth (font, text) + font.getHeight()),
                                            juce::roundToInt (font.getHeight() * 1.5f));

        setBounds (placeBeside (control, size, parent->getLocalBounds()));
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

    /** The text's height at a page width: a little above the version line's 12 / 300. */
    static juce::Font fontFor (int pageWidth)
    {
        return Utils::loadFont (static_cast<float> (pageWidth) * 14.0f / 300.0f);
    }

    /** A box of `size` to the right of `control`, or to its left when the right
        has no room, centred on it vertically and kept inside `area`.
    */
    static juce::Rectangle<int> placeBeside (juce::Rectangle<int> control, juce::Point<int> size, juce::Rectangle<int> area)
    {
        const auto gap = juce::jmax (2, area.getWidth() / 75);
        auto x = control.getRight() + gap;

        if (x + size.x > area.getRight())
            x = control.getX() - gap - size.x;

        x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - size.x), x);
        const auto y = juce::jlimit (area.getY(),
                                     juce::jmax (area.getY(), area.getBottom() - size.y),
                                     control.getCentreY() - size.y / 2);

        return {x, y, size.x, size.y};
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
