# Murel's call sites in the framework's VST3 wrapper, for every framework
# version (formats/FrameworkEdits.cmake says how an edit is applied and what
# is checked; juce-<version>.cmake holds the few whose anchors differ). The
# logic they reach is in this folder; README.md says which fault each mends.

murel_edit (includes AFTER [==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]==] [==[
#include "vst3/KelVst3BlockPieces.h"      // Murel: a block the scratch buffers cannot hold, in pieces
#include "vst3/KelVst3DeferredRestart.h"  // Murel: a state's values told after the host's call
#include "vst3/KelVst3PrivateState.h"     // Murel: the state's trailer, checked before it is read
#include "KelHostCall.h"                  // Murel: no exception reaches the host
#include "common/KelHostValue.h"          // Murel: what a value a host sets means
#include "state/KelStateReceiver.h"       // Murel: whether the processor took a state
]==])

# One program is no list: it has no program-change parameter beside it.
murel_edit (one-program-no-list REPLACE [==[
        if (audioProcessor->getNumPrograms() > 0)
            return 1;
]==] [==[
        if (audioProcessor->getNumPrograms() > 1) // Murel: one program gets no program-change parameter
            return 1;
]==])

murel_edit (controller-refuses-nan BEFORE [==[
            v = jlimit (0.0, 1.0, v);
]==] [==[
            if (! KelHostValue::isTaken (v)) // Murel: the last good value stays
                return false;
]==])

# The anchor ends inside the call: the flags after it differ by version.
murel_edit (restart-after-state-load REPLACE [==[
        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged]==] [==[
        deferredRestart.restartAfterStateLoad (getHostContext(), getComponentHandler(), // Murel: later where the host
                                               Vst::kParamValuesChanged]==])            # would wait on itself

murel_edit (deferred-restart-member AFTER [==[
    ComponentRestarter componentRestarter { *this };
]==] [==[
    KelVst3DeferredRestart deferredRestart { *this }; // Murel: its restarts from setComponentState
]==])

murel_edit (private-data-read-only-as-written REPLACE [==[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]==] [==[
                if (const auto bypassed = KelVst3PrivateState::readBypass (data, (size_t) sizeInBytes, kJucePrivateDataIdentifier)) // Murel
                    setBypassed (*bypassed);
]==])

murel_edit (state-taken-member BEFORE [==[
    void setStateInformation (const void* data, int sizeAsInt)
    {
]==] [==[
    bool stateTaken = false; // Murel: whether the last setStateInformation's state was taken

]==])

murel_edit (state-taken-reset AFTER [==[
    void setStateInformation (const void* data, int sizeAsInt)
    {
]==] [==[
        stateTaken = false;                         // Murel
        std::pair<const char*, int> privateData {}; // Murel: the wrapper's own part, taken only with the plug-in's
]==])

murel_edit (trailer-length-fits AFTER [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
]==] [==[

                if (! KelVst3PrivateState::lengthFits (size, privateDataSize, jucePrivDataIdentifierSize)) // Murel: refused whole
                    return;
]==])

murel_edit (private-data-kept REPLACE [==[
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));
]==] [==[
                    privateData = { buffer + size, static_cast<int> (privateDataSize) }; // Murel
]==])

murel_edit (state-taken-answer REPLACE [==[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]==] [==[
        if (size > 0)
            stateTaken = KelStateReceiver::restore (*pluginInstance, data, static_cast<int> (size)); // Murel

        if (stateTaken && privateData.first != nullptr)                             // Murel: a refused state moves
            setJucePrivateStateInformation (privateData.first, privateData.second); // Murel: not even the bypass
]==])

murel_edit (set-state-guarded BEFORE [==[
        // The VST3 spec requires that this function is called from the UI thread.
        // If this assertion fires, your host is misbehaving!
        assertHostMessageThread();
]==] [==[
        return KelHostCall::guarded (tresult (kResultFalse), [&] { return setStateUnguarded (state); }); // Murel
    }

    tresult setStateUnguarded (IBStream* state) // Murel
    {
]==])

murel_edit (block-pieces AFTER [==[
    void processAudio (Vst::ProcessData& data)
    {
]==] [==[
        if (blockPieces.takeCareOf<FloatType> (data, preparedBlockSize, [this] (Vst::ProcessData& piece) // Murel
            {
                processAudio<FloatType> (piece); // each piece as if the host had sent it;
                midiBuffer.clear();              // the block's MIDI goes with the first
            }))
            return;

]==])

murel_edit (prepare-zero-block BEFORE [==[
        auto& p = getPluginInstance();

        p.setRateAndBufferSizeDetails (sampleRate, bufferSize);
]==] [==[
        if (bufferSize < 1)    // Murel: a maximum of 0 announces nothing: keep the block
            bufferSize = 1024; // Murel: this wrapper assumes before any setupProcessing

]==])

murel_edit (prepared-block-size AFTER [==[
        bufferMapper.prepare (bufferSize);
]==] [==[
        preparedBlockSize = bufferSize; // Murel: what the scratch buffers now hold
]==])

murel_edit (block-pieces-members AFTER [==[
    MidiBuffer midiBuffer;
    ClientBufferMapper bufferMapper;
]==] [==[
    int preparedBlockSize = 0;      // Murel: none before initialize, so process then answers silence
    KelVst3BlockPieces blockPieces; // Murel: the views of one long block's pieces
]==])
