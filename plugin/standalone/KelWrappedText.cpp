/*
 * Wraps a paragraph to the component's width and draws it. Changes of text, size, look and feel or
 * parent all go through updateLayout(), which stores the layout that paint() draws.
 * getHeightForWidth() builds a separate one, so an owner can ask about a width before setting it.
 */
#include "KelWrappedText.h"

#include "common/JuceCompat.h"
#include "gui/KelTextLayout.h"

#include <cmath>

namespace
{
constexpr float fontHeight = 13.0f;
}

KelWrappedText::KelWrappedText() { setInterceptsMouseClicks (false, false); }

void KelWrappedText::setText (const juce::String& newText)
{
    if (text == newText)
        return;

    text = newText;
    // Screen readers read the paragraph as the component's title.
    setTitle (text);
    updateLayout();
}

void KelWrappedText::updateLayout()
{
    layout = layoutFor (static_cast<float> (getWidth()));
    repaint();
}

juce::TextLayout KelWrappedText::layoutFor (float width) const
{
    return KelTextLayout::wrapped (text,
                                   Compat::defaultFontWithHeight (fontHeight),
                                   findColour (juce::Label::textColourId, true),
                                   juce::Justification::topLeft,
                                   width);
}

int KelWrappedText::getHeightForWidth (int width) const
{
    if (text.isEmpty() || width <= 0)
        return 0;

    // Rounded up because bounds are whole pixels: a layout 31.2 high asks for 32, where 31 would
    // cut into the last line.
    return static_cast<int> (std::ceil (layoutFor (static_cast<float> (width)).getHeight()));
}

void KelWrappedText::paint (juce::Graphics& g) { layout.draw (g, getLocalBounds().toFloat()); }

void KelWrappedText::resized() { updateLayout(); }

// The colour comes from the look and feel, or from a parent's colours.
void KelWrappedText::lookAndFeelChanged() { updateLayout(); }

void KelWrappedText::parentHierarchyChanged() { updateLayout(); }
