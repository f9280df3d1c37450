#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#if JUCE_MAC || JUCE_IOS
    #include <xlocale.h>
#endif

#if JUCE_WINDOWS
    #include <charconv>
    #include <cstring>
#endif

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

/** Numbers read in the "C" locale whatever locale the host has set (one whose
    decimal point is a comma, say). Windows' C library names these differently.
*/
#if JUCE_WINDOWS
using CLocale = _locale_t;

inline CLocale cLocale()
{
    static const auto locale = _create_locale (LC_ALL, "C");
    return locale;
}

/** What strtod reads in the "C" locale. The system's C library (msvcrt)
    neither rounds every number correctly nor reads "inf" and "nan";
    std::from_chars does both, in every locale. It reads no white space and
    no plus sign before the number, as strtod does.
*/
inline double toDouble (const char* text, CLocale locale)
{
    auto* first = text;

    while (*first == ' ' || (*first >= '\t' && *first <= '\r'))
        ++first;

    if (first[0] == '+' && first[1] != '-' && first[1] != '+')
        ++first;

    auto value = 0.0;
    const auto result = std::from_chars (first, first + std::strlen (first), value);

    // Out of range, only the sign and whether it is too large or too small
    // count: the C library's infinity or zero.
    if (result.ec == std::errc::result_out_of_range)
        return _strtod_l (text, nullptr, locale);

    return result.ec == std::errc() ? value : 0.0;
}

inline long toLong (const char* text, CLocale locale) { return _strtol_l (text, nullptr, 10, locale); }
#else
using CLocale = locale_t;

inline CLocale cLocale()
{
    static const auto locale = newlocale (LC_ALL_MASK, "C", nullptr);
    return locale;
}

inline double toDouble (const char* text, CLocale locale) { return strtod_l (text, nullptr, locale); }

inline long toLong (const char* text, CLocale locale) { return strtol_l (text, nullptr, 10, locale); }
#endif
} // namespace Compat

// The framework's Linux message thread for plug-ins (MessageThread, and
// HostDrivenEventLoop for a host that runs the loop) and its event loop's
// file descriptors, which a plug-in wrapper of the project's own drives: the
// headers moved in JUCE 8, the classes into juce::detail.
#if JUCE_MAJOR_VERSION >= 8
    #define MUREL_COMPAT_LINUX_MESSAGE_THREAD_HEADER <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>
    #define MUREL_COMPAT_LINUX_EVENT_LOOP_HEADER <juce_events/native/juce_EventLoopInternal_linux.h>
    #define MUREL_COMPAT_PLUGIN_CLIENT_DETAIL juce::detail
#else
    #define MUREL_COMPAT_LINUX_MESSAGE_THREAD_HEADER <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
    #define MUREL_COMPAT_LINUX_EVENT_LOOP_HEADER <juce_events/native/juce_linux_EventLoopInternal.h>
    #define MUREL_COMPAT_PLUGIN_CLIENT_DETAIL juce
#endif
