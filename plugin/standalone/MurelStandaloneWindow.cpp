#include "MurelStandaloneWindow.h"

#include "standalone/MurelStandaloneContent.h"

MurelStandaloneWindow::MurelStandaloneWindow (const juce::String& title, MurelStandaloneHolder& holder) :
    juce::DocumentWindow (
        title,
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // The window follows the content's size as the editor is resized.
    setContentOwned (new MurelStandaloneContent (holder), true);
    centreWithSize (getWidth(), getHeight());
}

void MurelStandaloneWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
