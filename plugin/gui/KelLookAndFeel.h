#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/DesignMode.h"
#include "gui/AppTypeface.h"
#include "gui/KelColours.h"
#include "gui/KelFocusRing.h"
#include "gui/KelTextLayout.h"

#include <cmath>

/** The editor's one look and feel: flat text buttons, a thin track with a
    square thumb for linear sliders and a black knob for rotary ones. Every
    size follows the component's size because the whole editor scales.
    Nothing here looks at the enabled state or the components' colour IDs.
*/
class KelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KelLookAndFeel() { setDesignMode (DesignMode::Light); }
    ~KelLookAndFeel() override = default;

    /** Everything drawn from here follows the design; the editor sets it. */
    void setDesignMode (DesignMode mode)
    {
        designMode = mode;
        setColour (KelFocusRing<juce::Component>::outerColourId, KelColours::ink (mode));
        setColour (KelFocusRing<juce::Component>::innerColourId, KelColours::blank (mode));
    }

    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& /*backgroundColour*/,
                               bool /*shouldDrawButtonAsHighlighted*/,
                               bool shouldDrawButtonAsDown) override
    {
        // Hovering deliberately changes nothing; only a press shows.
        g.setColour (shouldDrawButtonAsDown ? juce::Colours::grey : KelColours::ink (designMode));
        g.fillRect (juce::Rectangle<int> (0, 0, button.getWidth(), button.getHeight()));
    }

    void drawButtonText (juce::Graphics& g,
                         juce::TextButton& button,
                         bool /*shouldDrawButtonAsHighlighted*/,
                         bool /*shouldDrawButtonAsDown*/) override
    {
        const auto width = static_cast<float> (button.getWidth());

        // The caption follows the width alone, so a button keeps its text size
        // however tall the layout makes it.
        g.setFont (Utils::loadFont (width * 12.0f / 93.75f));
        g.setColour (KelColours::blank (designMode));
        g.drawText (button.getButtonText(),
                    juce::Rectangle<float> (0.0f, 0.0f, width, static_cast<float> (button.getHeight())),
                    juce::Justification::centred,
                    true);
    }

    void drawLinearSlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float /*minSliderPos*/,
                           float /*maxSliderPos*/,
                           juce::Slider::SliderStyle /*style*/,
                           juce::Slider& /*slider*/) override
    {
        const auto trackThickness = juce::jmax (1.0f, static_cast<float> (height) / 25.0f * 2.0f);
        const auto thumbSide = static_cast<float> (width) / 200.0f * 6.25f;

        // Whole pixels for the track keep it crisp at every window size.
        const auto trackTop = y + height / 2 - static_cast<int> (trackThickness * 0.5f);

        g.setColour (KelColours::ink (designMode));
        g.fillRect (juce::Rectangle<int> (x, trackTop, width, static_cast<int> (trackThickness)));
        g.fillRect (juce::Rectangle<float> (sliderPos - thumbSide * 0.5f,
                                            static_cast<float> (trackTop) - thumbSide * 0.5f + trackThickness * 0.5f,
                                            thumbSide,
                                            thumbSide));
    }

    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& /*slider*/) override
    {
        const auto r = static_cast<float> (juce::jmin (width / 2, height / 2)) - 4.0f;

        // Too small to show a knob at all.
        if (r <= 0.0f)
            return;

        const auto cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
        const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
        const auto outline = 0.05f * r;

        g.setColour (juce::Colours::black);
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colours::grey);
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, outline);

        const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

        juce::Path pointer;
        pointer.addRectangle (-0.1f * r, -r, 0.2f * r, 0.33f * r);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));

        g.setColour (juce::Colours::white);
        g.fillPath (pointer);
        g.setColour (juce::Colours::grey);
        g.strokePath (pointer,
                      juce::PathStrokeType (outline, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // The cap stops just short of the pointer's inner end, leaving the
        // pointer as a white bar across the black ring.
        const auto capRadius = 0.66f * r;

        g.setColour (juce::Colours::white);
        g.fillEllipse (cx - capRadius, cy - capRadius, 2.0f * capRadius, 2.0f * capRadius);
        g.setColour (juce::Colours::grey);
        g.drawEllipse (cx - capRadius, cy - capRadius, 2.0f * capRadius, 2.0f * capRadius, outline);
    }

    /** Tooltips as the page's own labels: the embedded face, ink inverted. A
        tip too wide for the window is broken into lines rather than cut.
    */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText,
                                           juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override
    {
        auto w = juce::roundToInt (oneLineTipWidth (tipText));
        auto h = juce::roundToInt (tooltipTextHeight * 1.8f);

        if (w > parentArea.getWidth())
        {
            const auto layout = wrappedTip (tipText, static_cast<float> (parentArea.getWidth()) - tooltipTextHeight);
            w = parentArea.getWidth();
            h = juce::roundToInt (std::ceil (layout.getHeight()) + tooltipTextHeight * 0.8f);
        }

        // Below and right of the pointer where there is room, otherwise above or left of it.
        return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                     screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                     w,
                                     h)
            .constrainedWithin (parentArea);
    }

    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
    {
        g.fillAll (KelColours::ink (designMode));
        const auto textColour = KelColours::blank (designMode);

        if (juce::roundToInt (oneLineTipWidth (text)) <= width)
        {
            g.setColour (textColour);
            g.setFont (Utils::loadFont (tooltipTextHeight));
            g.drawText (text, juce::Rectangle<int> (0, 0, width, height), juce::Justification::centred, false);
            return;
        }

        auto layout = wrappedTip (text, static_cast<float> (width) - tooltipTextHeight, textColour);
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
        layout.draw (g, area.withSizeKeepingCentre (layout.getWidth(), layout.getHeight()));
    }

    /** The same for every slider, in pixels at every window size; the settings
        panel widens its sliders by twice this so that the track gets the
        width it wants.
    */
    static constexpr int sliderThumbRadius = 25;

    int getSliderThumbRadius (juce::Slider& /*slider*/) override { return sliderThumbRadius; }

private:
    static constexpr float tooltipTextHeight = 14.0f;

    DesignMode designMode = DesignMode::Light;

    /** A tip wider than `maxWidth` is broken into lines, so that none is cut off at a window's edge. */
    static juce::TextLayout
        wrappedTip (const juce::String& text, float maxWidth, juce::Colour colour = juce::Colours::white)
    {
        return KelTextLayout::wrapped (text,
                                       Utils::loadFont (tooltipTextHeight),
                                       colour,
                                       juce::Justification::centred,
                                       maxWidth);
    }

    static float oneLineTipWidth (const juce::String& text)
    {
        return Compat::stringWidth (Utils::loadFont (tooltipTextHeight), text) + 2.0f * tooltipTextHeight;
    }

    juce::SharedResourcePointer<Utils::AppTypeface> sharedTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelLookAndFeel)
};
