#include "MurelAudioProcessor.h"

#include "gui/MurelAudioProcessorEditor.h"
#include "state/KelParameters.h"
#include "state/KelStateBlob.h"

#include <cmath>

// A fresh random drift for every instance, as a host expects.
MurelAudioProcessor::MurelAudioProcessor() : MurelAudioProcessor (juce::Random().nextInt64()) {}

// The gate receives the meters here, so they must stay declared before it in the class: members
// are built in declaration order, whatever this list says.
MurelAudioProcessor::MurelAudioProcessor (juce::int64 driftSeed) :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    valueTreeState (*this, nullptr, KelParameters::treeType, KelParameters::createLayout()), gate (meters, driftSeed)
{
    const auto startup = settings.loadStartup();
    setWindowWidth (startup.windowWidth);
    setDesignMode (startup.designMode);

    // Looked up once, because the lookup goes by ID string and processBlock needs the values for
    // every block. The pointers belong to the value tree state and live as long as it does.
    frontierValue = valueTreeState.getRawParameterValue (KelParameters::frontier.id);
    devianceValue = valueTreeState.getRawParameterValue (KelParameters::deviance.id);
    dissolveValue = valueTreeState.getRawParameterValue (KelParameters::dissolve.id);
}

MurelAudioProcessor::~MurelAudioProcessor() = default;

//==============================================================================
const juce::String MurelAudioProcessor::getName() const { return "Murel"; }

double MurelAudioProcessor::getTailLengthSeconds() const
{
    // The pointer is null until the end of construction.
    if (dissolveValue == nullptr)
        return 0.0;

    // A host that set NaN still gets a finite tail: the longest the gate can
    // take to close, so that nothing of the release is cut off.
    const auto dissolve = dissolveValue->load();
    // The parameter's value is used directly as seconds: 0.5 gives a tail of half a second.
    // Infinity is replaced by the range's end just as NaN is.
    return static_cast<double> (std::isfinite (dissolve) ? dissolve : KelParameters::dissolve.end);
}

bool MurelAudioProcessor::acceptsMidi() const { return false; }
bool MurelAudioProcessor::producesMidi() const { return false; }
bool MurelAudioProcessor::isMidiEffect() const { return false; }

int MurelAudioProcessor::getNumPrograms() { return 1; }
int MurelAudioProcessor::getCurrentProgram() { return 0; }
void MurelAudioProcessor::setCurrentProgram (int) {}

// Choosing the one program changes nothing: hosts call setCurrentProgram (0)
// after restoring a session too. The VST3 and LV2 wrappers list no single
// program; both formats get a "Default" preset that sets the defaults instead.
// The name is for hosts of other formats that list it anyway.
const juce::String MurelAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }

void MurelAudioProcessor::changeProgramName (int, const juce::String&) {}

bool MurelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Input and output must match, so mono to stereo is refused, as is a layout without a main
    // input.
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void MurelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    gate.prepare ({sampleRate, samplesPerBlock, getTotalNumOutputChannels()});
    bypassFade.prepare (sampleRate, juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
}

void MurelAudioProcessor::releaseResources() {}

void MurelAudioProcessor::reset() { gate.requestReset(); }

void MurelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, false); }

void MurelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void MurelAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    KelGate::Parameters parameters;
    parameters.frontier = frontierValue->load();
    parameters.deviance = devianceValue->load();
    parameters.dissolve = dissolveValue->load();
    parameters.dark = getDesignMode() == DesignMode::Dark;

    if (bypassFade.isOff (bypassed))
        gate.process (buffer, parameters);
    else
        fadeBypass (buffer, bypassed, parameters);
}

// The gate runs bypassed too, so that the way back fades into its sound of now.
void MurelAudioProcessor::fadeBypass (juce::AudioBuffer<float>& buffer, bool bypassed, const KelGate::Parameters& parameters)
{
    bypassFade.fade (buffer, bypassed, [&] (juce::AudioBuffer<float>& audio) { gate.process (audio, parameters); });
}

//==============================================================================
juce::AudioProcessorEditor* MurelAudioProcessor::createEditor() { return new MurelAudioProcessorEditor (*this, *this); }

bool MurelAudioProcessor::hasEditor() const { return true; }

//==============================================================================
void MurelAudioProcessor::setDesignMode (DesignMode newMode)
{
    designMode.store (newMode, std::memory_order_relaxed);
    // Safe from any thread: an open editor hears of it on the message thread.
    designChanges.sendChangeMessage();
}

juce::var MurelAudioProcessor::loadSetting (const juce::String& key, const juce::var& defaultValue)
{
    // These values go to the settings store and are not part of what getStateInformation writes.
    return settings.load (key, defaultValue);
}

void MurelAudioProcessor::saveSetting (const juce::String& key, const juce::var& value) { settings.save (key, value); }

//==============================================================================
void MurelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    KelStateBlob::write (valueTreeState.copyState(), getWindowWidth(), getDesignMode(), destData);
}

void MurelAudioProcessor::setStateInformation (const void* data, int sizeInBytes) { restoreState (data, sizeInBytes); }

bool MurelAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    auto contents = KelStateBlob::read (data, sizeInBytes, getParameters());

    if (! contents.has_value())
        return false;

    if (contents->windowWidth.has_value())
        setWindowWidth (*contents->windowWidth);

    setDesignMode (contents->designMode);
    valueTreeState.replaceState (contents->parameters);
    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new MurelAudioProcessor(); }
