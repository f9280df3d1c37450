#include "gui/KelLookAndFeel.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
using TestSupport::samePixels;

constexpr juce::uint32 black = 0xff000000;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 grey = 0xff808080;
constexpr juce::uint32 transparent = 0x00000000;

juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::uint32 argbAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

/** Bounds of the pixels a predicate accepts, empty if none. */
juce::Rectangle<int> boundsOf (const juce::Image& image, const std::function<bool (int, int)>& accept)
{
    juce::Rectangle<int> result;
    bool found = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (accept (x, y))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                result = found ? result.getUnion (pixel) : pixel;
                found = true;
            }

    return result;
}

/** Ink of text drawn on a transparent image: pixels at least half covered. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    return boundsOf (image, [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha() >= 128; });
}

juce::Image renderButton (KelLookAndFeel& lookAndFeel, juce::TextButton& button, bool highlighted, bool down)
{
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g,
                                      button,
                                      button.findColour (juce::TextButton::buttonColourId),
                                      highlighted,
                                      down);
    lookAndFeel.drawButtonText (g, button, highlighted, down);
    return image;
}

/** The caption alone, on a transparent image with `margin` pixels of room
    on every side, so that text spilling past the button's edges would show.
*/
juce::Image renderCaption (KelLookAndFeel& lookAndFeel, juce::TextButton& button, int margin)
{
    auto image = blankImage (button.getWidth() + 2 * margin, button.getHeight() + 2 * margin);
    juce::Graphics g (image);
    g.setOrigin (margin, margin);
    lookAndFeel.drawButtonText (g, button, false, false);
    return image;
}

struct SliderRegion
{
    int x, y, width, height;
};

juce::Image renderLinear (
    KelLookAndFeel& lookAndFeel, juce::Slider& slider, SliderRegion r, float sliderPos, int imageWidth, int imageHeight)
{
    auto image = blankImage (imageWidth, imageHeight);
    juce::Graphics g (image);
    lookAndFeel.drawLinearSlider (g,
                                  r.x,
                                  r.y,
                                  r.width,
                                  r.height,
                                  sliderPos,
                                  static_cast<float> (r.x),
                                  static_cast<float> (r.x + r.width),
                                  juce::Slider::LinearHorizontal,
                                  slider);
    return image;
}

juce::Image renderRotary (KelLookAndFeel& lookAndFeel,
                          juce::Slider& slider,
                          SliderRegion r,
                          float proportion,
                          float startAngle,
                          float endAngle,
                          int imageWidth,
                          int imageHeight)
{
    auto image = blankImage (imageWidth, imageHeight);
    juce::Graphics g (image);
    lookAndFeel.drawRotarySlider (g, r.x, r.y, r.width, r.height, proportion, startAngle, endAngle, slider);
    return image;
}

constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

//==============================================================================
TEST (KelLookAndFeel, ButtonColoursFollowDesignAndPressOnly)
{
    struct Case
    {
        std::int32_t design;
        bool down;
        juce::uint32 background, caption;
    };

    const Case cases[] = {
        {0, false, black, white},
        {0, true, grey, white},
        {1, false, white, black},
        {1, true, grey, black},
    };

    KelLookAndFeel lookAndFeel;
    juce::TextButton button ("SAVE");
    button.setSize (300, 60);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("design " + std::to_string (c.design) + (c.down ? " down" : " up"));
        lookAndFeel.setDesignMode (static_cast<DesignMode> (c.design));

        const auto image = renderButton (lookAndFeel, button, false, c.down);

        // Square corners: the fill reaches every corner pixel.
        for (const auto& corner : {juce::Point<int> (0, 0), {299, 0}, {0, 59}, {299, 59}})
            EXPECT_EQ (argbAt (image, corner.x, corner.y), c.background);

        // Every pixel is a blend of background and caption, and the caption
        // itself shows in its own colour, pressed or not.
        const auto low = juce::jmin (c.background, c.caption) & 0xff;
        const auto high = juce::jmax (c.background, c.caption) & 0xff;
        int captionPixels = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                ASSERT_EQ (pixel.getAlpha(), 0xff);
                ASSERT_TRUE (pixel.getRed() == pixel.getGreen() && pixel.getGreen() == pixel.getBlue());
                ASSERT_GE (pixel.getRed(), low);
                ASSERT_LE (pixel.getRed(), high);
                captionPixels += pixel.getARGB() == c.caption ? 1 : 0;
            }

        EXPECT_GT (captionPixels, 20);

        // Hovering changes nothing.
        EXPECT_TRUE (samePixels (renderButton (lookAndFeel, button, true, c.down), image));
    }
}

TEST (KelLookAndFeel, ButtonIgnoresEnabledStateAndItsColours)
{
    const std::pair<const char*, std::function<void (juce::TextButton&)>> variants[] = {
        {"disabled", [] (juce::TextButton& b) { b.setEnabled (false); }},
        {"own button colour",
         [] (juce::TextButton& b) { b.setColour (juce::TextButton::buttonColourId, juce::Colours::red); }},
        {"own text colours",
         [] (juce::TextButton& b)
         {
             b.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
             b.setColour (juce::TextButton::textColourOnId, juce::Colours::blue);
         }},
        {"toggled on",
         [] (juce::TextButton& b)
         {
             b.setClickingTogglesState (true);
             b.setToggleState (true, juce::dontSendNotification);
             b.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green);
         }},
    };

    KelLookAndFeel lookAndFeel;

    for (const auto design : {0, 1})
    {
        lookAndFeel.setDesignMode (static_cast<DesignMode> (design));

        juce::TextButton plain ("RESET");
        plain.setSize (150, 40);

        for (const auto& [name, change] : variants)
        {
            SCOPED_TRACE (std::string (name) + ", design " + std::to_string (design));

            juce::TextButton button ("RESET");
            button.setSize (150, 40);
            change (button);

            EXPECT_TRUE (samePixels (renderButton (lookAndFeel, button, false, false),
                                     renderButton (lookAndFeel, plain, false, false)));
            EXPECT_TRUE (samePixels (renderButton (lookAndFeel, button, false, true),
                                     renderButton (lookAndFeel, plain, false, true)));
        }
    }
}

TEST (KelLookAndFeel, CaptionSizeFollowsButtonWidthOnly)
{
    KelLookAndFeel lookAndFeel;
    const juce::String caption ("HUM");

    // The embedded face's own proportions, measured large for precision.
    const float referenceHeight = 120.0f;
    auto reference = blankImage (600, 200);
    {
        juce::Graphics g (reference);
        g.setColour (juce::Colours::white);
        g.setFont (Utils::loadFont (referenceHeight));
        g.drawText (caption, reference.getBounds().toFloat(), juce::Justification::centred, false);
    }
    const auto referenceInk = inkBounds (reference);
    ASSERT_FALSE (referenceInk.isEmpty());

    struct Case
    {
        int width, height;
        float fontHeight;
    };

    // 94 and 188 are the nearest whole widths to 93.75 (12 px) and 187.5 (24 px).
    const Case cases[] = {
        {94, 20, 94.0f * 12.0f / 93.75f},
        {94, 200, 94.0f * 12.0f / 93.75f},
        {188, 30, 188.0f * 12.0f / 93.75f},
        {188, 8, 188.0f * 12.0f / 93.75f},
        {300, 60, 38.4f},
        {300, 400, 38.4f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));

        juce::TextButton button (caption);
        button.setSize (c.width, c.height);

        const int margin = 40;
        const auto ink = inkBounds (renderCaption (lookAndFeel, button, margin)).translated (-margin, -margin);
        const auto scale = c.fontHeight / referenceHeight;

        EXPECT_NEAR (ink.getHeight(), referenceInk.getHeight() * scale, 1.5);
        EXPECT_NEAR (ink.getWidth(), referenceInk.getWidth() * scale, 1.5);

        // Centred both ways in the button, even where it overflows a low one.
        EXPECT_NEAR (ink.toFloat().getCentreX(), c.width * 0.5f, 1.5f);
        EXPECT_NEAR (ink.toFloat().getCentreY(),
                     c.height * 0.5f + (referenceInk.toFloat().getCentreY() - 100.0f) * scale,
                     1.5f);
    }
}

TEST (KelLookAndFeel, LongCaptionEndsInEllipsisInsideTheButton)
{
    KelLookAndFeel lookAndFeel;

    const auto rightEdgeInk = [&] (const juce::String& caption)
    {
        juce::TextButton button (caption);
        button.setSize (200, 40);

        const int margin = 100;
        const auto image = renderCaption (lookAndFeel, button, margin);
        const auto ink = inkBounds (image).translated (-margin, -margin);

        // Ink rows in the caption's last ink column, as a share of the ink height.
        const auto column = ink.getRight() - 1 + margin;
        const auto columnInk =
            boundsOf (image, [&] (int x, int y) { return x == column && image.getPixelAt (x, y).getAlpha() >= 128; })
                .translated (-margin, -margin);

        return std::make_pair (ink, (float) columnInk.getY() - (float) ink.getY());
    };

    {
        SCOPED_TRACE ("fits");
        const auto [ink, topOfLastColumn] = rightEdgeInk ("HH");
        EXPECT_LT (topOfLastColumn, 1.0f); // the last H's stem runs the full height
    }

    {
        SCOPED_TRACE ("too long");
        const auto [ink, topOfLastColumn] = rightEdgeInk ("HHHHHHHHHHHHHHHHHHHHHHHHHHHHHH");

        EXPECT_GE (ink.getX(), 0);
        EXPECT_LE (ink.getRight(), 200);
        EXPECT_GT (ink.getWidth(), 150); // shortened, not dropped

        // The caption ends in dots sitting on the baseline, not in a letter.
        EXPECT_GT (topOfLastColumn, ink.getHeight() * 0.6f);
    }
}

//==============================================================================
TEST (KelLookAndFeel, LinearTrackThicknessAndColour)
{
    struct Case
    {
        int height;
        int firstRow; // relative to the region's top
        int rows;
    };

    // Thickness is max (1, height / 12.5), truncated to whole pixels.
    const Case cases[] = {
        {6, 3, 1},
        {12, 6, 1},
        {13, 6, 1},
        {25, 11, 2},
        {37, 17, 2},
        {38, 18, 3},
        {50, 23, 4},
    };

    KelLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    for (const auto& [design, colour] : {std::pair{0, black}, {1, white}})
    {
        lookAndFeel.setDesignMode (static_cast<DesignMode> (design));

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("height " + std::to_string (c.height) + ", design " + std::to_string (design));

            const SliderRegion region{30, 10, 200, c.height};
            const auto image = renderLinear (lookAndFeel, slider, region, 130.0f, 260, c.height + 20);

            // A column well away from the thumb.
            const auto track =
                boundsOf (image, [&] (int x, int y) { return x == 40 && argbAt (image, x, y) == colour; });
            EXPECT_EQ (track.getY(), region.y + c.firstRow);
            EXPECT_EQ (track.getHeight(), c.rows);

            // Nothing else in that column: a whole-pixel track has no soft edge.
            for (int y = 0; y < image.getHeight(); ++y)
                if (! track.contains (40, y))
                {
                    EXPECT_EQ (argbAt (image, 40, y), transparent) << "row " << y;
                }

            // The track spans the region's full width, no more.
            EXPECT_EQ (argbAt (image, region.x, track.getY()), colour);
            EXPECT_EQ (argbAt (image, region.x + region.width - 1, track.getY()), colour);
            EXPECT_EQ (argbAt (image, region.x - 1, track.getY()), transparent);
            EXPECT_EQ (argbAt (image, region.x + region.width, track.getY()), transparent);
        }
    }
}

TEST (KelLookAndFeel, LinearThumbIsCentredOnValueAndTrack)
{
    // 320 wide gives a 10 px thumb; 25 high a 2 px track at rows 11 and 12,
    // so the thumb covers rows 7 to 16 and every edge falls on a pixel edge.
    const SliderRegion region{40, 10, 320, 25};
    const int trackTop = region.y + 11;

    struct Case
    {
        const char* name;
        float sliderPos;
    };

    const Case cases[] = {
        {"minimum", (float) region.x},
        {"middle", (float) (region.x + region.width / 2)},
        {"maximum", (float) (region.x + region.width)},
    };

    KelLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto image = renderLinear (lookAndFeel, slider, region, c.sliderPos, 380, 50);
        const auto thumb = boundsOf (image,
                                     [&] (int x, int y)
                                     { return (y < trackTop || y > trackTop + 1) && argbAt (image, x, y) == black; });

        EXPECT_EQ (thumb, juce::Rectangle<int> ((int) c.sliderPos - 5, region.y + 7, 10, 10));

        // No soft edge around the thumb either.
        EXPECT_EQ (argbAt (image, (int) c.sliderPos - 6, region.y + 8), transparent);
        EXPECT_EQ (argbAt (image, (int) c.sliderPos + 5, region.y + 8), transparent);
    }
}

TEST (KelLookAndFeel, SliderLayoutKeepsTwentyFivePixelsClearOnEachSide)
{
    KelLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setSize (250, 25);

    EXPECT_EQ (lookAndFeel.getSliderThumbRadius (slider), 25);

    auto image = blankImage (250, 25);
    {
        juce::Graphics g (image);
        slider.paintEntireComponent (g, false);
    }

    // The framework's layout insets the track by the thumb radius.
    const auto track = boundsOf (image, [&] (int x, int y) { return y == 11 && argbAt (image, x, y) == black; });
    EXPECT_EQ (track.getX(), 25);
    EXPECT_EQ (track.getRight(), 225);

    // Half way along the 200 px track.
    const auto thumb = boundsOf (image, [&] (int x, int y) { return y == 10 && argbAt (image, x, y) == black; });
    EXPECT_NEAR (thumb.toFloat().getCentreX(), 125.0f, 0.5f);

    slider.setLookAndFeel (nullptr);
}

TEST (KelLookAndFeel, LinearSliderIgnoresEnabledState)
{
    KelLookAndFeel lookAndFeel;
    juce::Slider enabled (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider disabled (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    disabled.setEnabled (false);
    disabled.setColour (juce::Slider::trackColourId, juce::Colours::red);
    disabled.setColour (juce::Slider::thumbColourId, juce::Colours::red);

    for (const auto design : {0, 1})
    {
        lookAndFeel.setDesignMode (static_cast<DesignMode> (design));
        const SliderRegion region{25, 0, 200, 25};

        EXPECT_TRUE (samePixels (renderLinear (lookAndFeel, disabled, region, 90.0f, 250, 25),
                                 renderLinear (lookAndFeel, enabled, region, 90.0f, 250, 25)));
    }
}

//==============================================================================
namespace
{
// A 100 x 100 knob region away from the image's origin: centre (70, 60), r = 46.
const SliderRegion knobRegion{20, 10, 100, 100};
constexpr float knobX = 70.0f, knobY = 60.0f, knobR = 46.0f;

juce::Image
    renderKnob (KelLookAndFeel& lookAndFeel, juce::Slider& slider, float proportion, float startAngle, float endAngle)
{
    return renderRotary (lookAndFeel, slider, knobRegion, proportion, startAngle, endAngle, 140, 120);
}

/** Pixel at a distance from the knob's centre in a direction measured
    clockwise from 12 o'clock.
*/
juce::Colour knobPixel (const juce::Image& image, float angle, float distance)
{
    return image.getPixelAt ((int) std::floor (knobX + distance * std::sin (angle)),
                             (int) std::floor (knobY - distance * std::cos (angle)));
}
} // namespace

TEST (KelLookAndFeel, KnobPointerPointsAtTheValuesAngle)
{
    struct Case
    {
        float proportion, start, end, expectedAngle;
    };

    const Case cases[] = {
        {0.0f, 1.2f * pi, 2.8f * pi, 1.2f * pi}, // the framework's default arc
        {1.0f, 1.2f * pi, 2.8f * pi, 2.8f * pi},
        {0.5f, 1.2f * pi, 2.8f * pi, 2.0f * pi},
        {0.0f, -0.5f * pi, 0.5f * pi, -0.5f * pi},
        {1.0f, -0.5f * pi, 0.5f * pi, 0.5f * pi},
        {0.25f, 0.0f, 2.0f * pi, 0.5f * pi},
    };

    KelLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("proportion " + std::to_string (c.proportion) + " of " + std::to_string (c.start) + " .. "
                      + std::to_string (c.end));

        const auto image = renderKnob (lookAndFeel, slider, c.proportion, c.start, c.end);

        // White pixels in the ring between cap and rim belong to the pointer.
        double sumX = 0.0, sumY = 0.0;
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto distance = std::hypot (x + 0.5f - knobX, y + 0.5f - knobY);

                if (distance > 0.72f * knobR && distance < 0.95f * knobR && argbAt (image, x, y) == white)
                {
                    sumX += x + 0.5 - knobX;
                    sumY += y + 0.5 - knobY;
                    ++count;
                }
            }

        ASSERT_GT (count, 30);
        const auto angle = std::atan2 (sumX, -sumY);
        const auto error = std::remainder (angle - (double) c.expectedAngle, 2.0 * juce::MathConstants<double>::pi);
        EXPECT_NEAR (error, 0.0, 0.03);

        // The ring is black everywhere else.
        for (const auto away : {0.5f * pi, pi, 1.5f * pi})
            EXPECT_EQ (knobPixel (image, c.expectedAngle + away, 0.83f * knobR).getARGB(), black);
    }
}

TEST (KelLookAndFeel, KnobHasCapBodyAndGreyOutlines)
{
    KelLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

    // Pointer at 12 o'clock; walk out towards 3 o'clock.
    const auto image = renderKnob (lookAndFeel, slider, 0.0f, 0.0f, pi);
    const auto east = 0.5f * pi;

    const auto isGrey = [] (juce::Colour c)
    {
        return c.getAlpha() == 0xff && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()
               && std::abs ((int) c.getRed() - 0x80) <= 4;
    };

    EXPECT_EQ (knobPixel (image, east, 0.0f).getARGB(), white);
    EXPECT_EQ (knobPixel (image, east, 0.4f * knobR).getARGB(), white);
    EXPECT_TRUE (isGrey (knobPixel (image, east, 0.66f * knobR)));
    EXPECT_EQ (knobPixel (image, east, 0.83f * knobR).getARGB(), black);
    EXPECT_TRUE (isGrey (knobPixel (image, east, knobR)));
    EXPECT_EQ (knobPixel (image, east, knobR + 3.0f).getARGB(), transparent);

    // The pointer reaches the rim and stops just short of the cap.
    EXPECT_EQ (knobPixel (image, 0.0f, 0.9f * knobR).getARGB(), white);
    EXPECT_TRUE (isGrey (knobPixel (image, 0.0f, knobR)));
}

TEST (KelLookAndFeel, KnobLooksTheSameInEveryDesignAndState)
{
    KelLookAndFeel lookAndFeel;
    juce::Slider plain (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    const auto reference = renderKnob (lookAndFeel, plain, 0.3f, 1.2f * pi, 2.8f * pi);

    juce::Slider disabled (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    disabled.setEnabled (false);
    disabled.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    disabled.setColour (juce::Slider::thumbColourId, juce::Colours::red);

    for (const auto design : {0, 1})
    {
        SCOPED_TRACE ("design " + std::to_string (design));
        lookAndFeel.setDesignMode (static_cast<DesignMode> (design));

        EXPECT_TRUE (samePixels (renderKnob (lookAndFeel, plain, 0.3f, 1.2f * pi, 2.8f * pi), reference));
        EXPECT_TRUE (samePixels (renderKnob (lookAndFeel, disabled, 0.3f, 1.2f * pi, 2.8f * pi), reference));
    }
}

TEST (KelLookAndFeel, KnobTooSmallForARadiusDrawsNothing)
{
    struct Case
    {
        int width, height;
        bool drawn;
    };

    // r = min (width / 2, height / 2) - 4 in whole pixels.
    const Case cases[] = {
        {0, 0, false},
        {8, 8, false},
        {9, 60, false},
        {60, 9, false},
        {10, 10, true},
        {10, 60, true},
    };

    KelLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));

        const auto image =
            renderRotary (lookAndFeel, slider, {5, 5, c.width, c.height}, 0.5f, 1.2f * pi, 2.8f * pi, 80, 80);
        EXPECT_EQ (inkBounds (image).isEmpty(), ! c.drawn);
    }
}
