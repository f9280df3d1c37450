#include "TestHelpers.h"

#include <thread>

using namespace TestHelpers;

// The audio thread renders while the message thread does everything a user or
// host may do at the same time. Run under ThreadSanitizer this proves the data
// the two threads share is only ever shared through atomics.
TEST (Concurrency, AudioThreadRendersWhileTheMessageThreadChangesEverything)
{
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> badBlocks { 0 };
    std::atomic<int> renderedBlocks { 0 };

    std::thread audio ([&]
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
