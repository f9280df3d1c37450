#pragma once

#include <juce_graphics/juce_graphics.h>

namespace KelTextLayout
{
/** `text` broken into lines at word boundaries so that none is wider than `width`. */
inline juce::TextLayout wrapped (const juce::String& text,
                                 const juce::Font& font,
                                 juce::Colour colour,
                                 juce::Justification justification,
                                 float width)
{
    juce::AttributedString attributed;
    attributed.setJustification (justification);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, juce::jmax (1.0f, width));
    return layout;
}
} // namespace KelTextLayout
