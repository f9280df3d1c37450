// Blocks as careless hosts send them, through the built VST3 and a raw host:
// longer than setupProcessing announced, with a maximum of 0, or with no
// setupProcessing at all. Each block must come back finite, and a long block
// must sound the same as the same audio sent in blocks of the announced size.
#include "support/RawVst3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <tuple>

namespace
{
constexpr double sampleRate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

/** Two different tones, so a channel written over by the other shows. */
Stereo tones (int numSamples)
{
    Stereo s { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int i = 0; i < numSamples; ++i)
    {
        s.left[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * i / sampleRate);
        s.right[(size_t) i] = 0.25f * (float) std::sin (2.0 * M_PI * 3000.0 * i / sampleRate);
    }
    return s;
}

/** The same audio in host blocks of `block` samples. */
Stereo inBlocks (RawVst3::Instance& instance, Stereo audio, int block)
{
    Stereo out { {}, {} };
    for (size_t start = 0; start < audio.left.size(); start += (size_t) block)
    {
        const auto end = std::min (audio.left.size(), start + (size_t) block);
        Stereo piece { { audio.left.begin() + (long) start, audio.left.begin() + (long) end },
                       { audio.right.begin() + (long) start, audio.right.begin() + (long) end } };
        EXPECT_EQ (instance.process (piece.left, piece.right), Steinberg::kResultOk);
        out.left.insert (out.left.end(), piece.left.begin(), piece.left.end());
        out.right.insert (out.right.end(), piece.right.begin(), piece.right.end());
    }
    return out;
}

void expectFiniteAndSounding (const Stereo& out)
{
    double energy = 0.0;
    for (const auto* channel : { &out.left, &out.right })
        for (size_t i = 0; i < channel->size(); ++i)
        {
            ASSERT_TRUE (std::isfinite ((*channel)[i])) << "sample " << i;
            energy += (double) (*channel)[i] * (*channel)[i];
        }
    EXPECT_GT (energy, 0.0) << "the block came back silent";
}

class Vst3LongBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P (Vst3LongBlocks, SoundLikeTheAnnouncedBlocks)
{
    const auto length = GetParam();
    const auto input = tones (length);

    RawVst3::Instance careless (RawVst3::modulePath());
    ASSERT_TRUE (careless.setup (sampleRate, 512));
    auto whole = input;
    ASSERT_EQ (careless.process (whole.left, whole.right), Steinberg::kResultOk);
    expectFiniteAndSounding (whole);

    RawVst3::Instance careful (RawVst3::modulePath());
    ASSERT_TRUE (careful.setup (sampleRate, 512));
    const auto reference = inBlocks (careful, input, 512);

    for (size_t i = 0; i < input.left.size(); ++i)
    {
        ASSERT_EQ (whole.left[i], reference.left[i]) << "left sample " << i;
        ASSERT_EQ (whole.right[i], reference.right[i]) << "right sample " << i;
    }
}

TEST_P (Vst3LongBlocks, MaximumOfZeroStaysInBounds)
{
    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.setup (sampleRate, 0));
    auto block = tones (GetParam());
    ASSERT_EQ (instance.process (block.left, block.right), Steinberg::kResultOk);
    expectFiniteAndSounding (block);
}

TEST_P (Vst3LongBlocks, NoSetupProcessingStaysInBounds)
{
    RawVst3::Instance instance (RawVst3::modulePath());
    ASSERT_TRUE (instance.activate());
    auto block = tones (GetParam());
    ASSERT_EQ (instance.process (block.left, block.right), Steinberg::kResultOk);
    expectFiniteAndSounding (block);
}

TEST (Vst3UnevenBlocks, ASteadyToneSoundsTheSameWhateverTheBlocksLength)
{
    // A steady 12 kHz sine at 0.5 under Frontier 0 and Deviance 4, in blocks
    // longer than announced, which the wrapper cuts into pieces. Cut as
    // 512 + 1, the one-sample piece reached the gate as a block whose level
    // the follower jumped to, and the tone came through 2.8 dB louder.
    struct Row
    {
        int announced, block;
    };

    const auto outputDb = [] (Row row)
    {
        RawVst3::Instance instance (RawVst3::modulePath());
        EXPECT_TRUE (instance.setup (sampleRate, row.announced));
        instance.setParameter (0, 60.0 / 66.0); // Frontier 0 dB of -60 to 6
        instance.setParameter (1, 3.0 / 15.0);  // Deviance 4 of 1 to 16

        // Three and a third seconds in whole blocks; the third second is
        // measured, once the glide has settled on the level.
        const auto length = 160000 / row.block * row.block;
        Stereo audio { std::vector<float> ((size_t) length), {} };
        for (int i = 0; i < length; ++i)
            audio.left[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 12000.0 * i / sampleRate);
        audio.right = audio.left;

        const auto out = inBlocks (instance, audio, row.block);
        double sum = 0.0;
        for (size_t i = 96000; i < 144000; ++i)
            sum += (double) out.left[i] * out.left[i];
        return 10.0 * std::log10 (sum / 48000.0);
    };

    const auto at512 = outputDb ({ 512, 512 });
    // Guards the comparison: the tone is darkened, so the cutoff shows in it.
    EXPECT_LT (at512, -9.03 - 3.0);

    for (const auto row : { Row { 512, 513 }, Row { 512, 1025 }, Row { 512, 4096 }, Row { 1024, 1025 } })
        EXPECT_NEAR (outputDb (row), at512, 0.1) << row.block << "-sample blocks, " << row.announced << " announced";
}

INSTANTIATE_TEST_SUITE_P (Lengths, Vst3LongBlocks, ::testing::Values (1024, 4096, 65536));
} // namespace

namespace
{
// Bus descriptions as careless hosts fill them in. The block is answered
// (silence where there is an output to write), nothing outside the host's
// arrays is touched, and the instance plays normally afterwards.
struct BusCase
{
    const char* what;
    void (*spoil) (Steinberg::Vst::ProcessData&);
};

const BusCase busCases[] = {
    { "output channel count -1", [] (Steinberg::Vst::ProcessData& d) { d.outputs[0].numChannels = -1; } },
    { "input channel count -1", [] (Steinberg::Vst::ProcessData& d) { d.inputs[0].numChannels = -1; } },
    { "both channel counts -1",
      [] (Steinberg::Vst::ProcessData& d) { d.inputs[0].numChannels = d.outputs[0].numChannels = -1; } },
    { "output bus count -1", [] (Steinberg::Vst::ProcessData& d) { d.numOutputs = -1; } },
    { "input bus count -1", [] (Steinberg::Vst::ProcessData& d) { d.numInputs = -1; } },
    { "no input bus list", [] (Steinberg::Vst::ProcessData& d) { d.inputs = nullptr; } },
    { "no output bus list", [] (Steinberg::Vst::ProcessData& d) { d.outputs = nullptr; } },
    { "no input channel list", [] (Steinberg::Vst::ProcessData& d) { d.inputs[0].channelBuffers32 = nullptr; } },
    { "no output channel list", [] (Steinberg::Vst::ProcessData& d) { d.outputs[0].channelBuffers32 = nullptr; } },
    { "a null input channel", [] (Steinberg::Vst::ProcessData& d) { d.inputs[0].channelBuffers32[1] = nullptr; } },
    { "a null output channel", [] (Steinberg::Vst::ProcessData& d) { d.outputs[0].channelBuffers32[1] = nullptr; } },
    { "no samples, output channel count -1",
      [] (Steinberg::Vst::ProcessData& d)
      {
          d.numSamples = 0;
          d.outputs[0].numChannels = -1;
      } },
};

class Vst3BusDescriptions : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (Vst3BusDescriptions, AreCheckedBeforeTheBuffersAreTouched)
{
    const auto& busCase = busCases[std::get<0> (GetParam())];
    const auto length = std::get<1> (GetParam()); // within the announced 512, and beyond it
    constexpr float untouched = 7.0f;
    SCOPED_TRACE (busCase.what);

    {
        RawVst3::Instance instance (RawVst3::modulePath());
        ASSERT_TRUE (instance.setup (sampleRate, 512));

        auto in = tones (length);
        std::vector<float> outLeft ((size_t) length, untouched), outRight ((size_t) length, untouched);
        float* inChannels[] { in.left.data(), in.right.data() };
        float* outChannels[] { outLeft.data(), outRight.data() };

        Steinberg::Vst::AudioBusBuffers input {}, output {};
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = inChannels;
        output.channelBuffers32 = outChannels;

        Steinberg::Vst::ProcessData data {};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = length;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        busCase.spoil (data);

        instance.processor->process (data);

        // Each output the host can be written to is finite: silence, or the
        // untouched marker where the description left nothing to write.
        for (const auto* channel : { &outLeft, &outRight })
            for (size_t i = 0; i < channel->size(); ++i)
                ASSERT_TRUE ((*channel)[i] == 0.0f || (*channel)[i] == untouched) << "sample " << i << " = " << (*channel)[i];

        // The input is the host's, never written.
        const auto original = tones (length);
        EXPECT_EQ (in.left, original.left);
        EXPECT_EQ (in.right, original.right);

        // The instance is none the worse.
        auto next = tones (length);
        ASSERT_EQ (instance.process (next.left, next.right), Steinberg::kResultOk);
        expectFiniteAndSounding (next);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          Vst3BusDescriptions,
                          ::testing::Combine (::testing::Range (0, (int) std::size (busCases)), ::testing::Values (256, 1024)));
} // namespace
