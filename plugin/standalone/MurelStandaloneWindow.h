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

    /** Shows the window centred on its display, its title bar on the screen. */
    void show();

    void resized() override;
    void moved() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    /** Moves the window, frame and all, inside its display's area; where it is
        too tall or too wide, its top and left edges stay on the screen, with
        the title bar and the editor's buttons. Otherwise only the top edge is
        kept on the screen.
    */
    void keepOnScreen (bool wholeWindow);

    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE (MurelStandaloneWindow)
};
