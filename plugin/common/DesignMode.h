#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The Light/Dark choice shared by the processor, the editor and its panels.
    Only the text forms ("Light", "Dark") are stored, in state blobs and the
    settings file; the numeric values never leave the program.
*/
enum class DesignMode : std::int32_t
{
    Light = 0,
    Dark = 1
};

namespace Utils
{
/** How a design is written in state blobs and the settings file. */
inline constexpr const char* lightDesignText = "Light";
inline constexpr const char* darkDesignText = "Dark";

/** Only the exact text "Dark" selects the dark design; anything else, including
    "dark" or an empty text, falls back to the light one.
*/
inline DesignMode designModeFromText (const juce::String& text)
{
    return text == darkDesignText ? DesignMode::Dark : DesignMode::Light;
}

inline juce::String designModeToText (DesignMode mode)
{
    return mode == DesignMode::Dark ? darkDesignText : lightDesignText;
}
} // namespace Utils
