#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A paragraph that wraps at its width and is never cut short: its owner asks
    how tall it must be for a width and gives it that. A Label would shrink or
    cut text that does not fit instead.
*/
class KelWrappedText : public juce::Component
{
public:
    KelWrappedText();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** The height the whole text needs when laid out at this width. */
    int getHeightForWidth (int width) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    juce::TextLayout layoutFor (float width) const;

    // Laid out when the text, the width or the colour can have changed, so
    // that painting only draws.
    void updateLayout();

    juce::String text;
    juce::TextLayout layout;

    JUCE_DECLARE_NON_COPYABLE (KelWrappedText)
};
