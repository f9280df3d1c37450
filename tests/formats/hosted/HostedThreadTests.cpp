#include "support/HostedPlugin.h"
#include "support/MessagePump.h"

#include <atomic>
#include <thread>

// A host's threads: the audio thread keeps rendering while the message thread
// opens and closes the editor, and automation arrives from yet another thread.
namespace
{
class HostedThreads : public ::testing::TestWithParam<juce::String>
{
};

/** Renders blocks on its own thread until stopped, keeping the worst sample. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks{0};
    juce::String badSample;
    float peak = 0.0f;

private:
    void run()
    {
        auto source = Hosted::gateWorkout (2, 48000.0, 48000);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;

        for (int position = 0; running; position = (position + 256) % (48000 - 256))
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, source, channel, position, 256);

            {
                // A host's audio callback holds this lock, as JUCE's own player
                // does: the format hosts restore a state under it, so a restore
                // and the port values it sets never land in the middle of a block.
                const juce::ScopedLock lock (plugin.getCallbackLock());
                plugin.processBlock (block, midi);
            }

            midi.clear();

            if (badSample.isEmpty())
                badSample = Hosted::findBadSample (block);

            peak = juce::jmax (peak, block.getMagnitude (0, 256));
            ++blocks;
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running{true};
    std::thread thread;
};

using TestSupport::pump;

/** Creates the editor, lets its timers run, and deletes it again. The host's
    window stays off screen: putting it on the desktop makes the X server
    reject a property change from JUCE's own window code (BadAtom) when two
    JUCE copies share the process, which aborts the run.
*/
void openAndCloseEditor (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (plugin.getActiveEditor(), editor.get());
    pump (60);

    // The editor window is tall: three times as high as wide.
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_NEAR (static_cast<double> (editor->getHeight()) / editor->getWidth(), 3.0, 0.05);

    editor.reset();
    pump (10);
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
}

/** JUCE's LV2 host gives the plug-in's UI an X parent window at once and sets
    window-manager properties on it; with no window manager on the display those
    atoms do not exist, the X server answers BadAtom, and that aborts the run.
*/
bool editorCanBeHosted (const juce::String& format)
{
    return Hosted::hasDisplay() && (format != "LV2" || Hosted::hasWindowManager());
}

TEST_P (HostedThreads, EditorOpensAndClosesWhileAudioRuns)
{
    if (! editorCanBeHosted (GetParam()))
        GTEST_SKIP() << "no X display, or an LV2 editor on a display without a window manager "
                        "(set MUREL_WINDOW_MANAGER=1 when there is one)";

    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    {
        AudioThread audio (*plugin);

        for (int round = 0; round < 12 && ! HasFatalFailure(); ++round)
            openAndCloseEditor (*plugin);

        // Rendering went on all the while.
        const auto before = audio.blocks.load();
        pump (50);
        audio.stop();
        EXPECT_GT (audio.blocks.load(), before);
        EXPECT_EQ (audio.badSample, "");
        EXPECT_GT (audio.peak, 0.1f);
    }

    plugin->releaseResources();
}

TEST_P (HostedThreads, EditorOpensAndClosesOnAPluginNeverPrepared)
{
    if (! editorCanBeHosted (GetParam()))
        GTEST_SKIP() << "no X display, or an LV2 editor on a display without a window manager "
                        "(set MUREL_WINDOW_MANAGER=1 when there is one)";

    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (int round = 0; round < 5 && ! HasFatalFailure(); ++round)
        openAndCloseEditor (*plugin);

    // The instance still answers a host afterwards.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    EXPECT_NE (Hosted::pluginState (*plugin), nullptr);
}

TEST_P (HostedThreads, ParametersChangedFromAnotherThreadWhileRendering)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    const auto parameters = Hosted::ownParameters (*plugin);
    ASSERT_EQ (parameters.size(), 3);

    {
        AudioThread audio (*plugin);

        std::atomic<bool> automating{true};
        std::thread automation (
            [&]
            {
                juce::Random random (5);

                for (int change = 0; change < 20000 && automating; ++change)
                {
                    parameters[change % 3]->setValue (random.nextFloat());

                    if (change % 64 == 0)
                        std::this_thread::yield();
                }
            });

        // The message thread stays responsive, as a host's would.
        while (audio.blocks.load() < 400)
            pump (5);

        automating = false;
        automation.join();
        audio.stop();

        EXPECT_EQ (audio.badSample, "");
        EXPECT_LT (audio.peak, 2.0f);
    }

    // The last values set are the ones the plug-in ends up with.
    const float finalValues[] = {-18.0f, 3.5f, 1.5f};

    for (int index = 0; index < 3; ++index)
        Hosted::setReal (*parameters[index], finalValues[index]);

    // The VST3 host hands changes to the controller on the message thread:
    // let those queued from the other thread drain before judging.
    pump (100);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);

    const auto xml = Hosted::pluginState (*plugin);
    ASSERT_NE (xml, nullptr);

    for (int index = 0; index < 3; ++index)
    {
        const auto* id = KelParameters::all[index].id;
        auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_NEAR (param->getDoubleAttribute ("value"), finalValues[index], 1.0e-4) << id;
    }

    plugin->releaseResources();
}

TEST_P (HostedThreads, StateSavedAndRestoredOnAnotherThreadWhileRendering)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    // Two states apart in every field, as the plug-in saves them.
    const auto makeState = [&plugin] (float frontier, const char* design, int width)
    {
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), frontier);
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (block, midi);
        Hosted::editPluginState (*plugin,
                                 [design, width] (juce::XmlElement& xml)
                                 {
                                     xml.setAttribute ("designMode", design);
                                     xml.setAttribute ("windowWidth", width);
                                 });
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        return state;
    };

    const juce::MemoryBlock states[] = {makeState (-41.3f, "Dark", 345), makeState (-7.5f, "Light", 512)};
    std::unique_ptr<juce::XmlElement> expected[2];

    for (int index = 0; index < 2; ++index)
    {
        plugin->setStateInformation (states[index].getData(), static_cast<int> (states[index].getSize()));
        expected[index] = Hosted::pluginState (*plugin);
        ASSERT_NE (expected[index], nullptr);
    }

    {
        AudioThread audio (*plugin);

        // A host saving and restoring off the message thread, as some do
        // for undo or autosave: each save right after a restore holds the
        // state just restored.
        std::atomic<int> restores{0}, mismatches{0};
        std::thread host (
            [&]
            {
                for (int round = 0; round < 100; ++round)
                {
                    const auto& state = states[round % 2];
                    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                    const auto saved = Hosted::pluginState (*plugin);

                    if (saved == nullptr || ! saved->isEquivalentTo (expected[round % 2].get(), false))
                        ++mismatches;

                    ++restores;
                }
            });

        // The message thread stays responsive, as a host's would.
        while (restores.load() < 100)
            pump (5);

        host.join();
        pump (20);
        audio.stop();

        EXPECT_EQ (mismatches.load(), 0);
        EXPECT_EQ (audio.badSample, "");
        EXPECT_LT (audio.peak, 2.0f);
        EXPECT_GT (audio.blocks.load(), 0);
    }

    // The last one restored (the second) is what the plug-in holds.
    const auto last = Hosted::pluginState (*plugin);
    ASSERT_NE (last, nullptr);
    EXPECT_TRUE (last->isEquivalentTo (expected[1].get(), false));
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedThreads, Hosted::formats(), Hosted::formatName);
} // namespace
