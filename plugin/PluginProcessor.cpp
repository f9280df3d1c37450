/*
 * Turns the loudness of each input channel into the cutoff of that channel's own low-pass filter:
 * loud input opens it, quiet input closes it. In each block the audio passes through a level
 * follower, a curve that maps level to a target cutoff, a gliding cutoff and then the filter; dark
 * mode adds cutoff drift before filtering, and noise and tanh after it. The smoothers and filters
 * keep their state between blocks, so prepareToPlay has to run before processBlock. The rest
 * stores the design and window width, in startup settings for new instances and in a state blob
 * for the host. Text from either place is screened before the framework's XML parser sees it.
 */
#include "PluginProcessor.h"
#include "PluginEditor.h"

#include "JuceCompat.h"

#include <cmath>

namespace
{
// The floor for measured levels and also the bottom of the curve in cutoffForLevel, which spells
// it out as 60.0f. Measurement's default level and the lower end of the Frontier range repeat it
// too, so these values have to change together.
constexpr float silenceDb = -60.0f;
constexpr float minCutoff = 20.0f;
// Time for one complete cutoff glide. A changed target starts a new glide of this length from
// wherever the cutoff is at that moment.
constexpr double cutoffGlideSeconds = 0.25;
constexpr double driftLegSeconds = 5.0;
constexpr float driftRangeHz = 50.0f;
constexpr float darkNoiseLevel = 0.002f;

// These keys belong to the settings file; state blobs use "windowWidth" and "designMode" instead.
// Renaming a key would leave values already saved under it unread.
const juce::String windowSizeKey{"windowSizeGlobal"};
const juce::String designModeKey{"designModeGlobal"};

// The IDs are used again when the constructor looks up the raw values and when setStateInformation
// matches saved entries, so a changed ID breaks both. All ranges are linear (skew 1) with steps of
// 0.1. Dissolve cannot go below 0.5 s, so at any usual sample rate the level fall has a ramp of
// many samples.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"frontier", 1},
                                                             "Frontier",
                                                             juce::NormalisableRange<float> (-60.0f, 6.0f, 0.1f, 1.0f),
                                                             0.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("dB")));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"deviance", 1},
                                                             "Deviance",
                                                             juce::NormalisableRange<float> (1.0f, 16.0f, 0.1f, 1.0f),
                                                             1.0f,
                                                             juce::AudioParameterFloatAttributes()));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"dissolve", 1},
                                                             "Dissolve",
                                                             juce::NormalisableRange<float> (0.5f, 5.0f, 0.1f, 1.0f),
                                                             0.5f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("s")));
    return layout;
}
} // namespace

//==============================================================================
MurelAudioProcessor::MurelAudioProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    valueTreeState (*this, nullptr, "murelparameters", createParameterLayout())
{
    // A fresh seed for each instance, so that two copies of the plug-in do not drift in step.
    driftRandom.setSeedRandomly();

    applyStartupSettings();

    // These pointers refer to atomics owned by valueTreeState and last as long as it does. Keeping
    // them spares the audio thread a lookup by name. Apart from getTailLengthSeconds, the code
    // dereferences them without a null check, so each ID must exist in the layout.
    frontierValue = valueTreeState.getRawParameterValue ("frontier");
    devianceValue = valueTreeState.getRawParameterValue ("deviance");
    dissolveValue = valueTreeState.getRawParameterValue ("dissolve");
}

MurelAudioProcessor::~MurelAudioProcessor() = default;

//==============================================================================
const juce::String MurelAudioProcessor::getName() const { return "Murel"; }

double MurelAudioProcessor::getTailLengthSeconds() const
{
    // The tail follows the release time, because the level, and with it the cutoff, goes on
    // falling that long after the input stops. The null test covers a call made before the
    // constructor has fetched the pointer.
    return dissolveValue != nullptr ? static_cast<double> (dissolveValue->load()) : 0.0;
}

bool MurelAudioProcessor::acceptsMidi() const { return false; }
bool MurelAudioProcessor::producesMidi() const { return false; }
bool MurelAudioProcessor::isMidiEffect() const { return false; }

// One nameless program is reported because some hosts cope badly with a count of zero.
int MurelAudioProcessor::getNumPrograms() { return 1; }
int MurelAudioProcessor::getCurrentProgram() { return 0; }
void MurelAudioProcessor::setCurrentProgram (int) {}
const juce::String MurelAudioProcessor::getProgramName (int) { return {}; }
void MurelAudioProcessor::changeProgramName (int, const juce::String&) {}

// Accepts mono to mono and stereo to stereo. Mono to stereo is refused because the filters work in
// place and need a matching input channel for every output channel.
bool MurelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void MurelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Negative counts are raised to zero before the cast, since -1 as an unsigned value would
    // become 4294967295.
    processSpec = {sampleRate,
                   static_cast<juce::uint32> (juce::jmax (0, samplesPerBlock)),
                   static_cast<juce::uint32> (juce::jmax (0, getTotalNumInputChannels()))};

    // Stays 5 % below half the sample rate, as the low-pass design needs a cutoff under that
    // limit. At 44100 Hz this gives 20947.5, capped to 20000; at 32000 Hz it gives 15200.
    // applyDrift clamps to the same value.
    maxCutoff = juce::jmin (20000.0f, static_cast<float> (0.5 * sampleRate * 0.95));

    noiseGenerator.prepare (processSpec);
    noiseGenerator.noiseLevel = darkNoiseLevel;

    filterLeft.reset();
    filterRight.reset();
    filterLeft.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, maxCutoff, filterQ);
    filterRight.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, maxCutoff, filterQ);
    // Size the filter state for the new (second-order) coefficients here, so the
    // audio thread never has to allocate it on its first block.
    filterLeft.reset();
    filterRight.reset();

    // Recorded here so that the first block sees no change of release time and does not reset the
    // followers again.
    currentDissolve = dissolveValue->load();

    for (auto* smoother : {&levelSmootherLeft, &levelSmootherRight})
    {
        // reset() fixes how many samples a ramp lasts, for example 0.5 s at 48000 Hz is 24000
        // steps. The call after it sets the starting value with no ramp running: levels begin at
        // silence, cutoffs fully open and drift at zero.
        smoother->reset (sampleRate, static_cast<double> (currentDissolve));
        smoother->setCurrentAndTargetValue (silenceDb);
    }

    for (auto* smoother : {&cutoffSmootherLeft, &cutoffSmootherRight})
    {
        smoother->reset (sampleRate, cutoffGlideSeconds);
        smoother->setCurrentAndTargetValue (maxCutoff);
    }

    for (auto* smoother : {&driftSmootherLeft, &driftSmootherRight})
    {
        smoother->reset (sampleRate, driftLegSeconds);
        smoother->setCurrentAndTargetValue (0.0f);
    }

    displayLevelLeft.store (silenceDb);
    displayLevelRight.store (silenceDb);
    displayCutoffLeft.store (maxCutoff);
    displayCutoffRight.store (maxCutoff);
}

void MurelAudioProcessor::releaseResources() {}

void MurelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // advanceToBlockEnd skips numSamples - 1 samples and needs at least one, so an empty block
    // must leave before any smoother is touched.
    if (numSamples <= 0)
        return;

    // A buffer without channels has nothing to measure or filter.
    const auto numChannels = buffer.getNumChannels();

    if (numChannels <= 0)
        return;

    const auto stereo = numChannels >= 2;
    // Read once, so that a change of design from another thread cannot switch drift on and noise
    // off within the same block.
    const auto dark = darkModeActive.load (std::memory_order_relaxed);

    // A new release time retimes both followers and ends any fall in progress.
    const auto dissolve = dissolveValue->load();

    // The comparison is essential: reset() jumps to the target, so calling it on every block would
    // cut every fall short and the release would never be heard.
    if (! Compat::approximatelyEqual (dissolve, currentDissolve))
    {
        currentDissolve = dissolve;
        levelSmootherLeft.reset (processSpec.sampleRate, static_cast<double> (dissolve));
        levelSmootherRight.reset (processSpec.sampleRate, static_cast<double> (dissolve));
    }

    // Follow each channel's input level: advance the running fall, then measure.
    advanceLevelFollower (levelSmootherLeft, numSamples);

    if (stereo)
        advanceLevelFollower (levelSmootherRight, numSamples);

    Measurement left, right;

    if (stereo)
    {
        // The followers were advanced before this measurement, so each new level is compared with
        // where the fall has got to by now, not with where it stood a block ago.
        measureStereo (buffer, left, right);
        followLevel (levelSmootherLeft, left.level);
        followLevel (levelSmootherRight, right.level);
    }
    else
    {
        left = measureLevel (buffer, 0);
        followLevel (levelSmootherLeft, left.level);
    }

    // Map the followed levels to cutoff targets and glide towards them.
    const auto frontier = frontierValue->load();
    const auto deviance = devianceValue->load();

    // The target is set before the glide advances, so a level change already moves the cutoff in
    // the block that caused it. With an unchanged target the running glide simply continues.
    Compat::setTargetValue (cutoffSmootherLeft, cutoffForLevel (levelSmootherLeft.getCurrentValue(), frontier, deviance, maxCutoff));

    if (stereo)
        Compat::setTargetValue (cutoffSmootherRight, cutoffForLevel (levelSmootherRight.getCurrentValue(), frontier, deviance, maxCutoff));

    // One cutoff serves the whole block, namely the one the glide reaches at its last sample.
    // Longer blocks therefore move the filter in coarser steps.
    auto cutoffLeft = advanceToBlockEnd (cutoffSmootherLeft, numSamples);
    auto cutoffRight = cutoffLeft;

    if (stereo)
        cutoffRight = advanceToBlockEnd (cutoffSmootherRight, numSamples);

    // Drift is added to the glide's result and never written back into the cutoff smoother, so
    // offsets cannot pile up. In light mode the drift smoothers stand still and carry on from the
    // same point when dark mode returns.
    if (dark)
    {
        cutoffLeft = applyDrift (driftSmootherLeft, cutoffLeft, numSamples);

        if (stereo)
            cutoffRight = applyDrift (driftSmootherRight, cutoffRight, numSamples);
    }

    setLowPass (filterLeft, cutoffLeft);

    if (stereo)
        setLowPass (filterRight, cutoffRight);

    // Publish for the meters.
    displayLevelLeft.store (levelSmootherLeft.getCurrentValue(), std::memory_order_relaxed);
    displayLevelRight.store (stereo ? levelSmootherRight.getCurrentValue() : levelSmootherLeft.getCurrentValue(),
                             std::memory_order_relaxed);
    // The published cutoff includes any drift, so the meters show what the filter really uses. In
    // mono the right-hand values repeat the left.
    displayCutoffLeft.store (cutoffLeft, std::memory_order_relaxed);
    displayCutoffRight.store (cutoffRight, std::memory_order_relaxed);

    // Filter channels 0 and 1 in place; further channels pass through.
    juce::dsp::AudioBlock<float> block (buffer);
    filterChannel (filterLeft, block, 0, left.finite);

    if (stereo)
        filterChannel (filterRight, block, 1, right.finite);

    if (dark)
        addDarkCharacter (block);
}

//==============================================================================
MurelAudioProcessor::Measurement MurelAudioProcessor::measureLevel (const juce::AudioBuffer<float>& buffer, int channel)
{
    Measurement result;
    const auto numSamples = buffer.getNumSamples();

    // An empty block, a channel that does not exist or a buffer flagged as cleared yields the
    // default result, silence and finite, without reading a sample.
    if (numSamples <= 0 || channel < 0 || channel >= buffer.getNumChannels() || buffer.hasBeenCleared())
        return result;

    const auto* data = buffer.getReadPointer (channel);
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        // The square is a float but the sum is a double, so small contributions are not lost in
        // long blocks. A constant 0.5 over 512 samples sums to 128, giving an RMS of 0.5 and about
        // -6.02 dB.
        const auto square = data[i] * data[i];
        sum += square;
    }

    return levelFromSumOfSquares (sum, numSamples);
}

void MurelAudioProcessor::measureStereo (const juce::AudioBuffer<float>& buffer, Measurement& left, Measurement& right)
{
    left = {};
    right = {};
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.getNumChannels() < 2 || buffer.hasBeenCleared())
        return;

    // Each channel's sum is a chain of dependent double additions, which must stay
    // in sample order. Running both chains in one loop overlaps their latency.
    const auto* dataLeft = buffer.getReadPointer (0);
    const auto* dataRight = buffer.getReadPointer (1);
    double sumLeft = 0.0, sumRight = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto squareLeft = dataLeft[i] * dataLeft[i];
        const auto squareRight = dataRight[i] * dataRight[i];
        sumLeft += squareLeft;
        sumRight += squareRight;
    }

    left = levelFromSumOfSquares (sumLeft, numSamples);
    right = levelFromSumOfSquares (sumRight, numSamples);
}

MurelAudioProcessor::Measurement MurelAudioProcessor::levelFromSumOfSquares (double sum, int numSamples)
{
    Measurement result;
    const auto rms = static_cast<float> (std::sqrt (sum / numSamples));

    // NaN or infinity anywhere in the block (or a sum that overflowed) cannot be
    // measured: it reads as silence rather than dragging the follower to NaN.
    if (! std::isfinite (rms))
    {
        result.finite = false;
        return result;
    }

    // An RMS of exactly zero keeps the default of -60, because log10 (0) would give minus
    // infinity. Tiny values are raised to the same floor, which cutoffForLevel relies on.
    if (rms > 0.0f)
        result.level = juce::jmax (std::log10 (rms) * 20.0f, silenceDb);

    return result;
}

void MurelAudioProcessor::followLevel (LevelSmoother& smoother, float level)
{
    // Rises are immediate; a drop starts (or continues) a linear fall in dB.
    if (smoother.getCurrentValue() > level)
        Compat::setTargetValue (smoother, level);
    else
        smoother.setCurrentAndTargetValue (level);
}

// Measures and follows but does not advance the smoother. A caller has to skip the block's samples
// itself, or a fall that has begun never moves.
void MurelAudioProcessor::updateLevel (LevelSmoother& smoother, const juce::AudioBuffer<float>& buffer, int channel)
{
    followLevel (smoother, measureLevel (buffer, channel).level);
}

float MurelAudioProcessor::cutoffForLevel (float level, float frontier, float deviance, float maxCutoffHz)
{
    // This also protects the division below: with the threshold at -60, every followed level is at
    // or above it and leaves here. Past this line the divisor is positive and x lies from 0 up to
    // just under 1.
    if (level >= frontier)
        return maxCutoffHz;

    // With level -30, threshold 0 and a maximum of 20000, x is 0.5. An exponent of 1 gives 20 +
    // 19980 * 0.5 = 10010 Hz; an exponent of 2 gives x squared = 0.25 and 5015 Hz. Higher
    // exponents keep the filter closed until the level is near the threshold.
    const auto x = (level + 60.0f) / (frontier + 60.0f);
    return minCutoff + (maxCutoffHz - minCutoff) * std::pow (x, deviance);
}

void MurelAudioProcessor::advanceLevelFollower (LevelSmoother& smoother, int numSamples)
{
    smoother.skip (numSamples);
}

float MurelAudioProcessor::advanceToBlockEnd (LevelSmoother& smoother, int numSamples)
{
    // Skipping one sample fewer and then taking the next value moves the ramp by exactly
    // numSamples in total, so glide times do not depend on the block size.
    smoother.skip (numSamples - 1);
    return smoother.getNextValue();
}

float MurelAudioProcessor::applyDrift (LevelSmoother& drift, float cutoff, int numSamples)
{
    // Each leg of the wander starts once the previous one has arrived.
    if (! drift.isSmoothing())
        Compat::setTargetValue (drift, driftRandom.nextFloat() * (2.0f * driftRangeHz) - driftRangeHz);

    const auto offset = advanceToBlockEnd (drift, numSamples);
    // Keeps the drifted cutoff within what the filter design accepts. With the filter fully open
    // at 20000 Hz, an offset of +25 has no effect while -25 gives 19975.
    return juce::jlimit (minCutoff, maxCutoff, cutoff + offset);
}

void MurelAudioProcessor::setLowPass (juce::dsp::IIR::Filter<float>& filter, float cutoff)
{
    // Overwrite the coefficient object in place: nothing is allocated per block.
    *filter.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (processSpec.sampleRate, cutoff, filterQ);
}

void MurelAudioProcessor::filterChannel (juce::dsp::IIR::Filter<float>& filter,
                                         juce::dsp::AudioBlock<float>& block,
                                         size_t channel,
                                         bool inputWasFinite)
{
    // Needs a name of its own, because the context takes its block by non-const reference and
    // would not accept a temporary.
    auto channelBlock = block.getSingleChannelBlock (channel);
    filter.process (juce::dsp::ProcessContextReplacing<float> (channelBlock));

    // A non-finite sample would otherwise stay in the filter state for ever.
    if (! inputWasFinite)
        filter.reset();
}

// Called after the filters, so the noise keeps its level and colour however far the cutoff has
// closed.
void MurelAudioProcessor::addDarkCharacter (juce::dsp::AudioBlock<float>& block)
{
    // Noise, then tanh, a few samples at a time while they are in cache.
    noiseGenerator.addNoise (block, [this] (float* samples, size_t count)
                             { saturator.process (samples, count); });
}

//==============================================================================
juce::AudioProcessorEditor* MurelAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor.
    return new MurelAudioProcessorEditor (*this, valueTreeState, designMode);
}

bool MurelAudioProcessor::hasEditor() const { return true; }

//==============================================================================
void MurelAudioProcessor::setDesignMode (DesignMode newMode)
{
    // The design is held twice: the plain member serves the editor and the saved state, the atomic
    // flag serves the audio thread. Changing it through this method keeps the two in agreement.
    designMode = newMode;
    darkModeActive.store (newMode == DesignMode::Dark, std::memory_order_relaxed);
}

void MurelAudioProcessor::applyStartupSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Murel";
    options.filenameSuffix = ".settings";
    options.folderName = "Tarvo/Murel";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;
    // The options are handed over while they still describe the per-user file. The flag is flipped
    // afterwards just to work out the path of the all-users file.
    applicationProperties.setStorageParameters (options);

    // A damaged file is left alone (and unread) until the user saves new defaults.
    userSettingsFile = options.getDefaultFile();
    options.commonToAllUsers = true;
    commonSettingsFile = options.getDefaultFile();
    // Both files are checked because opening the user settings also opens the all-users file as a
    // fallback. The result has to be known before the first loadSetting below, which would
    // otherwise start the parser.
    settingsUnreadable = ! isSafeToParse (userSettingsFile) || ! isSafeToParse (commonSettingsFile);

    windowWidth = static_cast<int> (loadSetting (windowSizeKey, 200));
    setDesignMode (Utils::designModeFromText (loadSetting (designModeKey, "Light").toString()));
}

// True means the framework may open this path, which includes a file that does not exist yet.
// False makes loadSetting return defaults and makes saveSetting move the file away first, or give
// up if it is the all-users one.
bool MurelAudioProcessor::isSafeToParse (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    // Far beyond any real settings file; not worth reading into memory.
    if (file.getSize() > 1024 * 1024)
        return false;

    juce::MemoryBlock content;
    if (! file.loadFileAsData (content))
        return true; // unreadable files simply yield the defaults

    const auto* bytes = static_cast<const juce::uint8*> (content.getData());
    // The size limit above keeps this cast within the range of int.
    const auto size = static_cast<int> (content.getSize());

    // UTF-16 is converted to valid text before parsing.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return ! hasStrayProcessingInstruction (juce::String::createStringFromData (bytes, size));

    // A UTF-8 byte order mark takes three bytes, which are left out of the validity check. The
    // string conversion below gets the whole content, as it recognises the mark itself.
    const auto bom = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;

    if (! Compat::isValidUtf8 (reinterpret_cast<const char*> (bytes) + bom, size - bom))
        return false;

    return ! hasStrayProcessingInstruction (juce::String::createStringFromData (bytes, size));
}

juce::var MurelAudioProcessor::loadSetting (const juce::String& key, const juce::var& defaultValue)
{
    if (settingsUnreadable)
        return defaultValue;

    auto* settings = applicationProperties.getUserSettings();

    if (settings == nullptr)
        return defaultValue;

    // A stored value comes back as text, and so does a missing one: a default of 200 returns as
    // "200". Callers have to convert it, as applyStartupSettings does for the width.
    return settings->getValue (key, defaultValue.toString());
}

void MurelAudioProcessor::saveSetting (const juce::String& key, const juce::var& value)
{
    if (settingsUnreadable)
    {
        // An explicit save replaces a damaged file, but keeps it beside the new one.
        if (! isSafeToParse (userSettingsFile))
        {
            const auto keep = userSettingsFile.getSiblingFile (userSettingsFile.getFileName() + ".damaged");
            // Only one damaged copy is kept, so an older one makes way for the move. If the move
            // fails, nothing is saved and the damaged file stays where it is.
            keep.deleteFile();

            if (! userSettingsFile.moveFileTo (keep))
                return;
        }

        // The all-users file is not ours to replace.
        if (! isSafeToParse (commonSettingsFile))
            return;

        // Cleared only once both paths have passed, and before getUserSettings opens them. From
        // here on loadSetting reads the files again as well.
        settingsUnreadable = false;
    }

    auto* settings = applicationProperties.getUserSettings();

    if (settings == nullptr)
        return;

    settings->setValue (key, value);
    // Writes now instead of waiting for the 3000 ms delay in the options.
    settings->saveIfNeeded();
}

//==============================================================================
void MurelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Works on a copy, so these two properties do not disturb the live tree or its listeners. The
    // live tree may still hold older values of them from a blob loaded earlier; setting them here
    // replaces those with the current ones.
    auto state = valueTreeState.copyState();
    state.setProperty ("windowWidth", windowWidth, nullptr);
    state.setProperty ("designMode", Utils::designModeToText (designMode), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

std::unique_ptr<juce::XmlElement> MurelAudioProcessor::parseStateBlob (const void* data, int sizeInBytes)
{
    // The framework's envelope: "VC2!", a length, the XML text and a zero byte.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};

    // An unsigned length above the range of int turns negative here and is refused with zero.
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    const auto* textStart = static_cast<const char*> (data) + 8;
    // The smaller of the two sizes wins. A 58-byte blob that claims 100 bytes of text is read for
    // 50 and no further, and the parser then decides whether that is usable.
    const auto textBytes = juce::jmin (sizeInBytes - 8, length);

    // The framework's XML parser can read past the end of malformed UTF-8.
    if (! Compat::isValidUtf8 (textStart, textBytes))
        return {};

    const auto text = juce::String::fromUTF8 (textStart, textBytes);

    // A blob may come from an untrusted project file. The XML parser recurses once
    // per nesting level, so refuse absurd nesting before it can exhaust the stack;
    // a real state is only two levels deep.
    if (exceedsNestingDepth (text, 64) || hasStrayProcessingInstruction (text))
        return {};

    return juce::parseXML (text);
}

bool MurelAudioProcessor::hasStrayProcessingInstruction (const juce::String& xmlText)
{
    // The framework's parser loops for ever on a processing instruction inside an
    // element followed by text. Only the declaration at the very start is legitimate.
    auto rest = xmlText.trimStart();

    // One leading declaration is cut off and the rest is searched. "<?xml?><A/>" leaves "<A/>" and
    // passes; "<A><?x?>text</A>" does not. The search is purely textual, so "<?" inside a comment
    // or CDATA section also counts as stray.
    if (rest.startsWith ("<?"))
    {
        const auto end = rest.indexOf ("?>");

        if (end < 0)
            return false; // an unterminated declaration is simply rejected by the parser

        rest = rest.substring (end + 2);
    }

    return rest.contains ("<?");
}

// Counts tags without building a tree or recursing, so its own stack use stays constant however
// deep the text nests. In "<a><b/></a>" the depth goes to 1, stays there for the self-closing b
// and returns to 0. A depth equal to the maximum is still accepted.
bool MurelAudioProcessor::exceedsNestingDepth (const juce::String& xmlText, int maximumDepth)
{
    int depth = 0;

    for (auto p = xmlText.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
            continue;

        const auto next = *p;

        if (next == '/')
        {
            --depth;
        }
        else if (next != '!' && next != '?')
        {
            // An opening tag: it nests unless it closes itself.
            auto previous = next;
            // Leaves previous holding the last character before '>', which is a slash when the tag
            // closes itself.
            while (! p.isEmpty() && *p != '>')
                previous = p.getAndAdvance();

            if (previous != '/' && ++depth > maximumDepth)
                return true;
        }
    }

    return false;
}

void MurelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlob (data, sizeInBytes);

    // Nothing has been changed yet, so a refused or foreign blob leaves the instance exactly as it
    // was.
    if (xml == nullptr || ! xml->hasTagName (valueTreeState.state.getType()))
        return;

    windowWidth = xml->getIntAttribute ("windowWidth", 200);
    setDesignMode (Utils::designModeFromText (xml->getStringAttribute ("designMode", "Light")));
    auto state = juce::ValueTree::fromXml (*xml);

    // A parameter the blob does not mention keeps its current value. Left to the
    // framework it would be reset to its default while its entry is re-created.
    for (auto* parameter : getParameters())
    {
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (! state.getChildWithProperty ("id", withId->paramID).isValid())
            {
                juce::ValueTree child ("PARAM");
                child.setProperty ("id", withId->paramID, nullptr);
                // getValue is normalised to 0..1 while the tree stores real units, hence the
                // conversion: 0.5 on Frontier is written as -60 + 66 * 0.5 = -27 dB.
                child.setProperty ("value", withId->convertFrom0to1 (withId->getValue()), nullptr);
                state.appendChild (child, nullptr);
            }
        }
    }

    // Comes last, so the parameters change once, from a tree that already has an entry for each of
    // them.
    valueTreeState.replaceState (state);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MurelAudioProcessor();
}
