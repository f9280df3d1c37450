#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/DesignMode.h"

/** The designs' colours. Everything the editor paints itself comes from here;
    the artwork's own colours live in its drawings.
*/
namespace KelColours
{
/** The Light design's paper. The artwork's paper is #edeade; this fill only
    shows where the artwork leaves a gap.
*/
inline const juce::Colour paper{0xffedeae0};
inline const juce::Colour night{0xff111111};

/** The bar of a meter: dark grey on paper, light grey at night. */
inline const juce::Colour lightMeterBar{0xff404040};
inline const juce::Colour darkMeterBar{0xffc0c0c0};

inline juce::Colour background (DesignMode mode) { return mode == DesignMode::Light ? paper : night; }

/** Text, icons, markers, button fills, sliders and the closed part of a meter. */
inline juce::Colour ink (DesignMode mode)
{
    return mode == DesignMode::Light ? juce::Colours::black : juce::Colours::white;
}

/** The inside of a meter, the colour ink is inverted to, and what is written
    on ink (a button's caption, a tooltip's text).
*/
inline juce::Colour blank (DesignMode mode)
{
    return mode == DesignMode::Light ? juce::Colours::white : juce::Colours::black;
}

inline juce::Colour meterBar (DesignMode mode) { return mode == DesignMode::Light ? lightMeterBar : darkMeterBar; }

/** Icons are authored in black, so swapping black and white on a copy keeps
    them in the design's ink however often the design flips.
*/
inline void recolourIcon (std::unique_ptr<juce::Drawable>& icon, DesignMode mode)
{
    if (icon == nullptr)
        return;

    auto copy = icon->createCopy();
    copy->replaceColour (blank (mode), ink (mode));
    icon = std::move (copy);
}
} // namespace KelColours
