#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Pointer events built by hand, for the snapshot tool and the editor tests,
    which touch the editor without a real pointer.
*/
namespace PointerEvents
{
inline const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};

/** A pointer event as the framework delivers it to `component`: at `position`,
    pressed at `downPosition` (a drag when the two differ).
*/
inline juce::MouseEvent at (juce::Component& component,
                            juce::Point<float> position,
                            juce::Point<float> downPosition,
                            juce::ModifierKeys mods = leftButton,
                            int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             downPosition,
                             now,
                             clicks,
                             position != downPosition);
}
} // namespace PointerEvents
