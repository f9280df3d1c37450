#include "KelWrappedText.h"

#include "common/JuceCompat.h"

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
    repaint();
}

juce::TextLayout KelWrappedText::layoutFor (float width) const
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setJustification (juce::Justification::topLeft);
    attributed.append (text, Compat::defaultFontWithHeight (fontHeight), findColour (juce::Label::textColourId, true));

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

int KelWrappedText::getHeightForWidth (int width) const
{
    if (text.isEmpty() || width <= 0)
        return 0;

    return static_cast<int> (std::ceil (layoutFor (static_cast<float> (width)).getHeight()));
}

void KelWrappedText::paint (juce::Graphics& g)
{
    layoutFor (static_cast<float> (getWidth())).draw (g, getLocalBounds().toFloat());
}
