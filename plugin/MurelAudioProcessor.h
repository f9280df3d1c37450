#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/DesignMode.h"
#include "common/KelEditorHost.h"
#include "dsp/KelBypassFade.h"
#include "dsp/KelGate.h"
#include "state/KelSettingsStore.h"
#include "state/KelStateReceiver.h"

#include <atomic>

/** Murel's audio processor: the shell a host talks to. It declares the buses
    and the three parameters, hands each block to the gate with the knobs'
    values, and leaves the state blob and the startup settings to their units.
*/
class MurelAudioProcessor : public juce::AudioProcessor, public KelEditorHost, public KelStateReceiver
{
public:
    MurelAudioProcessor();

    /** The dark design's drift starts from this seed instead of a random one,
        so that an offline render can be repeated exactly.
    */
    explicit MurelAudioProcessor (juce::int64 driftSeed);
    ~MurelAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    /** A host's reset (VST3's setProcessing (false), for one): the gate is
        put back as a fresh prepareToPlay leaves it. Callable from any thread;
        the audio thread carries it out before its next block.
    */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** What the wrappers call while the host's bypass is on (VST3's Bypass,
        LV2's enabled port off): the input, faded to over a few milliseconds.
    */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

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

    /** setStateInformation with its answer, for the formats' wrappers: a blob
        that does not unwrap to Murel's state is refused, and the parameters,
        the window width and the design stay as they were.
    */
    bool restoreState (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // What the editor sees (KelEditorHost).
    juce::AudioProcessorValueTreeState& getParameterTree() override { return valueTreeState; }
    const KelGateMeters& getMeters() const override { return meters; }
    int getWindowWidth() const override { return windowWidth.load (std::memory_order_relaxed); }
    void setWindowWidth (int newWidth) override { windowWidth.store (newWidth, std::memory_order_relaxed); }
    DesignMode getDesignMode() const override { return designMode.load (std::memory_order_relaxed); }

    /** Switches the look and the sound together; the audio thread follows at
        its next block, an open editor at its next message.
    */
    void setDesignMode (DesignMode newMode) override;
    juce::ChangeBroadcaster& getDesignChanges() override { return designChanges; }
    juce::var loadSetting (const juce::String& key, const juce::var& defaultValue) override;
    void saveSetting (const juce::String& key, const juce::var& value) override;

    //==============================================================================
    /** Published by the gate once per block; read by the editor's timer. */
    KelGateMeters meters;

private:
    juce::AudioProcessorValueTreeState valueTreeState;

    /** The editor's width for this instance; kept by the state blob. A host may
        restore a state on any thread, so it is an atomic.
    */
    std::atomic<int> windowWidth{EditorSize::defaultWidth};

    std::atomic<float>* frontierValue = nullptr;
    std::atomic<float>* devianceValue = nullptr;
    std::atomic<float>* dissolveValue = nullptr;

    KelGate gate;
    KelBypassFade bypassFade; // reached only from the audio thread (and prepareToPlay)
    KelSettingsStore settings;

    // Read by the audio thread at every block: the look and the sound are one setting.
    std::atomic<DesignMode> designMode{DesignMode::Light};
    juce::ChangeBroadcaster designChanges;

    void process (juce::AudioBuffer<float>&, bool bypassed);
    void fadeBypass (juce::AudioBuffer<float>&, bool bypassed, const KelGate::Parameters&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MurelAudioProcessor)
};
