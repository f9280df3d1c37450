#include "support/HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The wrappers must hand the processor's samples through untouched: the hosted
// plug-in's output is compared with murel-render's, which runs the processor
// linked straight in, over the same file, block size and parameters.
namespace
{
class HostedRender : public ::testing::TestWithParam<juce::String>
{
protected:
    void SetUp() override
    {
        renderTool = juce::File (juce::String (MUREL_RENDER_PATH));

        if (juce::String (MUREL_RENDER_PATH).isEmpty() || ! renderTool.existsAsFile())
            GTEST_SKIP() << "murel-render has not been built (" << MUREL_RENDER_PATH
                         << "); build the murel-render target";
    }

    juce::File renderTool;
    juce::TemporaryFile input{".wav"}, output{".wav"};
};

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** A stereo phrase whose loudness keeps changing, so the gate opens, closes
    and glides; the two channels differ.
*/
juce::AudioBuffer<float> phrase (double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (11);

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* data = audio.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            const auto envelope =
                std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * t * (1.5 + channel))), 3.0);
            const auto tone =
                std::sin (juce::MathConstants<double>::twoPi * 330.0 * t) + 0.3 * (random.nextDouble() - 0.5);
            data[i] = static_cast<float> (0.9 * envelope * tone);
        }
    }

    return audio;
}

TEST_P (HostedRender, HostedOutputEqualsTheLinkedProcessorSampleForSample)
{
    const struct
    {
        double sampleRate;
        int blockSize;
        float frontier, deviance, dissolve;
    } cases[] = {
        {48000.0, 512, 0.0f, 1.0f, 0.5f},
        {44100.0, 64, -24.0f, 4.5f, 1.2f},
        {96000.0, 1024, -45.3f, 12.0f, 4.7f},
        {48000.0, 1, -12.0f, 2.0f, 0.8f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, block " + juce::String (c.blockSize));

        const auto length = static_cast<int> (c.sampleRate * 1.5) + 17;
        const auto source = phrase (c.sampleRate, length);
        ASSERT_TRUE (writeWav (input.getFile(), source, c.sampleRate));

        juce::ChildProcess render;
        const juce::StringArray command{renderTool.getFullPathName(),
                                        "--quiet",
                                        "--frontier",
                                        juce::String (c.frontier),
                                        "--deviance",
                                        juce::String (c.deviance),
                                        "--dissolve",
                                        juce::String (c.dissolve),
                                        "--block-size",
                                        juce::String (c.blockSize),
                                        input.getFile().getFullPathName(),
                                        output.getFile().getFullPathName()};
        ASSERT_TRUE (render.start (command));
        const auto messages = render.readAllProcessOutput();
        ASSERT_TRUE (render.waitForProcessToFinish (60000));
        ASSERT_EQ (render.getExitCode(), 0u) << messages;

        const auto direct = readWav (output.getFile());
        ASSERT_EQ (direct.getNumChannels(), 2);
        ASSERT_EQ (direct.getNumSamples(), length);

        auto plugin = Hosted::load (GetParam(), c.sampleRate, c.blockSize);
        ASSERT_NE (plugin, nullptr);
        // Set after preparing, as JUCE's LV2 host makes a new instance there.
        plugin->prepareToPlay (c.sampleRate, c.blockSize);
        const auto parameters = Hosted::ownParameters (*plugin);
        ASSERT_EQ (parameters.size(), 3);
        Hosted::setReal (*parameters[0], c.frontier);
        Hosted::setReal (*parameters[1], c.deviance);
        Hosted::setReal (*parameters[2], c.dissolve);

        auto hosted = source;
        Hosted::processInBlocks (*plugin, hosted, c.blockSize);

        auto differing = 0;
        auto largest = 0.0f;
        auto first = -1;

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto difference = std::abs (hosted.getSample (channel, i) - direct.getSample (channel, i));

                if (difference != 0.0f)
                {
                    ++differing;
                    largest = juce::jmax (largest, difference);
                    first = first < 0 ? i : juce::jmin (first, i);
                }
            }
        }

        EXPECT_EQ (differing, 0) << "largest difference " << largest << ", first at sample " << first;

        // The comparison means something only if the gate did its work.
        auto sourceCopy = source;
        sourceCopy.addFrom (0, 0, direct, 0, 0, length, -1.0f);
        EXPECT_GT (sourceCopy.getRMSLevel (0, 0, length), 1.0e-3f) << "the gate left the input untouched";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedRender, Hosted::formats(), Hosted::formatName);
} // namespace
