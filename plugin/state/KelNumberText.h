#pragma once

#include <juce_core/juce_core.h>

/** Numbers read from text that came from outside: a project's state, a
    settings file.

    The framework's text-to-double reading overflows a signed int on a long
    exponent ("1e9999999999"): undefined behaviour inside the user's host. This
    reads the same text with the C library instead, so every number the
    framework reads correctly means the same, and an absurd one saturates.
*/
struct KelNumberText
{
    /** As juce::String::getDoubleValue for every number of up to 17
        significant digits, in the "C" locale whatever the host's: leading
        white space skipped, the number up to the first other character, 0 when
        there is none. Exponents out of a double's range give ±infinity or ±0.
    */
    static double toDouble (const juce::String& text);
};
