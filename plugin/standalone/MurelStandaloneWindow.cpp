#include "MurelStandaloneWindow.h"

#include "standalone/MurelStandaloneContent.h"

#include <cmath>

MurelStandaloneWindow::MurelStandaloneWindow (const juce::String& title, MurelStandaloneHolder& holder) :
    juce::DocumentWindow (
        title,
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // The window follows the content's size as the editor is resized.
    content = new MurelStandaloneContent (holder);
    setContentOwned (content, true);
    centreWithSize (getWidth(), getHeight());
}

void MurelStandaloneWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void MurelStandaloneWindow::show()
{
    setVisible (true);

    // Once shown, the editor has fitted itself to the display it is on: the
    // window is centred at the size it now has, not the one it was made with.
    centreWithSize (getWidth(), getHeight());
    keepOnScreen (true);
}

void MurelStandaloneWindow::resized()
{
    // The window may be told of a size the server had before the last
    // requests took effect: the content laid out at it is not a resize by
    // the editor, so it does not move the window.
    {
        const juce::ScopedValueSetter<bool> layout (layingOut, true);
        juce::DocumentWindow::resized();
    }

    // The server has caught up with the size asked for: a correction put
    // off until then is made now.
    if (pendingCorrection && getLocalBounds() == wantedSize())
        moveOnScreen (pendingWholeWindow);
}

void MurelStandaloneWindow::childBoundsChanged (juce::Component* child)
{
    juce::DocumentWindow::childBoundsChanged (child);

    if (! layingOut)
        keepOnScreen (true);
}

void MurelStandaloneWindow::moved()
{
    juce::DocumentWindow::moved();

    // The user may drag the window partly off the screen, but never its
    // title bar above the top, where nothing could drag it back. The window
    // manager's frame also comes late, with a move.
    keepOnScreen (false);
}

juce::Rectangle<int> MurelStandaloneWindow::wantedSize()
{
    if (content == nullptr)
        return getLocalBounds();

    return getContentComponentBorder().addedTo (content->getWantedBounds()).withZeroOrigin();
}

void MurelStandaloneWindow::keepOnScreen (bool wholeWindow)
{
    if (getPeer() == nullptr)
        return;

    // Under load the server may tell of a size it had before the app's later
    // requests took effect. A move now would be measured on that old size
    // and ask for it again, so the window waits until the server reports the
    // size it asked for.
    if (getLocalBounds() != wantedSize())
    {
        pendingCorrection = true;
        pendingWholeWindow = pendingWholeWindow || wholeWindow;
        startTimer (staleSizeTimeoutMs);
        return;
    }

    moveOnScreen (wholeWindow);
}

void MurelStandaloneWindow::timerCallback()
{
    // A window manager that holds the window to a size of its own never
    // reports the one asked for: the window is kept on the screen anyway.
    if (pendingCorrection)
        moveOnScreen (pendingWholeWindow);

    stopTimer();
}

void MurelStandaloneWindow::moveOnScreen (bool wholeWindow)
{
    pendingCorrection = false;
    pendingWholeWindow = false;
    stopTimer();

    auto* peer = getPeer();

    if (peer == nullptr)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    if (display == nullptr)
        return;

    // The window manager's frame, once it has said how large it is. The
    // framework scales it by the display's own factor only, not by the global
    // one the desktop's scale is applied with: in logical pixels it is that
    // much smaller, rounded up so that the whole frame stays on the screen
    // (a 1-pixel border at 2x would round to none and end off the edge).
    const auto reported = peer->getFrameSizeIfPresent();
    const auto global = (double) juce::Desktop::getInstance().getGlobalScaleFactor();
    const auto logical = [global] (int side) { return (int) std::ceil (side / global); };
    const auto frame = reported ? juce::BorderSize<int> (logical (reported->getTop()),
                                                         logical (reported->getLeft()),
                                                         logical (reported->getBottom()),
                                                         logical (reported->getRight()))
                                : juce::BorderSize<int>();
    // Measured, and moved, at the size asked for, never at an older one.
    const auto size = wantedSize();
    const auto outer = frame.addedTo (size.withPosition (getScreenPosition()));
    const auto area = display->userArea;

    // Right and bottom first, so that a window too large keeps its top left in view.
    const auto x = wholeWindow ? juce::jmax (area.getX(), juce::jmin (outer.getX(), area.getRight() - outer.getWidth()))
                               : outer.getX();
    const auto y = juce::jmax (area.getY(),
                               wholeWindow ? juce::jmin (outer.getY(), area.getBottom() - outer.getHeight()) : outer.getY());

    if (x != outer.getX() || y != outer.getY())
        setBounds (size.withPosition (x + frame.getLeft(), y + frame.getTop()));
}
