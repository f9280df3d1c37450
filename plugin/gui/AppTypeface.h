#pragma once

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"
#include "common/JuceCompat.h"

namespace Utils
{
/** The embedded typeface, parsed once and shared while anyone holds it. */
struct AppTypeface
{
    AppTypeface() :
        typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::SpaceGrotesk_ttf,
                                                           static_cast<size_t> (BinaryData::SpaceGrotesk_ttfSize)))
    {
    }

    juce::Typeface::Ptr typeface;
};

/** A font of the embedded typeface at a height in pixels. The font keeps its
    own reference to the typeface, so it outlives the temporary holder.
*/
inline juce::Font loadFont (float height)
{
    juce::SharedResourcePointer<AppTypeface> holder;

    if (holder->typeface == nullptr)
        return Compat::defaultFontWithHeight (height);

    return Compat::fontWithHeight (holder->typeface, height);
}
} // namespace Utils
