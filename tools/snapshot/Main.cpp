// murel-snapshot: draws the editor in both designs on both pages at the
// reference size of 300 x 900 and writes each picture as a PNG file.
#include "gui/MurelAudioProcessorEditor.h"
#include "MurelAudioProcessor.h"
#include "ToolMain.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr int usageError = 2;
constexpr int writeError = 1;

void printUsage (std::ostream& out)
{
    out << "usage: murel-snapshot OUTDIR\n"
           "Draws the editor at 300 x 900 in the Light and Dark designs, on the motor\n"
           "and settings pages, to OUTDIR/editor-{light,dark}-{motor,settings}.png.\n";
}

juce::Button* findButton (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
            return button;

    return nullptr;
}

juce::Image drawEditor (MurelAudioProcessor& processor, DesignMode mode, bool settingsPage)
{
    processor.windowWidth = 300;
    processor.setDesignMode (mode);

    // Some signal on the meters, so that a picture shows bars and overlays.
    processor.meters.level[0] = -12.0f;
    processor.meters.cutoff[0] = 2500.0f;
    processor.meters.level[1] = -20.0f;
    processor.meters.cutoff[1] = 600.0f;

    MurelAudioProcessorEditor editor (processor, processor.valueTreeState);

    for (auto* child : editor.getChildren())
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (child))
            if (auto* motorPage = dynamic_cast<KelMotorPanel*> (tabs->getTabContentComponent (0)))
                motorPage->timerCallback(); // one tick, as if audio had been running

    if (settingsPage)
        if (auto* settingsButton = findButton (editor, "SettingsButton"))
            editor.buttonClicked (settingsButton);

    return editor.createComponentSnapshot (editor.getLocalBounds());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        return false;

    stream.flush();
    return stream.getStatus().wasOk();
}

int run (const juce::StringArray& arguments)
{
    if (arguments.size() == 1 && (arguments[0] == "-h" || arguments[0] == "--help"))
    {
        printUsage (std::cout);
        return 0;
    }

    if (arguments.size() != 1 || arguments[0].isEmpty() || arguments[0].startsWith ("-"))
    {
        std::cerr << "murel-snapshot: error: expected exactly one output folder\n";
        printUsage (std::cerr);
        return usageError;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);

    if (! folder.createDirectory())
    {
        std::cerr << "murel-snapshot: error: cannot create the folder " << folder.getFullPathName() << "\n";
        return writeError;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    MurelAudioProcessor processor;

    struct Picture
    {
        const char* name;
        DesignMode mode;
        bool settingsPage;
    };

    const Picture pictures[] = {
        {"editor-light-motor.png", DesignMode::Light, false},
        {"editor-dark-motor.png", DesignMode::Dark, false},
        {"editor-light-settings.png", DesignMode::Light, true},
        {"editor-dark-settings.png", DesignMode::Dark, true},
    };

    for (const auto& picture : pictures)
    {
        const auto file = folder.getChildFile (picture.name);

        if (! writePng (drawEditor (processor, picture.mode, picture.settingsPage), file))
        {
            std::cerr << "murel-snapshot: error: cannot write " << file.getFullPathName() << "\n";
            return writeError;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return ToolMain::run ("murel-snapshot", argc, argv, writeError, [] (const juce::StringArray& arguments)
                          { return run (arguments); });
}
