#include "support/HostedPlugin.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <cstring>
#include <limits>

// A host's calls around the audio, through the built plug-ins: a reset, NaN
// handed to a parameter and then saved, sample rates the gate cannot work at,
// and long blocks.
namespace
{
class HostedHostCalls : public ::testing::TestWithParam<juce::String>
{
};

juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, float frequency, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, samples);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            audio.setSample (
                channel,
                i,
                amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));

    return audio;
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel),
                         b.getReadPointer (channel),
                         sizeof (float) * static_cast<size_t> (a.getNumSamples()))
            != 0)
            return false;

    return a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples();
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return largest;
}

//==============================================================================
TEST (HostedVst3Reset, SetProcessingFalseBringsBackAFreshInstancesSound)
{
    // A VST3 host that stops and restarts processing (setProcessing (false),
    // then true) without deactivating: after loud material the next quiet
    // passage must be a fresh instance's, not one still open and ringing.
    auto used = Hosted::load ("VST3", 48000.0, 512);
    auto kept = Hosted::load ("VST3", 48000.0, 512);
    auto fresh = Hosted::load ("VST3", 48000.0, 512);
    ASSERT_NE (used, nullptr);
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (fresh, nullptr);

    for (auto* plugin : {used.get(), kept.get(), fresh.get()})
    {
        plugin->prepareToPlay (48000.0, 512);
        ASSERT_TRUE (Hosted::setDark (*plugin, false));
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::dissolve.id), 5.0f);
    }

    for (auto* plugin : {used.get(), kept.get()})
    {
        auto loud = sine (2, 48000, 48000.0, 3000.0f, 0.9f);
        Hosted::processInBlocks (*plugin, loud, 512);
    }

    // The host's own way to the VST3 component behind the framework's instance.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }

        Steinberg::Vst::IComponent* component = nullptr;
    } finder;

    used->getExtensions (finder);
    auto* component = finder.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)),
               Steinberg::kResultOk);
    ASSERT_NE (processor, nullptr);
    processor->setProcessing (false);
    processor->setProcessing (true);
    processor->release();

    const auto quiet = sine (2, 24000, 48000.0, 5000.0f, 0.01f);
    auto quietUsed = quiet, quietKept = quiet, quietFresh = quiet;
    Hosted::processInBlocks (*used, quietUsed, 512);
    Hosted::processInBlocks (*kept, quietKept, 512);
    Hosted::processInBlocks (*fresh, quietFresh, 512);

    EXPECT_TRUE (sameBits (quietUsed, quietFresh)) << "largest difference " << largestDifference (quietUsed, quietFresh);

    // Guards the comparison: without the reset the loud material shows.
    EXPECT_GT (largestDifference (quietKept, quietFresh), 1.0e-3f);
}

//==============================================================================
TEST_P (HostedHostCalls, NaNFromTheHostIsNotSavedAndTheProjectReopensAsItPlayed)
{
    auto plugin = Hosted::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 480);
    auto* deviance = Hosted::parameter (*plugin, KelParameters::deviance.id);
    auto* dissolve = Hosted::parameter (*plugin, KelParameters::dissolve.id);
    ASSERT_NE (deviance, nullptr);
    ASSERT_NE (dissolve, nullptr);

    Hosted::setReal (*deviance, 8.0f);
    Hosted::setReal (*dissolve, 3.0f);
    auto audio = Hosted::gateWorkout (2, 48000.0, 4800);
    Hosted::processInBlocks (*plugin, audio, 480);

    deviance->setValue (std::numeric_limits<float>::quiet_NaN());
    dissolve->setValue (std::numeric_limits<float>::quiet_NaN());
    audio = Hosted::gateWorkout (2, 48000.0, 4800);
    Hosted::processInBlocks (*plugin, audio, 480);

    const auto savedValue = [] (juce::AudioPluginInstance& instance, const char* id)
    {
        const auto state = Hosted::pluginState (instance);
        const auto* param = state != nullptr ? state->getChildByAttribute ("id", id) : nullptr;
        return param != nullptr ? param->getStringAttribute ("value") : juce::String ("(none)");
    };

    EXPECT_EQ (savedValue (*plugin, KelParameters::deviance.id).getDoubleValue(), 8.0)
        << savedValue (*plugin, KelParameters::deviance.id);
    EXPECT_EQ (savedValue (*plugin, KelParameters::dissolve.id).getDoubleValue(), 3.0)
        << savedValue (*plugin, KelParameters::dissolve.id);

    juce::MemoryBlock project;
    plugin->getStateInformation (project);
    auto reopened = Hosted::load (GetParam());
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), static_cast<int> (project.getSize()));

    reopened->prepareToPlay (48000.0, 480);
    audio = Hosted::gateWorkout (2, 48000.0, 480);
    Hosted::processInBlocks (*reopened, audio, 480);

    EXPECT_EQ (savedValue (*reopened, KelParameters::deviance.id).getDoubleValue(), 8.0)
        << savedValue (*reopened, KelParameters::deviance.id);
    EXPECT_EQ (savedValue (*reopened, KelParameters::dissolve.id).getDoubleValue(), 3.0)
        << savedValue (*reopened, KelParameters::dissolve.id);

    // A VST3 host shows what the plug-in tells it. An LV2 host shows the
    // value it wrote to the control port, its own NaN, which the plug-in
    // cannot overwrite; what plays and what is saved is checked above.
    if (GetParam() == "VST3")
    {
        EXPECT_NEAR (Hosted::realValue (*Hosted::parameter (*reopened, KelParameters::deviance.id)), 8.0f, 0.01f);
        EXPECT_NEAR (Hosted::realValue (*Hosted::parameter (*reopened, KelParameters::dissolve.id)), 3.0f, 0.01f);
    }
}

//==============================================================================
TEST_P (HostedHostCalls, SampleRatesTooLowOrNotFiniteLeaveTheAudioAsItCame)
{
    // Under about 42.1 Hz the gate's highest cutoff falls below its lowest;
    // at 0 Hz and NaN every output sample was NaN, at 1 and 22 Hz most were.
    // There the audio passes unchanged; from 43 Hz the gate runs.
    struct Row
    {
        double sampleRate;
        bool passesUnchanged;
    };

    const Row rows[] = {{0.0, true},
                        {std::numeric_limits<double>::quiet_NaN(), true},
                        {1.0, true},
                        {22.0, true},
                        {41.0, true},
                        {42.0, true},
                        {43.0, false}};

    juce::String table ("rate      non-finite  unchanged\n");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.sampleRate << " Hz");
        auto plugin = Hosted::load (GetParam(), 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (row.sampleRate, 512);

        // Loud, then quiet: at a working rate the gate opens and closes.
        auto audio = sine (2, 20480, 48000.0, 300.0f, 0.5f);
        audio.applyGain (10240, 10240, 0.01f);
        const auto input = audio;
        Hosted::processInBlocks (*plugin, audio, 512);

        auto nonFinite = 0;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                nonFinite += std::isfinite (audio.getSample (channel, i)) ? 0 : 1;

        const auto unchanged = sameBits (audio, input);
        table << juce::String (row.sampleRate).paddedRight (' ', 10) << juce::String (nonFinite).paddedRight (' ', 12)
              << (unchanged ? "yes" : "no") << "\n";

        EXPECT_EQ (nonFinite, 0);
        EXPECT_EQ (unchanged, row.passesUnchanged);
        plugin->releaseResources();
    }

    std::cout << GetParam() << "\n" << table;
}

//==============================================================================
TEST_P (HostedHostCalls, LongBlocksSoundLikeBlocksOf512AndClickNoMore)
{
    // The light design has no randomness, so two instances can be compared.
    const auto run = [&] (int blockSize, bool jump)
    {
        auto plugin = Hosted::load (GetParam(), 48000.0, blockSize);
        EXPECT_NE (plugin, nullptr);
        juce::AudioBuffer<float> audio;

        if (plugin == nullptr)
            return audio;

        plugin->prepareToPlay (48000.0, blockSize);
        EXPECT_TRUE (Hosted::setDark (*plugin, false));
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), 6.0f);
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::deviance.id), 16.0f);

        // A 100 Hz sine at 0.5; halfway the gate is opened at once.
        audio = sine (1, 4 * 4096, 48000.0, 100.0f, 0.5f);
        audio.setSize (2, audio.getNumSamples(), true, true);
        audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
        juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), 2, 0, 2 * 4096);
        juce::AudioBuffer<float> second (audio.getArrayOfWritePointers(), 2, 2 * 4096, 2 * 4096);
        Hosted::processInBlocks (*plugin, first, blockSize);

        if (jump)
            Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), -60.0f);

        Hosted::processInBlocks (*plugin, second, blockSize);
        return audio;
    };

    const auto largestStep = [] (const juce::AudioBuffer<float>& audio)
    {
        auto largest = 0.0f;

        for (int i = 1; i < audio.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (audio.getSample (0, i) - audio.getSample (0, i - 1)));

        return largest;
    };

    const auto short512 = run (512, true);
    const auto long4096 = run (4096, true);
    ASSERT_EQ (short512.getNumSamples(), long4096.getNumSamples());

    EXPECT_TRUE (sameBits (short512, long4096)) << "largest difference " << largestDifference (short512, long4096);

    const auto at512 = largestStep (short512);
    const auto at4096 = largestStep (long4096);

    // Guards the comparison: the gate did act on the sine.
    EXPECT_GT (largestDifference (short512, run (512, false)), 1.0e-2f);
    EXPECT_LT (at4096, 1.5f * at512) << at4096 << " at 4096 against " << at512 << " at 512";
    EXPECT_GT (at4096, at512 / 1.5f) << at4096 << " at 4096 against " << at512 << " at 512";
}

//==============================================================================
TEST_P (HostedHostCalls, ASteadyToneSoundsTheSameAtEveryLongBlockSize)
{
    // A steady 12 kHz sine at 0.5 under Frontier 0 and Deviance 4, at block
    // sizes the host announced: a long block cut as 512 + 1 measured the
    // level of its last sample alone, which the follower jumped to, and the
    // more open filter let the tone through 2.8 dB louder.
    const auto outputDb = [&] (int blockSize)
    {
        auto plugin = Hosted::load (GetParam(), 48000.0, blockSize);

        if (plugin == nullptr)
            return std::numeric_limits<double>::quiet_NaN();

        plugin->prepareToPlay (48000.0, blockSize);
        EXPECT_TRUE (Hosted::setDark (*plugin, false));
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::frontier.id), 0.0f);
        Hosted::setReal (*Hosted::parameter (*plugin, KelParameters::deviance.id), 4.0f);

        // Three and a third seconds in whole blocks; the third second is
        // measured, once the glide has settled on the level.
        auto audio = sine (2, 160000 / blockSize * blockSize, 48000.0, 12000.0f, 0.5f);
        Hosted::processInBlocks (*plugin, audio, blockSize);
        return (double) juce::Decibels::gainToDecibels (audio.getRMSLevel (0, 96000, 48000));
    };

    const auto at512 = outputDb (512);
    ASSERT_TRUE (std::isfinite (at512));
    // Guards the comparison: the tone is darkened, so the cutoff shows in it.
    EXPECT_LT (at512, -9.03 - 3.0);

    for (const auto blockSize : {513, 1025, 4096})
        EXPECT_NEAR (outputDb (blockSize), at512, 0.1) << blockSize << "-sample blocks";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedHostCalls, Hosted::formats(), Hosted::formatName);
} // namespace
