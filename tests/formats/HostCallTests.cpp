#include "support/TestHelpers.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

// What a host's calls around the audio do to the gate: a reset, a sample rate
// it cannot work at, and blocks far longer than 512 samples.
using namespace TestHelpers;

namespace
{
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, float frequency, float amplitude, int from)
{
    return makeBuffer (channels,
                       samples,
                       [=] (int, int i)
                       {
                           const auto phase = juce::MathConstants<double>::twoPi * frequency * (from + i) / sampleRate;
                           return amplitude * static_cast<float> (std::sin (phase));
                       });
}

/** Runs `processor` over `audio` in blocks of `blockSize`, in place. */
void processInBlocks (MurelAudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        process (processor, part);
    }
}
} // namespace

//==============================================================================
TEST (HostCalls, ResetPutsTheGateBackAsAFreshPrepareLeavesIt)
{
    // Loud material leaves the follower high, the glide open and the filters
    // ringing; after the host's reset the next quiet passage must be a fresh
    // instance's, sample for sample, and the meters with it.
    constexpr juce::int64 seed = 0x5eed;
    MurelAudioProcessor used (seed), fresh (seed);

    for (auto* p : {&used, &fresh})
    {
        setParameter (*p, KelParameters::dissolve.id, 5.0f);
        p->prepareToPlay (48000.0, 512);
    }

    auto loud = sine (2, 48000, 48000.0, 3000.0f, 0.9f, 0);
    processInBlocks (used, loud, 512);
    ASSERT_GT (used.meters.level[0].load(), -10.0f);

    used.reset();

    auto quietUsed = sine (2, 24000, 48000.0, 5000.0f, 0.01f, 0);
    auto quietFresh = quietUsed;
    processInBlocks (used, quietUsed, 512);
    processInBlocks (fresh, quietFresh, 512);

    EXPECT_TRUE (sameBits (quietUsed, quietFresh));

    for (int side = 0; side < 2; ++side)
    {
        EXPECT_EQ (used.meters.level[side].load(), fresh.meters.level[side].load());
        EXPECT_EQ (used.meters.cutoff[side].load(), fresh.meters.cutoff[side].load());
    }
}

TEST (HostCalls, ResetFromAnotherThreadWhileAudioRunsIsCarriedOutBetweenBlocks)
{
    // A VST3 host may call setProcessing (false) on its own thread. The gate
    // must never be reset under a block in progress (ThreadSanitizer watches
    // this one), and the output stays clean.
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop{false};

    std::thread resetter (
        [&]
        {
            while (! stop.load())
            {
                processor.reset();
                std::this_thread::yield();
            }
        });

    for (int block = 0; block < 2000; ++block)
    {
        auto audio = sine (2, 256, 48000.0, 440.0f, 0.7f, block * 256);
        process (processor, audio);
        ASSERT_TRUE (allFinite (audio)) << block;
    }

    stop = true;
    resetter.join();
}

//==============================================================================
TEST (HostCalls, RatesTheGateCannotWorkAtPassTheAudioAsItCame)
{
    // Below about 42.1 Hz the highest cutoff falls under the lowest (20 Hz);
    // at 0 Hz the low-pass design divided by zero and every sample was NaN.
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Row
    {
        double sampleRate;
        bool gateRuns;
    };

    const Row rows[] = {{0.0, false},      {-0.0, false},   {-48000.0, false}, {nan, false},
                        {inf, false},      {-inf, false},   {1.0, false},      {22.0, false},
                        {41.0, false},     {42.0, false},   {43.0, true},      {8000.0, true},
                        {48000.0, true},   {768000.0, true}, {1.0e7, true},    {1.1e7, false},
                        {1.0e300, false}};

    for (const auto& row : rows)
    {
        for (const auto dark : {false, true})
        {
            for (const auto blockSize : {512, 0, -1})
            {
                SCOPED_TRACE (::testing::Message() << row.sampleRate << " Hz, " << (dark ? "dark" : "light")
                                                   << ", prepared for " << blockSize);
                MurelAudioProcessor processor;
                setDark (processor, dark);
                processor.prepareToPlay (row.sampleRate, blockSize);

                for (int block = 0; block < 8; ++block)
                {
                    auto audio = sine (2, 700, 48000.0, 300.0f, block < 4 ? 0.9f : 0.001f, block * 700);
                    const auto input = audio;
                    process (processor, audio);

                    ASSERT_TRUE (allFinite (audio)) << "block " << block;
                    EXPECT_EQ (KelGate::canRunAt (row.sampleRate), row.gateRuns);

                    if (! row.gateRuns)
                    {
                        ASSERT_TRUE (sameBits (audio, input)) << "block " << block;
                    }

                    for (int side = 0; side < 2; ++side)
                    {
                        const auto cutoff = processor.meters.cutoff[side].load();
                        ASSERT_TRUE (cutoff >= 20.0f && cutoff <= 20000.0f) << cutoff;
                        ASSERT_TRUE (std::isfinite (processor.meters.level[side].load()));
                    }
                }
            }
        }
    }
}

//==============================================================================
TEST (HostCalls, ALongBlockSoundsLikeTheSameAudioInBlocksOf512)
{
    // 4096 samples in one call give exactly what the same audio gives in
    // calls of 512, and 1000 or 1025 what it gives in even calls (500 + 500,
    // 342 + 342 + 341), in both designs and on one or two channels; the
    // meters end where the short blocks leave them.
    struct Split
    {
        int longBlock;
        std::vector<int> parts;
    };

    const Split splits[] = {{4096, {512, 512, 512, 512, 512, 512, 512, 512}},
                            {1000, {500, 500}},
                            {1025, {342, 342, 341}},
                            {65536, {}}};

    for (const auto& split : splits)
    {
        for (const auto channels : {1, 2})
        {
            for (const auto dark : {false, true})
            {
                SCOPED_TRACE (::testing::Message() << split.longBlock << " samples, " << channels << " channels, "
                                                   << (dark ? "dark" : "light"));
                constexpr juce::int64 seed = 77;
                MurelAudioProcessor whole (seed), pieces (seed);

                for (auto* p : {&whole, &pieces})
                {
                    setDark (*p, dark);
                    setParameter (*p, KelParameters::frontier.id, -20.0f);
                    setParameter (*p, KelParameters::deviance.id, 4.0f);
                    p->prepareToPlay (44100.0, 512);
                }

                for (int round = 0; round < 6; ++round)
                {
                    // A burst, then near silence, so that levels rise and fall.
                    const auto amplitude = round % 3 == 0 ? 0.8f : 0.003f;
                    auto a = sine (channels, split.longBlock, 44100.0, 220.0f, amplitude, round * split.longBlock);
                    auto b = a;
                    process (whole, a);

                    if (split.parts.empty())
                        processInBlocks (pieces, b, 512);
                    else
                    {
                        auto start = 0;

                        for (const auto length : split.parts)
                        {
                            juce::AudioBuffer<float> part (b.getArrayOfWritePointers(), channels, start, length);
                            process (pieces, part);
                            start += length;
                        }
                    }

                    ASSERT_TRUE (sameBits (a, b)) << "round " << round;

                    for (int side = 0; side < 2; ++side)
                    {
                        ASSERT_EQ (whole.meters.level[side].load(), pieces.meters.level[side].load());
                        ASSERT_EQ (whole.meters.cutoff[side].load(), pieces.meters.cutoff[side].load());
                    }
                }
            }
        }
    }
}

TEST (HostCalls, ASteadyToneReadsAndSoundsTheSameAtEveryLongBlockSize)
{
    // A steady 12 kHz sine at 0.5 under Frontier 0 and Deviance 4: the meters
    // read its level, -9.03 dB, and the darkened output is as loud, whatever
    // the length of the host's blocks. Cut as 512 + 1, a long block measured
    // its last sample alone (-6.02 dB at a peak), which the follower jumped
    // to and the meters showed.
    struct Reading
    {
        float levelDb = 0.0f;
        double outputDb = 0.0;
    };

    const auto readAt = [] (int blockSize)
    {
        MurelAudioProcessor processor;
        setParameter (processor, KelParameters::frontier.id, 0.0f);
        setParameter (processor, KelParameters::deviance.id, 4.0f);
        processor.prepareToPlay (48000.0, blockSize);

        // Three and a third seconds in whole blocks; the third second is
        // measured, once the glide has settled on the level.
        auto audio = sine (2, 160000 / blockSize * blockSize, 48000.0, 12000.0f, 0.5f, 0);
        processInBlocks (processor, audio, blockSize);
        return Reading{processor.meters.level[0].load(),
                       (double) juce::Decibels::gainToDecibels (audio.getRMSLevel (0, 96000, 48000))};
    };

    const auto at512 = readAt (512);
    EXPECT_NEAR (at512.levelDb, -9.03f, 0.01f);
    // Guards the comparison: the tone is darkened, so the cutoff shows in it.
    EXPECT_LT (at512.outputDb, -9.03 - 3.0);

    for (const auto blockSize : {513, 1025, 4096})
    {
        const auto reading = readAt (blockSize);
        EXPECT_NEAR (reading.levelDb, at512.levelDb, 0.1f) << blockSize << "-sample blocks";
        EXPECT_NEAR (reading.outputDb, at512.outputDb, 0.1) << blockSize << "-sample blocks";
    }
}

TEST (HostCalls, AParameterJumpStepsAsSmoothlyInLongBlocksAsIn512)
{
    // A 100 Hz sine at 0.5 under a gate that jumps from nearly closed to
    // open. With one control step per host block the glide moved in a few
    // big steps at 4096 samples and more: the largest sample-to-sample step
    // was 0.058 there against 0.0095 at 512, an audible click.
    const auto largestStepAtJump = [] (int blockSize)
    {
        constexpr auto rate = 48000.0;
        MurelAudioProcessor processor (1);
        setParameter (processor, KelParameters::frontier.id, 6.0f);
        setParameter (processor, KelParameters::deviance.id, 16.0f);
        processor.prepareToPlay (rate, blockSize);

        // Whole blocks of every size: the jump falls on a block's start.
        auto before = sine (1, 2 * 65536, rate, 100.0f, 0.5f, 0);
        processInBlocks (processor, before, blockSize);

        setParameter (processor, KelParameters::frontier.id, -60.0f);
        auto after = sine (1, 65536, rate, 100.0f, 0.5f, before.getNumSamples());
        processInBlocks (processor, after, blockSize);

        auto largest = std::abs (after.getSample (0, 0) - before.getSample (0, before.getNumSamples() - 1));

        for (int i = 1; i < after.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (after.getSample (0, i) - after.getSample (0, i - 1)));

        return largest;
    };

    const auto at512 = largestStepAtJump (512);

    for (const auto blockSize : {4096, 65536})
    {
        const auto step = largestStepAtJump (blockSize);
        EXPECT_LT (step, 1.5f * at512) << blockSize << " samples against " << at512 << " at 512";
        EXPECT_GT (step, at512 / 1.5f) << blockSize;
    }
}
