#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Every page is drawn on a 300 x 900 reference grid and scaled with the
    window. A layout is a table of rectangles on that grid; each coordinate says
    how it rounds to whole pixels, because the artwork's lines were matched to
    that rounding and the pixel tests hold it.
*/
namespace KelLayout
{
inline constexpr double referenceWidth = 300.0;
inline constexpr double referenceHeight = 900.0;

/** Down: the largest whole pixel not past the exact position, as integer
    division gives. Nearest: to the nearest pixel, halves to the even one.
*/
enum class Rounding
{
    down,
    nearest
};

/** One coordinate on the reference grid and how it rounds. */
struct Coord
{
    constexpr Coord (double referenceValue, Rounding r = Rounding::down) : value (referenceValue), rounding (r) {}

    double value;
    Rounding rounding;

    /** In pixels, for a page `size` pixels long whose reference length is `reference`. */
    int scaled (int size, double reference) const
    {
        // value * size / reference is exact or at least 1 / reference away from a
        // whole number, so flooring the double matches integer division.
        const auto exact = value * static_cast<double> (size) / reference;
        return rounding == Rounding::down ? static_cast<int> (std::floor (exact)) : juce::roundToInt (exact);
    }
};

inline constexpr Coord nearest (double referenceValue) { return {referenceValue, Rounding::nearest}; }

/** A rectangle on the reference grid. */
struct Box
{
    Coord x, y, width, height;

    juce::Rectangle<int> scaledTo (juce::Rectangle<int> page) const
    {
        return {page.getX() + x.scaled (page.getWidth(), referenceWidth),
                page.getY() + y.scaled (page.getHeight(), referenceHeight),
                width.scaled (page.getWidth(), referenceWidth),
                height.scaled (page.getHeight(), referenceHeight)};
    }
};
} // namespace KelLayout
