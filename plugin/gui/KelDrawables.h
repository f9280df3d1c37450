#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/DesignMode.h"
#include "gui/KelColours.h"

#include <memory>

/** The editor's drawings: the icons and the pages' artwork, embedded in the
    binary as SVG.
*/
namespace KelDrawables
{
/** A drawing from embedded data; null if the data holds none, which every
    painter of one allows for.
*/
inline std::unique_ptr<juce::Drawable> load (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

/** A page in its design: the design's fill, with that design's artwork
    stretched over the whole of `page`. The fill shows wherever the artwork
    leaves a gap, or everywhere when it is missing.
*/
inline void paintPage (juce::Graphics& g,
                       juce::Rectangle<int> page,
                       DesignMode mode,
                       const juce::Drawable* lightArtwork,
                       const juce::Drawable* darkArtwork)
{
    g.fillAll (KelColours::background (mode));

    if (auto* artwork = mode == DesignMode::Light ? lightArtwork : darkArtwork)
        artwork->drawWithin (g, page.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}
} // namespace KelDrawables
