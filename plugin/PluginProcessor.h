#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "DesignMode.h"
#include "KelNoiseGenerator.h"
#include "KelSaturator.h"
#include "KelSettingsStore.h"

#include <atomic>

/** Murel's audio processor: a stereo low-pass gate whose filters open with the
    input's own level, with an optional dark character (cutoff drift, a noise
    bed and tanh saturation).
*/
class MurelAudioProcessor : public juce::AudioProcessor
{
public:
    using LevelSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    MurelAudioProcessor();
    ~MurelAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Reads a per-user startup preference; the default's text when it is absent. */
    juce::var loadSetting (const juce::String& key, const juce::var& defaultValue);

    /** Stores a per-user startup preference and writes the file at once if it changed. */
    void saveSetting (const juce::String& key, const juce::var& value);

    /** Measures one channel of a block and moves its level follower. */
    static void updateLevel (LevelSmoother& smoother, const juce::AudioBuffer<float>& buffer, int channel);

    /** RMS level of one channel in dB, floored at -60. A block that cannot be
        measured (NaN or an infinite sum) reads as silence and is flagged so that
        the caller can keep it from poisoning the filters.
    */
    struct Measurement
    {
        float level = -60.0f;
        bool finite = true;
    };

    static Measurement measureLevel (const juce::AudioBuffer<float>& buffer, int channel);
    /** measureLevel for channels 0 and 1 in one pass; silence for a buffer with fewer channels. */
    static void measureStereo (const juce::AudioBuffer<float>& buffer, Measurement& left, Measurement& right);
    static void followLevel (LevelSmoother& smoother, float level);

    /** Cutoff in Hz for a followed level, threshold and curve exponent. */
    static float cutoffForLevel (float level, float frontier, float deviance, float maxCutoff);

    /** Unwraps a state blob like AudioProcessor::getXmlFromBinary, but lets the
        XML reach the framework's parser only through KelXmlGate: a blob may come
        from a damaged or hostile project file.
    */
    static std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

    //==============================================================================
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    friend struct MurelProcessorTestAccess;

    void applyStartupSettings();
    void setDesignMode (DesignMode newMode);

    static Measurement levelFromSumOfSquares (double sum, int numSamples);
    static void advanceLevelFollower (LevelSmoother& smoother, int numSamples);
    static float advanceToBlockEnd (LevelSmoother& smoother, int numSamples);
    float applyDrift (LevelSmoother& drift, float cutoff, int numSamples);
    void setLowPass (juce::dsp::IIR::Filter<float>& filter, float cutoff);
    void filterChannel (juce::dsp::IIR::Filter<float>& filter, juce::dsp::AudioBlock<float>& block, size_t channel, bool inputWasFinite);
    void addDarkCharacter (juce::dsp::AudioBlock<float>& block);

    std::atomic<float>* frontierValue = nullptr;
    std::atomic<float>* devianceValue = nullptr;
    std::atomic<float>* dissolveValue = nullptr;

    LevelSmoother levelSmootherLeft, levelSmootherRight;
    LevelSmoother cutoffSmootherLeft, cutoffSmootherRight;
    LevelSmoother driftSmootherLeft, driftSmootherRight;
    float filterQ = 0.707f;
    float currentDissolve = -1.0f;
    float maxCutoff = 20000.0f;
    juce::dsp::ProcessSpec processSpec{44100.0, 512, 2};
    juce::dsp::IIR::Filter<float> filterLeft, filterRight;
    KelNoiseGenerator noiseGenerator;
    KelSaturator saturator;
    juce::Random driftRandom; // reached only from the audio thread

    KelSettingsStore settings;

public:
    // Published once per block for the meters; read by the editor's timer.
    std::atomic<float> displayLevelLeft{-60.0f};
    std::atomic<float> displayLevelRight{-60.0f};
    std::atomic<float> displayCutoffLeft{20000.0f};
    std::atomic<float> displayCutoffRight{20000.0f};

    int windowWidth = 200;
    DesignMode designMode = DesignMode::Light;
    std::atomic<bool> darkModeActive{false};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MurelAudioProcessor)
};
