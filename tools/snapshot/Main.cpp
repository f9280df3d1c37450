// murel-snapshot: draws the editor in both designs on both pages at the
// reference size of 300 x 900 and writes each picture as a PNG file; with
// --in-use, the editor as a user touches it instead: a knob's value readout
// and the threshold marker being dragged.
#include "gui/MurelAudioProcessorEditor.h"
#include "MurelAudioProcessor.h"
#include "PointerEvents.h"
#include "ToolMain.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <vector>

namespace
{
constexpr int usageError = 2;
constexpr int writeError = 1;

void printUsage (std::ostream& out)
{
    out << "usage: murel-snapshot [--in-use] OUTDIR\n"
           "Draws the editor at 300 x 900 in the Light and Dark designs, on the motor\n"
           "and settings pages, to OUTDIR/editor-{light,dark}-{motor,settings}.png.\n"
           "With --in-use, draws instead the pointer over the Deviance knob at 2.5 with\n"
           "its value shown (OUTDIR/editor-light-readout.png) and the threshold marker\n"
           "dragged down to -24 dB (OUTDIR/editor-dark-marker-drag.png).\n";
}

juce::Button* findButton (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
            return button;

    return nullptr;
}

KelMotorPanel* findMotorPage (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (child))
            return dynamic_cast<KelMotorPanel*> (tabs->getTabContentComponent (0));

    return nullptr;
}

enum class Touch
{
    none,
    hoverDeviance,
    dragMarker
};

juce::Image drawEditor (MurelAudioProcessor& processor, DesignMode mode, bool settingsPage, Touch touch = Touch::none)
{
    processor.setWindowWidth (300);
    processor.setDesignMode (mode);

    // Some signal on the meters, so that a picture shows bars and overlays.
    processor.meters.level[0] = -12.0f;
    processor.meters.cutoff[0] = 2500.0f;
    processor.meters.level[1] = -20.0f;
    processor.meters.cutoff[1] = 600.0f;

    MurelAudioProcessorEditor editor (processor, processor);
    auto* motorPage = findMotorPage (editor);

    if (motorPage != nullptr)
        motorPage->timerCallback(); // one tick, as if audio had been running

    if (settingsPage)
        if (auto* settingsButton = findButton (editor, "SettingsButton"))
            editor.buttonClicked (settingsButton);

    if (motorPage == nullptr || touch == Touch::none)
        return editor.createComponentSnapshot (editor.getLocalBounds());

    auto sliders = std::vector<juce::Slider*>();

    for (auto* child : motorPage->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            sliders.push_back (slider);

    if (touch == Touch::hoverDeviance && sliders.size() == 3)
    {
        auto& deviance = *sliders[1];
        deviance.setValue (2.5, juce::sendNotificationSync);
        const auto centre = deviance.getLocalBounds().toFloat().getCentre();
        motorPage->mouseEnter (PointerEvents::at (deviance, centre, centre));
        return editor.createComponentSnapshot (editor.getLocalBounds());
    }

    // Picked up at the marker's top edge, which lies at the value (the default
    // of 0 dB), and pulled 24 dB down its scale, at the page's own scale.
    auto& handle = motorPage->getThresholdHandle();
    const auto start = juce::Point<float> (static_cast<float> (handle.getWidth()) * 0.5f, 0.0f);
    const auto end = start.translated (0.0f, static_cast<float> (24.0 / handle.getDecibelsPerPixel()));

    handle.mouseDown (PointerEvents::at (handle, start, start));
    handle.mouseDrag (PointerEvents::at (handle, end, start));
    auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    handle.mouseUp (PointerEvents::at (handle, end, start));
    return image;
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

    auto rest = arguments;
    const auto inUse = rest.size() > 0 && rest[0] == "--in-use";

    if (inUse)
        rest.remove (0);

    if (rest.size() != 1 || rest[0].isEmpty() || rest[0].startsWith ("-"))
    {
        std::cerr << "murel-snapshot: error: expected exactly one output folder\n";
        printUsage (std::cerr);
        return usageError;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (rest[0]);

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
        Touch touch;
    };

    const std::vector<Picture> atRest = {
        {"editor-light-motor.png", DesignMode::Light, false, Touch::none},
        {"editor-dark-motor.png", DesignMode::Dark, false, Touch::none},
        {"editor-light-settings.png", DesignMode::Light, true, Touch::none},
        {"editor-dark-settings.png", DesignMode::Dark, true, Touch::none},
    };

    const std::vector<Picture> touched = {
        {"editor-light-readout.png", DesignMode::Light, false, Touch::hoverDeviance},
        {"editor-dark-marker-drag.png", DesignMode::Dark, false, Touch::dragMarker},
    };

    for (const auto& picture : inUse ? touched : atRest)
    {
        const auto file = folder.getChildFile (picture.name);

        if (! writePng (drawEditor (processor, picture.mode, picture.settingsPage, picture.touch), file))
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
    return ToolMain::run ("murel-snapshot",
                          argc,
                          argv,
                          writeError,
                          [] (const juce::StringArray& arguments) { return run (arguments); });
}
