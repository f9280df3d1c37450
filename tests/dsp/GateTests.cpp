#include "support/TestHelpers.h"
#include "dsp/KelDarkCharacter.h"
#include "dsp/KelNoiseGenerator.h"

using namespace TestHelpers;

TEST (GateSignalPath, MaxCutoffFollowsTheSampleRate)
{
    const std::pair<double, float> rows[] = {
        {44100.0, 20000.0f},
        {48000.0, 20000.0f},
        {96000.0, 20000.0f},
        {32000.0, 15200.0f},
        {22050.0, 10473.75f},
        {16000.0, 7600.0f},
    };

    for (const auto& [rate, expected] : rows)
    {
        MurelAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_FLOAT_EQ (processor.meters.cutoff[0].load(), expected) << rate;
        EXPECT_FLOAT_EQ (processor.meters.cutoff[1].load(), expected) << rate;
        EXPECT_FLOAT_EQ (processor.meters.level[0].load(), -60.0f);
    }
}

TEST (GateSignalPath, CutoffCurveMapsLevelThroughThresholdAndExponent)
{
    struct Row
    {
        float level, frontier, deviance, expected;
    };

    const Row rows[] = {
        {-60.0f, 0.0f, 1.0f, 20.0f},
        {-30.0f, 0.0f, 1.0f, 10010.0f},
        {-30.0f, 0.0f, 2.0f, 5015.0f},
        {0.0f, 6.0f, 1.0f, 20.0f + 19980.0f * 60.0f / 66.0f},
        {0.0f, 0.0f, 16.0f, 20000.0f},
        {3.0f, 0.0f, 1.0f, 20000.0f},
        {-60.0f, -60.0f, 1.0f, 20000.0f},
        {-59.9f, -60.0f, 4.0f, 20000.0f},
    };

    for (const auto& row : rows)
        EXPECT_NEAR (KelGateChannel::cutoffForLevel (row.level, row.frontier, row.deviance, 20000.0f),
                     row.expected,
                     0.01f)
            << row.level << " dB, frontier " << row.frontier << ", deviance " << row.deviance;
}

TEST (LevelMetering, MeasuresRmsInDecibelsFlooredAtMinusSixty)
{
    const auto n = 4800;
    struct Row
    {
        const char* what;
        juce::AudioBuffer<float> buffer;
        int channel;
        float expected;
        bool finite;
    };

    auto withNaN = constant (1, n, 0.5f);
    withNaN.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
    auto withInf = constant (1, n, 0.5f);
    withInf.setSample (0, 3, std::numeric_limits<float>::infinity());

    Row rows[] = {
        {"silence", constant (1, n, 0.0f), 0, -60.0f, true},
        {"constant 1", constant (1, n, 1.0f), 0, 0.0f, true},
        {"full-scale sine",
         makeBuffer (1,
                     n,
                     [] (int, int i) { return std::sin (juce::MathConstants<float>::twoPi * (float) i / 48.0f); }),
         0,
         -3.0103f,
         true},
        {"constant 0.5", constant (1, n, 0.5f), 0, -6.0206f, true},
        {"rms 0.0005", constant (1, n, 0.0005f), 0, -60.0f, true},
        {"above full scale", constant (1, n, 2.0f), 0, 6.0206f, true},
        {"channel past the end", constant (2, n, 1.0f), 2, -60.0f, true},
        {"NaN sample", withNaN, 0, -60.0f, false},
        {"infinite sample", withInf, 0, -60.0f, false},
    };

    for (auto& row : rows)
    {
        const auto* samples =
            row.channel < row.buffer.getNumChannels() ? row.buffer.getReadPointer (row.channel) : nullptr;
        const auto m = KelGateChannel::measure (samples, row.buffer.getNumSamples());
        EXPECT_NEAR (m.level, row.expected, 1.0e-3f) << row.what;
        EXPECT_EQ (m.finite, row.finite) << row.what;
    }
}

TEST (LevelMetering, DenormalInputMeasuresAsSilence)
{
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processConstant (processor, 2, 512, 1, 1.0e-39f);
    EXPECT_FLOAT_EQ (processor.meters.level[0].load(), -60.0f);
    EXPECT_FLOAT_EQ (processor.meters.level[1].load(), -60.0f);
}

TEST (GateSignalPath, SilenceClosesTheGateLinearlyToTwentyHertzInAQuarterSecond)
{
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    const auto step = (20.0f - 20000.0f) / 12000.0f;

    for (int block = 1; block <= 30; ++block)
    {
        auto buffer = constant (2, 480, 0.0f);
        process (processor, buffer);

        const auto expected = block >= 25 ? 20.0f : 20000.0f + step * 480.0f * (float) block;
        ASSERT_NEAR (processor.meters.cutoff[0].load(), expected, 0.05f) << "block " << block;
        ASSERT_NEAR (processor.meters.cutoff[1].load(), expected, 0.05f) << "block " << block;
        ASSERT_FLOAT_EQ (processor.meters.level[0].load(), -60.0f);
        ASSERT_EQ (peak (buffer), 0.0f);
    }

    EXPECT_EQ (processor.meters.cutoff[0].load(), 20.0f) << "lands exactly on 20 Hz";
}

TEST (GateSignalPath, SteadyInputSetsTheCurveTarget)
{
    for (const auto& [deviance, expected] : {std::pair{1.0f, 10010.0f}, std::pair{2.0f, 5015.0f}})
    {
        // The glide takes 12000 samples to arrive; 30 blocks leave it resting there.
        GateRig rig;
        rig.parameters.deviance = deviance;
        rig.prepare (48000.0);
        rig.processConstant (2, 512, 30, gainForDb (-30.0f));
        EXPECT_NEAR (rig.meters().cutoff[0].load(), expected, 0.1f) << deviance;
        EXPECT_NEAR (rig.meters().cutoff[1].load(), expected, 0.1f) << deviance;
    }
}

TEST (GateSignalPath, FrontierAtMinimumKeepsTheGateOpen)
{
    MurelAudioProcessor processor;
    setParameter (processor, KelParameters::frontier.id, -60.0f);
    processor.prepareToPlay (48000.0, 512);
    processConstant (processor, 2, 512, 50, 0.0f);
    EXPECT_EQ (processor.meters.cutoff[0].load(), 20000.0f);
    EXPECT_EQ (processor.meters.cutoff[1].load(), 20000.0f);
}

TEST (GateSignalPath, LightOutputAboveFullScalePassesUnclipped)
{
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = constant (2, 512, 0.0f);

    for (int block = 0; block < 20; ++block)
    {
        buffer = constant (2, 512, 4.0f);
        process (processor, buffer);
    }

    EXPECT_GT (peak (buffer), 3.9f);
}

//==============================================================================
TEST (LevelMetering, RisesAtOnceAndFallsLinearlyOverDissolve)
{
    MurelAudioProcessor processor;
    setParameter (processor, KelParameters::dissolve.id, 1.0f);
    processor.prepareToPlay (48000.0, 480);

    processConstant (processor, 2, 480, 1, gainForDb (-12.0f));
    const auto loud = processor.meters.level[0].load();
    EXPECT_NEAR (loud, -12.0f, 1.0e-3f) << "rises within the same block";

    // The first silent block only starts the fall.
    processConstant (processor, 2, 480, 1, 0.0f);
    EXPECT_FLOAT_EQ (processor.meters.level[0].load(), loud);

    const auto perBlock = (-60.0f - loud) / 48000.0f * 480.0f;

    for (int block = 1; block <= 100; ++block)
    {
        processConstant (processor, 2, 480, 1, 0.0f);
        const auto expected = block == 100 ? -60.0f : loud + perBlock * (float) block;
        ASSERT_NEAR (processor.meters.level[0].load(), expected, 2.0e-3f) << "block " << block;
        ASSERT_EQ (processor.meters.level[1].load(), processor.meters.level[0].load());
    }

    EXPECT_EQ (processor.meters.level[0].load(), -60.0f) << "rests exactly at -60";
}

TEST (LevelMetering, RepeatedLowerLevelDoesNotRestartTheFall)
{
    MurelAudioProcessor processor;
    setParameter (processor, KelParameters::dissolve.id, 1.0f);
    processor.prepareToPlay (48000.0, 480);

    processConstant (processor, 1, 480, 1, gainForDb (-12.0f));
    const auto loud = processor.meters.level[0].load();
    processConstant (processor, 1, 480, 1, gainForDb (-30.0f));
    const auto quiet = KelGateChannel::measure (constant (1, 480, gainForDb (-30.0f)).getReadPointer (0), 480).level;
    processConstant (processor, 1, 480, 2, gainForDb (-30.0f));

    const auto continued = loud + 2.0f * 480.0f * (quiet - loud) / 48000.0f;
    EXPECT_NEAR (processor.meters.level[0].load(), continued, 2.0e-4f);
}

TEST (LevelMetering, ChangingDissolveRetimesTheFall)
{
    MurelAudioProcessor processor;
    setParameter (processor, KelParameters::dissolve.id, 1.0f);
    processor.prepareToPlay (48000.0, 480);

    processConstant (processor, 2, 480, 1, gainForDb (-12.0f));
    processConstant (processor, 2, 480, 5, 0.0f);
    ASSERT_GT (processor.meters.level[0].load(), -20.0f) << "fall in progress";

    setParameter (processor, KelParameters::dissolve.id, 2.0f);
    processConstant (processor, 2, 480, 1, 0.0f);
    EXPECT_EQ (processor.meters.level[0].load(), -60.0f) << "jumps to the fall's target";

    // Later falls take 96000 samples.
    processConstant (processor, 2, 480, 1, gainForDb (-12.0f));
    const auto loud = processor.meters.level[0].load();
    processConstant (processor, 2, 480, 2, 0.0f);
    EXPECT_NEAR (processor.meters.level[0].load(), loud + (-60.0f - loud) * 480.0f / 96000.0f, 1.0e-3f);
}

TEST (LevelMetering, FallLengthIsDissolveTimesSampleRate)
{
    const std::tuple<double, float, int> rows[] = {{44100.0, 0.5f, 22050},
                                                   {48000.0, 5.0f, 240000},
                                                   {48000.0, 2.0f, 96000}};

    for (const auto& [rate, dissolve, samples] : rows)
    {
        KelGateChannel channel;
        channel.prepare ({rate, 0, 1});
        channel.setDissolve (dissolve);

        // Start a fall of 60 dB and count how many samples it takes; the same
        // lower level again continues the fall rather than restarting it.
        channel.follow (0.0f, 1);
        channel.follow (-60.0f, 0);
        channel.follow (-60.0f, samples - 1);
        EXPECT_GT (channel.getLevel(), -60.0f) << rate << " " << dissolve;
        channel.follow (-60.0f, 1);
        EXPECT_EQ (channel.getLevel(), -60.0f) << rate << " " << dissolve;
    }
}

//==============================================================================
TEST (GateSignalPath, ResetReturnsToThePreparedStateWithTheNextBlocksDissolve)
{
    // A gate mid-fall, with its filters ringing, is reset; from then on it
    // must sound as a freshly prepared one given the same blocks, including
    // a Dissolve it has not seen before.
    GateRig used, fresh;
    used.parameters.dissolve = 1.0f;
    used.prepare (48000.0);
    fresh.prepare (48000.0);
    used.processConstant (2, 480, 5, gainForDb (-6.0f));
    used.processConstant (2, 480, 3, 0.0f);
    ASSERT_GT (used.meters().level[0].load(), -60.0f) << "fall in progress";

    used.gate.reset();
    EXPECT_EQ (used.meters().level[0].load(), -60.0f);
    EXPECT_EQ (used.meters().cutoff[1].load(), 20000.0f);

    used.parameters.dissolve = fresh.parameters.dissolve = 2.0f;

    for (int block = 0; block < 30; ++block)
    {
        const auto signal = [block] (int c, int i)
        { return block < 10 ? 0.3f * std::sin (0.01f * (float) (i + c)) : 0.0f; };
        auto a = makeBuffer (2, 480, signal);
        auto b = makeBuffer (2, 480, signal);
        used.process (a);
        fresh.process (b);

        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (used.meters().level[c].load(), fresh.meters().level[c].load()) << block;
            ASSERT_EQ (used.meters().cutoff[c].load(), fresh.meters().cutoff[c].load()) << block;

            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << block << " " << c << " " << i;
        }
    }
}

TEST (GateSignalPath, BlockSizesOnlyCountTheirOwnSamples)
{
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    const auto step = (20.0f - 20000.0f) / 12000.0f;

    const auto before = processor.meters.cutoff[0].load();
    juce::AudioBuffer<float> empty (2, 0);
    process (processor, empty);
    EXPECT_EQ (processor.meters.cutoff[0].load(), before) << "an empty block changes nothing";

    processConstant (processor, 2, 1, 1, 0.0f);
    EXPECT_NEAR (processor.meters.cutoff[0].load(), 20000.0f + step, 1.0e-3f) << "one sample advances one step";

    processConstant (processor, 2, 4096, 1, 0.0f);
    EXPECT_NEAR (processor.meters.cutoff[0].load(), 20000.0f + step * 4097.0f, 0.05f)
        << "longer than the prepared size";
}

TEST (GateSignalPath, OneChannelBufferLeavesTheRightPathAlone)
{
    for (const bool dark : {false, true})
    {
        SCOPED_TRACE (dark ? "dark" : "light");

        // The mono gate shows its one channel on both meters, the right one
        // without the drift: what an undrifted gate shows for the same input.
        GateRig mono, undrifted, fresh;
        mono.parameters.dark = fresh.parameters.dark = dark;

        for (auto* rig : {&mono, &undrifted, &fresh})
            rig->prepare (48000.0);

        auto leftDrifted = false;

        for (int block = 0; block < 20; ++block)
        {
            const auto level = block < 10 ? gainForDb (-20.0f) : 0.0f;
            mono.processConstant (1, 512, 1, level);
            undrifted.processConstant (1, 512, 1, level);
            ASSERT_EQ (mono.meters().level[1].load(), mono.meters().level[0].load());
            ASSERT_EQ (mono.meters().cutoff[1].load(), undrifted.meters().cutoff[0].load());
            leftDrifted = leftDrifted || mono.meters().cutoff[0].load() != undrifted.meters().cutoff[0].load();
        }

        EXPECT_LT (mono.meters().cutoff[0].load(), 20000.0f);
        EXPECT_EQ (leftDrifted, dark);

        // The right channel's follower, glide, drift and filter were never
        // touched: its first stereo block is a fresh gate's first block.
        // (The left channel is mid-leg, so the right one draws the drift's
        // second value, as the fresh gate's right channel does.)
        const auto stereo = [] (int c, int i) { return c == 0 ? 0.1f : 0.5f * std::sin (0.05f * (float) i); };
        auto afterMono = makeBuffer (2, 512, stereo);
        auto first = makeBuffer (2, 512, stereo);
        mono.process (afterMono);
        fresh.process (first);
        EXPECT_EQ (mono.meters().level[1].load(), fresh.meters().level[1].load());
        EXPECT_EQ (mono.meters().cutoff[1].load(), fresh.meters().cutoff[1].load());

        // The dark design's noise has moved on; the light output must match.
        if (! dark)
        {
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (afterMono.getSample (1, i), first.getSample (1, i)) << i;
        }
    }
}

//==============================================================================
TEST (DarkCharacter, SilenceGivesTheNoiseBedThroughTanhAndDriftStaysInRange)
{
    // The light gate's cutoff meters show the glide alone, the dark one's the
    // glide plus the drift: their difference is the drift, within 50 Hz.
    GateRig rig, light;
    rig.parameters.dark = true;
    rig.prepare (48000.0);
    light.prepare (48000.0);

    KelNoiseGenerator reference;
    reference.prepare ({48000.0, 480, 2});
    reference.noiseLevel = KelDarkCharacter::noiseLevel;
    auto drifted = false, independent = false;

    for (int block = 0; block < 200; ++block)
    {
        auto buffer = constant (2, 480, 0.0f);
        rig.process (buffer);
        light.processConstant (2, 480, 1, 0.0f);

        auto expected = constant (2, 480, 0.0f);
        reference.addNoise (juce::dsp::AudioBlock<float> (expected), [] (float*, int) {});

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (buffer.getSample (c, i), std::tanh (expected.getSample (c, i)))
                    << block << " " << c << " " << i;

        for (int c = 0; c < 2; ++c)
        {
            const auto drift = rig.meters().cutoff[c].load() - light.meters().cutoff[c].load();
            ASSERT_LE (std::abs (drift), 50.01f) << block << " " << c;
            drifted = drifted || drift != 0.0f;
        }

        independent = independent || rig.meters().cutoff[0].load() != rig.meters().cutoff[1].load();
    }

    EXPECT_TRUE (drifted);
    EXPECT_TRUE (independent) << "channels wander independently";
}

TEST (DarkCharacter, OutputNeverExceedsFullScale)
{
    MurelAudioProcessor processor;
    setDark (processor, true);
    processor.prepareToPlay (48000.0, 512);
    juce::Random random (42);

    for (int block = 0; block < 100; ++block)
    {
        auto buffer = makeBuffer (2, 512, [&] (int, int) { return (random.nextFloat() * 2.0f - 1.0f) * 50.0f; });
        process (processor, buffer);
        ASSERT_LE (peak (buffer), 1.0f);
    }
}

TEST (DarkCharacter, OneChannelBufferDriftsChannelZeroOnly)
{
    // Against a light gate given the same input: the left meter moves away by
    // the drift, step by step, while the right one shows the glide alone.
    GateRig rig, light;
    rig.parameters.dark = true;
    rig.prepare (48000.0);
    light.prepare (48000.0);
    auto previous = 0.0f;

    for (int block = 0; block < 50; ++block)
    {
        rig.processConstant (1, 512, 1, gainForDb (-20.0f));
        light.processConstant (1, 512, 1, gainForDb (-20.0f));
        ASSERT_EQ (rig.meters().cutoff[1].load(), light.meters().cutoff[0].load())
            << "right shows the undrifted cutoff";

        // The cutoff rests below the ceiling, so nothing clips the drift.
        const auto drift = rig.meters().cutoff[0].load() - light.meters().cutoff[0].load();
        ASSERT_LE (std::abs (drift), 50.01f);
        ASSERT_NE (drift, previous) << "the wander keeps moving, block " << block;
        previous = drift;
    }
}

TEST (DarkCharacter, ToggleFreezesAndResumesDriftAndNoise)
{
    // The drift: a steady -30 dB settles the glide at 10010 Hz (after 25
    // blocks), far from both limits, so the dark gate's cutoff meter minus a
    // light gate's is the wander itself. A leg lasts 500 blocks, each moving
    // it by the same step.
    GateRig rig, light;
    rig.parameters.dark = true;
    rig.prepare (48000.0);
    light.prepare (48000.0);
    const auto level = gainForDb (-30.0f);
    const auto next = [&]
    {
        rig.processConstant (2, 480, 1, level);
        light.processConstant (2, 480, 1, level);
        return rig.meters().cutoff[0].load() - light.meters().cutoff[0].load();
    };

    auto drift = 0.0f, step = 0.0f;

    for (int block = 0; block < 30; ++block)
    {
        const auto now = next();
        step = now - drift;
        drift = now;
    }

    ASSERT_GT (std::abs (step), 0.01f) << "the wander moves";

    rig.parameters.dark = false;

    for (int block = 0; block < 20; ++block)
        ASSERT_EQ (next(), 0.0f) << "no drift in the light design";

    rig.parameters.dark = true;
    EXPECT_NEAR (next(), drift + step, 3.0e-3f) << "continues the same leg from where it stopped";

    // The noise: silence in, so the output is the noise continuing its
    // sequence. This is the 21st dark block of noise, not the first one again.
    GateRig quiet;
    quiet.parameters.dark = true;
    quiet.prepare (48000.0);
    quiet.processConstant (2, 480, 20, 0.0f);
    quiet.parameters.dark = false;
    quiet.processConstant (2, 480, 20, 0.0f);
    quiet.parameters.dark = true;
    auto buffer = constant (2, 480, 0.0f);
    quiet.process (buffer);

    KelNoiseGenerator reference;
    reference.prepare ({48000.0, 480, 2});
    reference.noiseLevel = KelDarkCharacter::noiseLevel;
    auto expected = constant (2, 480, 0.0f);

    for (int block = 0; block < 21; ++block)
    {
        expected = constant (2, 480, 0.0f);
        reference.addNoise (juce::dsp::AudioBlock<float> (expected), [] (float*, int) {});
    }

    EXPECT_EQ (buffer.getSample (1, 479), std::tanh (expected.getSample (1, 479)));
}

//==============================================================================
TEST (Robustness, NonFiniteInputDoesNotOutliveItsBlock)
{
    for (const bool dark : {false, true})
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        MurelAudioProcessor faulty, clean;

        for (auto* p : {&faulty, &clean})
        {
            setDark (*p, dark);
            p->prepareToPlay (48000.0, 256);
        }

        auto bad = constant (2, 256, 0.3f);
        bad.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        bad.setSample (1, 7, std::numeric_limits<float>::infinity());
        process (faulty, bad);
        processConstant (clean, 2, 256, 1, 0.0f);

        for (int block = 0; block < 40; ++block)
        {
            auto input =
                makeBuffer (2,
                            256,
                            [block] (int, int i) { return 0.5f * std::sin (0.05f * (float) (i + 256 * block)); });
            auto reference = input;
            process (faulty, input);
            process (clean, reference);

            ASSERT_TRUE (allFinite (input)) << "block " << block;
            ASSERT_TRUE (std::isfinite (faulty.meters.level[0].load()));
            ASSERT_TRUE (std::isfinite (faulty.meters.cutoff[1].load()));

            // Light output is exactly what a silent block in its place would have left.
            if (! dark)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ (input.getSample (c, i), reference.getSample (c, i));
            }
        }
    }
}

TEST (Robustness, HugeFiniteInputAndChannelLessBuffersAreSafe)
{
    MurelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processConstant (processor, 2, 512, 2, 1.0e30f);
    processConstant (processor, 2, 512, 2, 0.25f);
    auto buffer = constant (2, 512, 0.25f);
    process (processor, buffer);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_TRUE (std::isfinite (processor.meters.level[0].load()));

    const auto level = processor.meters.level[0].load();
    juce::AudioBuffer<float> noChannels (0, 512);
    process (processor, noChannels);
    EXPECT_EQ (processor.meters.level[0].load(), level);
}
