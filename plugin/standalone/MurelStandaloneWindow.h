#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "standalone/MurelStandaloneHolder.h"

/** The Standalone app's one window. It is sized by its content: the editor
    resizes itself by its own corner, within its own limits.
*/
class MurelStandaloneWindow : public juce::DocumentWindow
{
public:
    MurelStandaloneWindow (const juce::String& title, MurelStandaloneHolder& holder);

    /** Closing the window quits the app, as the app has no other window. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MurelStandaloneWindow)
};
