#include "support/TestHelpers.h"
#include "gui/MurelAudioProcessorEditor.h"
#include "support/ComponentLookup.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"

#include <thread>

using namespace TestHelpers;

// The audio thread renders while the message thread does everything a user or
// host may do at the same time. Run under ThreadSanitizer this proves the data
// the two threads share is only ever shared through atomics.
TEST (Concurrency, AudioThreadRendersWhileTheMessageThreadChangesEverything)
{
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop{false};
    std::atomic<int> badBlocks{0};
    std::atomic<int> renderedBlocks{0};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int block = 0;

            while (! stop.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (c, i, (block / 20) % 2 == 0 ? 0.7f * std::sin (0.05f * (float) i) : 0.0f);

                processor.processBlock (buffer, midi);

                if (! allFinite (buffer) || peak (buffer) > 4.0f)
                    ++badBlocks;

                ++block;
                ++renderedBlocks;
            }
        });

    juce::Random random (3);
    juce::MemoryBlock state;

    for (int round = 0; round < 400; ++round)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        setDark (processor, random.nextBool());
        processor.getStateInformation (state);

        if (round % 3 == 0)
            processor.setStateInformation (state.getData(), (int) state.getSize());

        (void) processor.getTailLengthSeconds();
        (void) processor.meters.level[0].load (std::memory_order_relaxed);
        (void) processor.meters.cutoff[1].load (std::memory_order_relaxed);
        std::this_thread::yield();
    }

    while (renderedBlocks.load() < 200)
        std::this_thread::yield();

    stop = true;
    audio.join();
    EXPECT_EQ (badBlocks.load(), 0);
}

//==============================================================================
namespace
{
juce::MemoryBlock stateOf (int width, DesignMode mode)
{
    MurelAudioProcessor source;
    source.setWindowWidth (width);
    source.setDesignMode (mode);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}
} // namespace

// Some hosts restore a project on a loader thread while the editor is open.
// Under ThreadSanitizer this shows that the width and design the two threads
// share cross safely; everywhere it shows that the editor follows the design
// a restore brought, on its own thread.
TEST (Concurrency, StatesRestoredOnAnotherThreadWhileTheOpenEditorResizesAndSwitchesDesign)
{
    MurelAudioProcessor processor;
    std::unique_ptr<MurelAudioProcessorEditor> editor (
        dynamic_cast<MurelAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& designButton = TestSupport::buttonNamed (*editor, "DesignModeButton");

    const juce::MemoryBlock states[] = {stateOf (250, DesignMode::Dark), stateOf (400, DesignMode::Light)};

    std::atomic<bool> stop{false};
    std::atomic<int> restores{0};
    std::thread loader (
        [&]
        {
            while (! stop.load())
            {
                const auto& state = states[restores.load() % 2];
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                ++restores;
            }
        });

    // Meanwhile the user resizes the window and flips the design.
    for (int i = 0; i < 200; ++i)
    {
        const auto width = 150 + (i * 37) % 450;
        editor->setSize (width, 3 * width);

        if (i % 3 == 0)
            editor->buttonClicked (&designButton);

        TestSupport::pump (1);
    }

    while (restores.load() < 50)
        TestSupport::pump (1);

    stop = true;
    loader.join();

    // One last restore from the loader's kind of thread: the editor shows its design once messages run.
    std::thread ([&] { processor.setStateInformation (states[0].getData(), static_cast<int> (states[0].getSize())); })
        .join();
    TestSupport::pump();

    EXPECT_EQ (processor.getDesignMode(), DesignMode::Dark);
    EXPECT_EQ (processor.getWindowWidth(), 250);
    EXPECT_TRUE (soundsDark (processor));

    // The editor shows the dark design, to the pixel as one opened on it does.
    EXPECT_EQ (designButton.getTitle(), "Design: Dark");
    MurelAudioProcessor dark;
    dark.setDesignMode (DesignMode::Dark);
    std::unique_ptr<juce::AudioProcessorEditor> darkEditor (dark.createEditor());
    darkEditor->setSize (editor->getWidth(), editor->getHeight());
    TestSupport::pump();
    EXPECT_TRUE (TestSupport::samePixels (editor->createComponentSnapshot (editor->getLocalBounds()),
                                          darkEditor->createComponentSnapshot (darkEditor->getLocalBounds())));
}
