#include "support/AllocationWatch.h"
#include "support/HostedPlugin.h"
#include "support/LockWatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

// The hosted plug-in's audio: clean numbers at every rate and block size,
// bounded under automation, and no allocation on the audio thread.
namespace
{
/** Heap allocations that the framework's VST3 client wrapper makes around
    each process call, outside anything the plug-in controls. JUCE 7.0.5's
    buffer mapper copies each active input bus's channel mapping, and with it
    a small vector, on every call; JUCE 8 takes it by reference.
*/
constexpr int vst3WrapperAllocationsPerBlock = JUCE_MAJOR_VERSION >= 8 ? 0 : 1;

/** Locks that the framework's client wrappers take in each process call,
    outside anything the plug-in controls: both hold the processor's callback
    lock, with which a host may suspend processing; and a parameter change
    that comes with the block reaches the processor through the parameter's
    listener lock (and, in the LV2 wrapper, the parameter tree's too).
*/
constexpr int wrapperLocksPerBlock = 1;

int wrapperLocksPerParameterChange (const juce::String& format) { return format == "LV2" ? 2 : 1; }

class HostedAudio : public ::testing::TestWithParam<juce::String>
{
};

float rms (const juce::AudioBuffer<float>& audio, int start, int length)
{
    auto sum = 0.0;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        sum += juce::square (static_cast<double> (audio.getRMSLevel (channel, start, length)));

    return static_cast<float> (std::sqrt (sum / audio.getNumChannels()));
}

TEST_P (HostedAudio, OutputIsCleanAtEveryRateAndBlockSizeInBothDesigns)
{
    for (const auto sampleRate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        for (const auto dark : {false, true})
        {
            auto plugin = Hosted::load (GetParam(), sampleRate, 512);
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (Hosted::setDark (*plugin, dark));

            // A gate that moves: a low threshold, a steep curve, a short release.
            const auto parameters = Hosted::ownParameters (*plugin);
            ASSERT_EQ (parameters.size(), 3);
            Hosted::setReal (*parameters[0], -24.0f);
            Hosted::setReal (*parameters[1], 6.0f);
            Hosted::setReal (*parameters[2], 0.5f);

            for (const auto blockSize : {1, 32, 64, 512, 1024, 4096})
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples, "
                              + (dark ? "dark" : "light"));

                plugin->prepareToPlay (sampleRate, blockSize);

                const auto length = static_cast<int> (sampleRate * 0.8);
                auto audio = Hosted::gateWorkout (2, sampleRate, length);
                Hosted::processInBlocks (*plugin, audio, blockSize);

                EXPECT_EQ (Hosted::findBadSample (audio), "");
                EXPECT_GT (rms (audio, 0, length / 4), 0.1f) << "the burst did not come through";

                // The tail end of the silence shows the design in force: the
                // dark one keeps its noise bed, the light one falls quiet.
                const auto quietStart = length * 8 / 10;
                const auto quietLevel = rms (audio, quietStart, length * 9 / 10 - quietStart);

                if (dark)
                    EXPECT_GT (quietLevel, 1.0e-4f);
                else
                    EXPECT_LT (quietLevel, 1.0e-6f);

                plugin->releaseResources();
            }
        }
    }
}

/** A fresh instance in the light design (which has no randomness), its gate
    set to move.
*/
std::unique_ptr<juce::AudioPluginInstance> movingLightGate (const juce::String& format)
{
    auto plugin = Hosted::load (format);

    if (plugin == nullptr || ! Hosted::setDark (*plugin, false))
    {
        ADD_FAILURE() << "cannot load the plug-in in its light design";
        return {};
    }

    Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), -24.0f);
    Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::deviance.id), 6.0f);
    return plugin;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    auto audio = Hosted::gateWorkout (2, sampleRate, static_cast<int> (sampleRate / 4));
    Hosted::processInBlocks (plugin, audio, blockSize);
    return audio;
}

TEST_P (HostedAudio, PreparingAgainStartsAfreshWithOrWithoutReleaseInBetween)
{
    // What a fresh instance plays at each rate, once prepared.
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    std::map<double, juce::AudioBuffer<float>> fresh;

    for (const auto rate : rates)
    {
        auto plugin = movingLightGate (GetParam());
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, 512);
        fresh[rate] = render (*plugin, rate, 512);
        plugin->releaseResources();
    }

    // One instance that a host keeps preparing, with or without releasing it
    // first, at a new rate or the one it had: each time it plays what a
    // fresh one would, with nothing left over from before.
    const struct
    {
        double rate;
        bool release;
    } runs[] = {{48000.0, false},
                {44100.0, true},
                {192000.0, false},
                {192000.0, false},
                {96000.0, true},
                {48000.0, false},
                {48000.0, true},
                {44100.0, false}};

    auto plugin = movingLightGate (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (96000.0, 512);
    render (*plugin, 96000.0, 512);

    for (const auto& run : runs)
    {
        SCOPED_TRACE (juce::String (run.rate) + " Hz" + (run.release ? ", released first" : ""));

        if (run.release)
            plugin->releaseResources();

        plugin->prepareToPlay (run.rate, 512);
        const auto played = render (*plugin, run.rate, 512);
        const auto& expected = fresh[run.rate];
        auto differing = 0;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < played.getNumSamples(); ++i)
                differing += played.getSample (channel, i) != expected.getSample (channel, i) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "samples differ from a fresh instance's";
        EXPECT_EQ (Hosted::findBadSample (played), "");
    }

    plugin->releaseResources();
}

TEST_P (HostedAudio, BlocksSmallerThanAnnouncedStayInsideTheirBuffers)
{
    // Each block sits in a buffer of its own between runs of NaN, as in a
    // host's larger buffer: a plug-in that reads past the block's end plays
    // NaN, one that writes past it spoils the guard.
    constexpr int guard = 64;
    const auto isGuardIntact = [] (const float* samples)
    {
        for (int i = 0; i < guard; ++i)
            if (! std::isnan (samples[i]))
                return false;

        return true;
    };

    for (const auto announced : {512, 4096})
    {
        for (const auto sampleRate : {44100.0, 192000.0})
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (announced) + " samples announced");
            auto plugin = movingLightGate (GetParam());
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (Hosted::setDark (*plugin, announced == 4096));
            plugin->prepareToPlay (sampleRate, announced);

            const auto source = Hosted::gateWorkout (2, sampleRate, static_cast<int> (sampleRate / 4));
            const int sizes[] = {1, announced / 2 + 3, 17, announced - 1, 2, announced, 64, announced / 8};
            juce::AudioBuffer<float> storage (2, announced + 2 * guard);
            juce::MidiBuffer midi;
            auto peak = 0.0f;

            for (int start = 0, block = 0; start < source.getNumSamples(); ++block)
            {
                const auto length = juce::jmin (sizes[block % 8], source.getNumSamples() - start);
                float* channels[2];

                for (int channel = 0; channel < 2; ++channel)
                {
                    auto* data = storage.getWritePointer (channel);
                    std::fill (data, data + storage.getNumSamples(), std::numeric_limits<float>::quiet_NaN());
                    channels[channel] = data + guard;
                    std::copy_n (source.getReadPointer (channel, start), length, channels[channel]);
                }

                juce::AudioBuffer<float> view (channels, 2, length);
                plugin->processBlock (view, midi);

                for (int channel = 0; channel < 2; ++channel)
                {
                    ASSERT_TRUE (isGuardIntact (channels[channel] - guard)) << "written before block " << block;
                    ASSERT_TRUE (isGuardIntact (channels[channel] + length)) << "written after block " << block;
                }

                const auto bad = Hosted::findBadSample (view);
                ASSERT_EQ (bad, "") << "block " << block << " of " << length << " samples";
                peak = juce::jmax (peak, view.getMagnitude (0, length));
                start += length;
            }

            EXPECT_GT (peak, 0.1f) << "the burst did not come through";
            plugin->releaseResources();
        }
    }
}

TEST_P (HostedAudio, ATonePassesThroughTheOpenGateAndIsDarkenedByTheClosedOne)
{
    // A 1 kHz tone at -18 dBFS, as a host plays it: with the threshold at its
    // lowest the filter stays at the top of the band and the tone passes as it
    // came; with the threshold and the curve at their top the level sits far
    // below the threshold, the filter closes towards 20 Hz and the tone all
    // but goes.
    constexpr auto sampleRate = 48000.0;
    constexpr auto length = static_cast<int> (sampleRate * 2);
    const auto inputLevel = juce::Decibels::decibelsToGain (-18.0f) / std::sqrt (2.0f);

    const auto outputLevelDb = [&] (float frontier, float deviance)
    {
        auto plugin = Hosted::load (GetParam());

        if (plugin == nullptr || ! Hosted::setDark (*plugin, false))
        {
            ADD_FAILURE() << "cannot load the plug-in in its light design";
            return 0.0f;
        }

        // Set after preparing: JUCE's LV2 host makes a new instance in
        // prepareToPlay from a state that misses control port values set
        // since the last block.
        plugin->prepareToPlay (sampleRate, 512);
        const auto parameters = Hosted::ownParameters (*plugin);
        Hosted::setReal (*parameters[0], frontier);
        Hosted::setReal (*parameters[1], deviance);

        juce::AudioBuffer<float> audio (2, length);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                audio.setSample (channel,
                                 i,
                                 juce::Decibels::decibelsToGain (-18.0f)
                                     * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * static_cast<float> (i)
                                                 / static_cast<float> (sampleRate)));

        Hosted::processInBlocks (*plugin, audio, 512);
        plugin->releaseResources();

        // The last half second, once the glide has arrived.
        return juce::Decibels::gainToDecibels (rms (audio, length * 3 / 4, length / 4), -200.0f)
               - juce::Decibels::gainToDecibels (inputLevel);
    };

    EXPECT_NEAR (outputLevelDb (-60.0f, 1.0f), 0.0f, 0.5f) << "the open gate changed the tone's level";
    EXPECT_LT (outputLevelDb (6.0f, 16.0f), -30.0f) << "the closed gate let the tone through";
}

TEST_P (HostedAudio, AutomationInSmallSubBlocksStaysBounded)
{
    for (const auto dark : {false, true})
    {
        SCOPED_TRACE (dark ? "dark" : "light");

        auto plugin = Hosted::load (GetParam());
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (Hosted::setDark (*plugin, dark));
        plugin->prepareToPlay (48000.0, 512);

        const auto parameters = Hosted::ownParameters (*plugin);

        ASSERT_EQ (parameters.size(), 3);
        juce::Random random (42);
        juce::MidiBuffer midi;
        auto peak = 0.0f;

        // Two seconds of a tone that keeps jumping in level, with every
        // parameter moved to a random place before each 32-sample piece, as a
        // host splitting its blocks at automation points does.
        for (int block = 0; block < 188; ++block)
        {
            const auto level = block % 5 == 0 ? 0.0f : random.nextFloat();
            auto audio = Hosted::gateWorkout (2, 48000.0, 512);
            audio.applyGain (level / 0.85f);

            for (int start = 0; start < 512; start += 32)
            {
                for (auto* parameter : parameters)
                    parameter->setValue (random.nextFloat());

                juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), 2, start, 32);
                plugin->processBlock (piece, midi);
            }

            const auto bad = Hosted::findBadSample (audio);
            ASSERT_EQ (bad, "") << "block " << block;
            peak = juce::jmax (peak, audio.getMagnitude (0, 512));
        }

        // A low-pass filter rings a little above its input when its cutoff
        // jumps; it must never run away. The dark design's saturation caps it at 1.
        EXPECT_LT (peak, dark ? 1.0f : 2.0f);
        EXPECT_GT (peak, 0.1f);
        plugin->releaseResources();
    }
}

TEST_P (HostedAudio, ProcessingAllocatesNothingAndTakesNoLock)
{
    if (! AllocationWatch::canWatchPlugIn() || ! LockWatch::canWatchPlugIn())
        GTEST_SKIP() << "the plug-in's allocations and locks cannot be watched on this platform (the unit "
                        "tests' allocation checks cover the processor)";

    for (const auto dark : {false, true})
    {
        for (const auto blockSize : {1, 64, 4096})
        {
            SCOPED_TRACE (juce::String (dark ? "dark, " : "light, ") + juce::String (blockSize) + " samples");

            auto plugin = Hosted::load (GetParam());
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (Hosted::setDark (*plugin, dark));
            plugin->prepareToPlay (48000.0, blockSize);

            auto loud = Hosted::gateWorkout (2, 48000.0, blockSize);
            juce::AudioBuffer<float> quiet (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (256);

            // The first blocks may set things up lazily in the wrapper; a host
            // runs those long before anyone listens.
            for (int block = 0; block < 4; ++block)
                plugin->processBlock (loud, midi);

            auto* frontier = Hosted::parameter (*plugin, KelParameters::frontier.id);
            ASSERT_NE (frontier, nullptr);
            auto allocations = 0, locksAlone = 0, locksWithChange = 0;

            for (int block = 0; block < 200; ++block)
            {
                // Every other block brings a parameter change, set from
                // outside the watch: what the host's side allocates for it is
                // the host's business.
                const auto changes = block % 2 == 1;

                if (changes)
                    frontier->setValue (static_cast<float> (block / 2 % 10) / 10.0f);

                quiet.clear();

                AllocationWatch::Scope watch;
                LockWatch::Scope lockWatch;
                plugin->processBlock (block % 3 == 0 ? quiet : loud, midi);
                allocations += AllocationWatch::count();
                (changes ? locksWithChange : locksAlone) += LockWatch::count();
            }

            // The VST3 client wrapper is inside the bundle but around the
            // processor; what it allocates (JUCE 7 only) is not ours. Run with
            // MUREL_TRAP_ALLOCATIONS=1 under a debugger to see who allocates.
            const auto wrapperAllowance = GetParam() == "VST3" ? 200 * vst3WrapperAllocationsPerBlock : 0;
            EXPECT_LE (allocations, wrapperAllowance);
            EXPECT_EQ (locksAlone, 100 * wrapperLocksPerBlock);
            EXPECT_LE (locksWithChange, 100 * (wrapperLocksPerBlock + wrapperLocksPerParameterChange (GetParam())));
            plugin->releaseResources();
        }
    }
}

/** A 1 kHz sine of amplitude 0.5 at 48 kHz: its largest step from one sample
    to the next is 0.065. Every 480th sample is a peak. */
juce::AudioBuffer<float> sine (int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (channel, i, 0.5f * std::cos (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 48000.0f));

    return audio;
}

int countNonFinite (const juce::AudioBuffer<float>& audio)
{
    auto count = 0;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::isfinite (audio.getSample (channel, i)) ? 0 : 1;

    return count;
}

TEST_P (HostedAudio, OneBadSampleLeavesEveryOutputSampleFinite)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         3.4e38f,
                         -std::numeric_limits<float>::max()};

    for (const auto dark : {false, true})
    {
        for (const auto value : bad)
        {
            SCOPED_TRACE (juce::String (value) + (dark ? ", dark" : ", light"));
            auto plugin = Hosted::load (GetParam());
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (Hosted::setDark (*plugin, dark));
            plugin->prepareToPlay (48000.0, 512);

            // One bad sample in each channel of the fifth block, then the tone goes on.
            auto audio = sine (512 * 16);
            audio.setSample (0, 4 * 512 + 100, value);
            audio.setSample (1, 4 * 512 + 300, value);
            Hosted::processInBlocks (*plugin, audio, 512);

            EXPECT_EQ (countNonFinite (audio), 0);
            EXPECT_GT (audio.getMagnitude (0, 15 * 512, 512), 0.05f) << "the tone plays on";
            plugin->releaseResources();
        }
    }
}

TEST_P (HostedAudio, TheHostsBypassFadesInsteadOfStepping)
{
    // The LV2's lv2:enabled port is switched by the raw LV2 host, as hosts
    // write it (Lv2HostTests.cpp); the framework's LV2 host hands its bypass
    // parameter to that port so that no switch shows here.
    if (GetParam() != "VST3")
        GTEST_SKIP() << "the raw LV2 host switches lv2:enabled";

    for (const auto dark : {false, true})
    {
        SCOPED_TRACE (dark ? "dark" : "light");

        // A gate held closed: the 1 kHz tone comes out all but silent.
        auto plugin = Hosted::load (GetParam());
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (Hosted::setDark (*plugin, dark));
        const auto parameters = Hosted::ownParameters (*plugin);
        ASSERT_EQ (parameters.size(), 3);
        Hosted::setReal (*parameters[0], 6.0f);
        Hosted::setReal (*parameters[1], 16.0f);
        auto* bypass = plugin->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        plugin->prepareToPlay (48000.0, 512);

        auto settle = sine (48000);
        Hosted::processInBlocks (*plugin, settle, 512);

        // Bypass on for 0.1 s, then off again, each switch at a block's start
        // and a peak of the tone.
        auto audio = sine (3 * 4800);
        juce::MidiBuffer midi;

        for (int start = 0; start < audio.getNumSamples(); start += 480)
        {
            if (start == 4800 || start == 9600)
                bypass->setValueNotifyingHost (start == 4800 ? 1.0f : 0.0f);

            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, 480);
            plugin->processBlock (block, midi);
        }

        EXPECT_EQ (plugin->getLatencySamples(), 0);
        const auto input = sine (3 * 4800);
        EXPECT_NEAR (audio.getMagnitude (0, 6000, 2400), input.getMagnitude (0, 6000, 2400), 1.0e-6f)
            << "bypassed, the tone passes as it came";

        auto largestStep = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 1; i < audio.getNumSamples(); ++i)
                largestStep = juce::jmax (largestStep, std::abs (audio.getSample (channel, i) - audio.getSample (channel, i - 1)));

        EXPECT_LE (largestStep, 3.0f * 0.066f) << "the output steps at a switch";
        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedAudio, Hosted::formats(), Hosted::formatName);
} // namespace
