#include "MurelAudioProcessor.h"
#include "standalone/KelDesktopScale.h"
#include "standalone/MurelStandaloneHolder.h"
#include "standalone/MurelStandaloneSettings.h"
#include "standalone/MurelStandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    #include <signal.h>
#endif

namespace
{
// Set by the signal handler, read by the message thread: nothing else is safe there.
volatile std::sig_atomic_t terminationRequested = 0;

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
extern "C" void requestTermination (int) { terminationRequested = 1; }

/** A desktop session or a service manager ends the app with SIGTERM; it should
    then quit as if its window were closed, keeping the settings.
*/
void handleTermination()
{
    struct sigaction action = {};
    action.sa_handler = requestTermination;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
}
#else
void handleTermination() {}
#endif
} // namespace

/** The Standalone app: the plug-in in a window of its own, playing from the
    audio input to the output.
*/
class MurelStandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        handleTermination();

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto processor = std::make_unique<MurelAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        holder =
            std::make_unique<MurelStandaloneHolder> (std::move (processor), MurelStandaloneSettings::defaultFile());
        holder->start();

        // Before the window exists, so that it opens at the desktop's scale.
        KelDesktopScale::applyToDesktop();
        window = std::make_unique<MurelStandaloneWindow> (getApplicationName(), *holder);
        window->show();

        startTimer (100);
    }

    void shutdown() override
    {
        stopTimer();
        window.reset();

        if (holder != nullptr)
            holder->save();

        holder.reset();
    }

    void systemRequestedQuit() override
    {
        // An open dialog or menu is closed first; quitting waits for it.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
            return;
        }

        quit();
    }

private:
    void timerCallback() override
    {
        if (terminationRequested != 0)
        {
            terminationRequested = 0;
            systemRequestedQuit();
        }
    }

    std::unique_ptr<MurelStandaloneHolder> holder;
    std::unique_ptr<MurelStandaloneWindow> window;
};

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication() { return new MurelStandaloneApp(); }
