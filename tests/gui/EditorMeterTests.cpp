#include "gui/KelVerticalMeter.h"

#include <gtest/gtest.h>

namespace
{
struct MeterColours
{
    juce::Colour background, bar, overlay;
};

MeterColours coloursFor (DesignMode mode)
{
    if (mode == DesignMode::Light)
        return {juce::Colours::white, juce::Colour (0xff404040), juce::Colours::black};

    return {juce::Colours::black, juce::Colour (0xffc0c0c0), juce::Colours::white};
}

/** Heights of the bar and of the overlay, read from the snapshot's middle column. */
struct Measured
{
    int bar = 0;
    int overlay = 0;
    int other = 0;
};

Measured measure (const juce::Image& image, const MeterColours& colours)
{
    Measured result;
    const auto x = image.getWidth() / 2;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto pixel = image.getPixelAt (x, y);

        if (pixel == colours.bar)
            ++result.bar;
        else if (pixel == colours.overlay)
            ++result.overlay;
        else if (pixel != colours.background)
            ++result.other;
    }

    return result;
}
} // namespace

TEST (VerticalMeter, BarAndOverlayHeightsFollowLevelAndCutoff)
{
    struct Row
    {
        int height;
        float level;
        float cutoff;
        int expectedOverlay; // the closed part, drawn over the bar's top
        int expectedBarOnly; // the rest of the bar below it
    };

    // On a 66 px meter one dB is one pixel.
    const Row rows[] = {
        {66, -60.0f, 20000.0f, 0, 0},
        {66, -75.0f, 20.0f, 0, 0},
        {100, -27.0f, 20000.0f, 0, 50},
        {66, 6.0f, 20000.0f, 0, 66},
        {66, 12.0f, 20000.0f, 0, 66},
        {66, 0.0f, 2000.0f, 20, 40},
        {66, 0.0f, 200.0f, 40, 20},
        {66, 0.0f, 20.0f, 60, 0},
        {66, 0.0f, 5.0f, 60, 0},
        {66, 0.0f, 40000.0f, 0, 60},
        {66, -30.0f, 2000.0f, 10, 20},
    };

    for (const auto mode : {DesignMode::Light, DesignMode::Dark})
    {
        auto design = mode;
        KelVerticalMeter meter (design);
        const auto colours = coloursFor (mode);

        for (const auto& row : rows)
        {
            meter.setSize (12, row.height);
            meter.level = row.level;
            meter.cutoffFrequency = row.cutoff;

            const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
            const auto measured = measure (image, colours);
            const auto label = ::testing::Message() << "level " << row.level << " cutoff " << row.cutoff << " height "
                                                    << row.height << " dark " << (mode == DesignMode::Dark);

            EXPECT_EQ (measured.overlay, row.expectedOverlay) << label;
            EXPECT_EQ (measured.bar, row.expectedBarOnly) << label;
            EXPECT_EQ (measured.other, 0) << label;

            // The overlay hangs from the bar's top: nothing but background above it.
            const auto barTop = row.height - row.expectedOverlay - row.expectedBarOnly;
            if (row.expectedOverlay > 0)
            {
                EXPECT_EQ (image.getPixelAt (6, barTop), colours.overlay) << label;
            }

            if (barTop > 0)
            {
                EXPECT_EQ (image.getPixelAt (6, barTop - 1), colours.background) << label;
            }
        }
    }
}

TEST (VerticalMeter, StartsEmptyAndPaintsEveryPixelOpaquely)
{
    auto design = DesignMode::Dark;
    KelVerticalMeter meter (design);
    meter.setSize (7, 33);

    EXPECT_EQ (meter.level, -60.0f);
    EXPECT_EQ (meter.cutoffFrequency, 20000.0f);

    // Declared opaque so that a meter tick does not repaint the panel beneath:
    // that is only safe if no pixel is left unpainted.
    ASSERT_TRUE (meter.isOpaque());

    meter.level = -10.0f;
    meter.cutoffFrequency = 700.0f;

    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST (VerticalMeter, ReadsTheDesignAtEveryPaint)
{
    auto design = DesignMode::Light;
    KelVerticalMeter meter (design);
    meter.setSize (10, 66);
    meter.level = 0.0f;
    meter.cutoffFrequency = 2000.0f;

    EXPECT_EQ (meter.createComponentSnapshot (meter.getLocalBounds()).getPixelAt (5, 1), juce::Colours::white);

    design = DesignMode::Dark;
    const auto dark = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (dark.getPixelAt (5, 1), juce::Colours::black);
    EXPECT_EQ (dark.getPixelAt (5, 10), juce::Colours::white);
    EXPECT_EQ (dark.getPixelAt (5, 60), juce::Colour (0xffc0c0c0));
}
