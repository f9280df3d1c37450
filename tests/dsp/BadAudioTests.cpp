#include "support/TestHelpers.h"

using namespace TestHelpers;

namespace
{
struct FaultyInput
{
    const char* name;
    std::function<float (int channel, int index)> sample;
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

const FaultyInput faultyInputs[] = {
    {"NaN burst", [] (int, int i) { return i % 7 == 0 ? nan : 0.5f; }},
    {"+inf", [] (int, int i) { return i == 3 ? inf : 0.1f; }},
    {"-inf on one channel", [] (int c, int i) { return c == 1 && i == 100 ? -inf : 0.1f; }},
    {"all NaN", [] (int, int) { return nan; }},
    {"denormals", [] (int, int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e-40f; }},
    {"full-scale square", [] (int, int i) { return (i / 24) % 2 == 0 ? 1.0f : -1.0f; }},
    {"DC at full scale", [] (int, int) { return 1.0f; }},
    {"far above full scale", [] (int, int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e6f; }},
    {"largest float", [] (int, int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max(); }},
};
} // namespace

TEST (BadAudio, FaultyBlocksLeaveNoTraceInLaterOutput)
{
    for (const bool dark : {false, true})
    {
        for (const auto& input : faultyInputs)
        {
            SCOPED_TRACE (std::string (input.name) + (dark ? " (dark)" : " (light)"));

            MurelAudioProcessor processor;
            setDark (processor, dark);
            processor.prepareToPlay (48000.0, 512);
            processConstant (processor, 2, 512, 4, 0.25f);

            auto faulty = makeBuffer (2, 512, input.sample);
            process (processor, faulty);

            if (dark && allFinite (faulty))
            {
                EXPECT_LE (peak (faulty), 1.0f);
            }

            // Afterwards: finite, and the filter still responds (not stuck at 0 or a rail).
            float lastPeak = 0.0f;
            for (int block = 0; block < 40; ++block)
            {
                auto buffer =
                    makeBuffer (2,
                                512,
                                [block] (int, int i) { return 0.5f * std::sin (0.03f * (float) (i + 512 * block)); });
                process (processor, buffer);
                ASSERT_TRUE (allFinite (buffer)) << "block " << block;
                lastPeak = peak (buffer);

                if (dark)
                {
                    ASSERT_LE (lastPeak, 1.0f);
                }
            }

            EXPECT_GT (lastPeak, 0.2f) << "the gate still passes a steady tone";
            EXPECT_LT (lastPeak, 1.0f);

            for (const auto value : {processor.meters.level[0].load(), processor.meters.level[1].load()})
                EXPECT_TRUE (std::isfinite (value) && value >= -60.0f);

            for (const auto value : {processor.meters.cutoff[0].load(), processor.meters.cutoff[1].load()})
                EXPECT_TRUE (value >= 20.0f && value <= 20000.0f) << value;
        }
    }
}

TEST (BadAudio, SoakWithRandomAutomationDesignTogglesAndBlockSizesStaysBounded)
{
    // An hour of audio by default; MUREL_SOAK_SECONDS shortens it for slow builds.
    const auto soakSeconds =
        juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("MUREL_SOAK_SECONDS", "3600").getIntValue());
    const auto sampleRate = 48000.0;
    const auto totalSamples = static_cast<juce::int64> (soakSeconds * sampleRate);

    MurelAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 4096);
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    juce::int64 done = 0;
    int blocks = 0, darkBlocks = 0;
    float phase = 0.0f;

    while (done < totalSamples)
    {
        const auto size = 1 + random.nextInt (random.nextBool() ? 64 : 4096);
        buffer.setSize (2, size, false, false, true);

        // Random automation every block, a design toggle now and then.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        if (random.nextInt (200) == 0)
            setDark (processor, processor.getDesignMode() != DesignMode::Dark);

        const auto kind = (blocks / 50) % 4;
        for (int c = 0; c < 2; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            for (int i = 0; i < size; ++i)
            {
                phase += 0.02f;
                data[i] = kind == 0   ? 0.0f
                          : kind == 1 ? random.nextFloat() * 2.0f - 1.0f
                          : kind == 2 ? std::sin (phase)
                                      : ((i / 40) % 2 == 0 ? 1.0f : -1.0f);
            }
        }

        const auto dark = processor.getDesignMode() == DesignMode::Dark;
        processor.processBlock (buffer, midi);

        const auto bound = dark ? 1.0f : 8.0f;
        for (int c = 0; c < 2; ++c)
        {
            const auto* data = buffer.getReadPointer (c);
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE (std::isfinite (data[i]) && std::abs (data[i]) <= bound)
                    << "block " << blocks << " sample " << i << " = " << data[i];
        }

        for (const auto value : {processor.meters.level[0].load(), processor.meters.level[1].load()})
            ASSERT_TRUE (value >= -60.0f && value <= 0.01f) << value;
        for (const auto value : {processor.meters.cutoff[0].load(), processor.meters.cutoff[1].load()})
            ASSERT_TRUE (value >= 20.0f && value <= 20000.0f) << value;

        done += size;
        ++blocks;
        darkBlocks += dark ? 1 : 0;
    }

    EXPECT_GT (darkBlocks, 0);
    EXPECT_LT (darkBlocks, blocks);
}
