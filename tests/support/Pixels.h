/*
 * Compares two images for a gtest assertion, size first and then ARGB values pixel by pixel, so a
 * failure can name the spot and both colours.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace TestSupport
{
/** Two images alike to the last pixel, or where they first differ. */
inline ::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
{
    // Has to come first: the loops take their limits from a alone.
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";

    // Row by row from the top; two empty images skip the loops and count as alike.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y
                       << "): " << juce::String::toHexString (static_cast<int> (a.getPixelAt (x, y).getARGB()))
                       << " vs " << juce::String::toHexString (static_cast<int> (b.getPixelAt (x, y).getARGB()));

    return ::testing::AssertionSuccess();
}
} // namespace TestSupport
