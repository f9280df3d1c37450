#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <limits>

// The plug-in is written against JUCE 8 but also builds with the JUCE 7 that
// Linux distributions ship. Every place where the two disagree is bridged
// here, so that the plug-in behaves the same whichever one it is built with.
namespace Compat
{
/** JUCE 8's approximatelyEqual with its default tolerances: absolute = the
    smallest normal number, relative = machine epsilon; non-finite values are
    only equal to themselves. JUCE 7's version scales by max (a, b) without
    taking magnitudes, which treats negative values differently.
*/
template <typename Type>
inline bool approximatelyEqual (Type a, Type b) noexcept
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::approximatelyEqual (a, b);
#else
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<Type>::min()
           || diff <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
#endif
}

/** SmoothedValue::setTargetValue with JUCE 8's rule: a target approximately
    equal to the present one is ignored, so a running glide continues.
    JUCE 7 compares exactly and would restart the glide.
*/
template <typename Smoother, typename Value>
inline void setTargetValue (Smoother& smoother, Value newValue) noexcept
{
    if (approximatelyEqual (newValue, smoother.getTargetValue()))
        return;

    smoother.setTargetValue (newValue);
}

/** A font of the given typeface at a height in pixels. */
inline juce::Font fontWithHeight (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

/** A font of the framework's default sans-serif face at a height in pixels. */
inline juce::Font defaultFontWithHeight (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions().withHeight (height));
#else
    return juce::Font (height);
#endif
}

/** The width of a line of text in a font, as the framework lays it out.
    JUCE 8 shapes text and deprecates Font's own measurement.
*/
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}
} // namespace Compat
