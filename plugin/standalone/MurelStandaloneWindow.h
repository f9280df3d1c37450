#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "standalone/MurelStandaloneContent.h"
#include "standalone/MurelStandaloneHolder.h"

/** The Standalone app's one window. It is sized by its content: the editor
    resizes itself by its own corner, within its own limits.
*/
class MurelStandaloneWindow : public juce::DocumentWindow, private juce::Timer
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
        kept on the screen. While the server still tells of an older size
        than the one asked for, the move waits for it.
    */
    void keepOnScreen (bool wholeWindow);
    void moveOnScreen (bool wholeWindow);
    void timerCallback() override;

    /** The window's size around the size its content asks for. */
    juce::Rectangle<int> wantedSize();

    static constexpr int staleSizeTimeoutMs = 500;

    juce::Component::SafePointer<MurelStandaloneContent> content;
    bool layingOut = false;
    bool pendingCorrection = false;
    bool pendingWholeWindow = false;

    JUCE_DECLARE_NON_COPYABLE (MurelStandaloneWindow)
};
