# Murel's call sites in the framework's LV2 wrapper, for every framework
# version (formats/FrameworkEdits.cmake says how an edit is applied and what
# is checked; juce-<version>.cmake holds the few whose anchors differ). The
# logic they reach is in this folder; README.md says which fault each mends.

murel_edit (includes AFTER [==[
#include "JuceLV2Defines.h"
#include <juce_audio_processors/format_types/juce_LV2Common.h>
]==] [==[
#include "lv2/KelLv2DiscardedAtoms.h"   // Murel: an unconnected atom output is absent
#include "lv2/KelLv2HostValueThread.h"  // Murel: only the thread applying a host value is ignored
#include "lv2/KelLv2ParameterPorts.h"   // Murel: the parameters as control ports
#include "lv2/KelLv2State.h"            // Murel: a saved state's text checked before it is decoded
#include "KelHostCall.h"                // Murel: no exception reaches the host
]==])

#-------------------------------------------------------------------------------
# The parameter storage: the parameters' ports set values by URID.

murel_edit (parameter-urid BEFORE [==[
    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
]==] [==[
    LV2_URID getUridAt (size_t index) const noexcept { return indexToUridMap[index]; } // Murel: a parameter port's

]==])

murel_edit (host-value-thread-scope REPLACE [==[
                ScopedValueSetter<bool> scope (ignoreCallbacks, true);
]==] [==[
                const auto scope = ignoreCallbacks.enter(); // Murel: this thread's callbacks are the host's own value
]==])

murel_edit (host-value-thread REPLACE [==[
    bool ignoreCallbacks = false;
]==] [==[
    KelLv2HostValueThread ignoreCallbacks; // Murel: the thread applying a host value, not one flag for all
]==])

#-------------------------------------------------------------------------------
# The ports and the instance.

murel_edit (atom-output-absent BEFORE [==[
        // Note: Carla seems to have a bug (verified with the eg-fifths plugin) where
]==] [==[
        if (outputData == nullptr)   // Murel: no output port (NULL): the messages
        {                            // Murel: go to room of our own
            discarded.receive (forge);
            return;
        }

]==])

murel_edit (atom-output-room AFTER [==[
    LV2_Atom_Sequence* outputData = nullptr;
]==] [==[
    KelLv2DiscardedAtoms discarded; // Murel
]==])

murel_edit (parameter-ports-connect REPLACE [==[
        ports.connect ((int) port, data);
]==] [==[
        if (! parameterPorts.connect (port, data)) // Murel
            ports.connect ((int) port, data);
]==])

murel_edit (activate-resets REPLACE [==[
    void activate() {}
]==] [==[
    // Murel: LV2 asks activate to clear everything the audio so far left behind;
    void activate() { processor->reset(); } // Murel: the processor defers it to its next block
]==])

murel_edit (parameter-ports-read BEFORE [==[
        processor->setNonRealtime (ports.isFreeWheeling());
]==] [==[
        parameterPorts.read (parameters); // Murel

]==])

murel_edit (input-absent REPLACE [==[
            audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());
]==] [==[
        {
            if (const auto* input = ports.getBufferForAudioInput (i)) // Murel: a host may leave an input unconnected
                audio.copyFrom (i, 0, input, audio.getNumSamples());
            else                                                       // Murel: (NULL): read it as silence
                audio.clear (i, 0, audio.getNumSamples());
        }
]==])

murel_edit (suspended-output-absent REPLACE [==[
                    std::fill (ptr, ptr + numSteps, 0.0f);
]==] [==[
                    if (ptr != nullptr) // Murel: an unconnected output takes nothing
                        std::fill (ptr, ptr + numSteps, 0.0f);
]==])

# The parameters are no patch properties: run sends no patch:Set.
murel_edit_span (no-patch-set [==[
        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID paramUrid,
]==] [==[
            if (options.gestureEnd)
                sendTouched (false);
        });
]==] [==[
        // Murel: the host learns of the editor's changes from the UI, which writes them to
        // Murel: the parameters' control ports (LV2's own way, which every host shows)
]==])

murel_edit (changed-parameters-for-the-ui AFTER [==[
    void deactivate() {}
]==] [==[

    // Murel: calls back, on the UI's thread, with the port index and value of each parameter
    // Murel: that changed other than through its port (the editor, a restored state)
    template <typename Callback>
    void forEachChangedParameter (Callback&& callback) { parameters.forEachChangedParameter (parameterPorts.reporting (callback)); }
]==])

murel_edit (state-text-checked REPLACE [==[
        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);
        processor->setStateInformation (block.getData(), (int) block.getSize());

        return LV2_STATE_SUCCESS;
]==] [==[
        return KelLv2State::restore (*processor, data, size); // Murel: a refused state is the host's to know
]==])

murel_edit (parameter-ports-member AFTER [==[
    Ports ports { mapFeature,
                  processor->getTotalNumInputChannels(),
                  processor->getTotalNumOutputChannels() };
]==] [==[
    KelLv2ParameterPorts parameterPorts { *processor, ports.indices.getPortIndexFor (PortKind::enabledInput) + 1 }; // Murel: after every other port
]==])

murel_edit (store-guarded REPLACE [==[
                    return static_cast<LV2PluginInstance*> (instance)->store (store, handle, flags, features);
]==] [==[
                    return KelHostCall::guarded (LV2_STATE_ERR_UNKNOWN, [&] { // Murel
                        return static_cast<LV2PluginInstance*> (instance)->store (store, handle, flags, features); });
]==])

murel_edit (retrieve-guarded REPLACE [==[
                    return static_cast<LV2PluginInstance*> (instance)->retrieve (retrieve, handle, flags, features);
]==] [==[
                    return KelHostCall::guarded (LV2_STATE_ERR_UNKNOWN, [&] { // Murel
                        return static_cast<LV2PluginInstance*> (instance)->retrieve (retrieve, handle, flags, features); });
]==])

#-------------------------------------------------------------------------------
# The description (dsp.ttl, ui.ttl).

murel_edit (one-program-no-preset REPLACE [==[
        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)
]==] [==[
        for (auto i = 0, end = proc.getNumPrograms() > 1 ? proc.getNumPrograms() : 0; i < end; ++i) // Murel: one program is no preset to choose
]==])

murel_edit (parameters-match-the-table BEFORE [==[
        LegacyAudioParametersWrapper legacyParameters (proc, false);

        const auto allGroups = findAllSubgroupsDepthFirst (legacyParameters.getGroup());
]==] [==[
        if (const auto table = KelLv2ParameterPorts::matchesTable (proc); table.failed()) // Murel: the ports are
            return table;                                                                   // Murel: the table's

]==])

# Each parameter is an input control port (written with the other ports
# below), rather than a patch property, whose value hosts may not show.
murel_edit_span (no-parameter-properties [==[
        const auto parameterVisitor = [&] (const String& symbol,
]==] [==[
        visitAllParameters (groupsAndSymbols, parameterVisitor);
]==] "")

murel_edit_span (no-writable-properties [==[
        if (legacyParameters.size() != 0)
        {
            for (const auto header : { "writable", "readable" })
]==] [==[
                    os << (isFirst ? "" : " ,") << "\n\t\tplug:" << ParameterStorage::getIri (*param);
                    isFirst = false;
                }

                os << " ;\n";
            }
        }

]==] "")

murel_edit (parameter-ports-described REPLACE [==[
              "\t\tlv2:index " << indices.getPortIndexFor (PortKind::enabledInput) << " ;\n"
              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
              "\t] ;\n"
]==] [==[
              "\t\tlv2:index " << indices.getPortIndexFor (PortKind::enabledInput) << " ;\n"
              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
           << KelLv2ParameterPorts::describe (indices.getPortIndexFor (PortKind::enabledInput) + 1) // Murel
           << "\t] ;\n"
]==])

murel_edit (ui-touch-feature AFTER [==[
              "\t\t" << resizeFeatureString << " ,\n"
]==] [==[
              "\t\tui:touch ,\n" // Murel
]==])

#-------------------------------------------------------------------------------
# The UI: the editor's changes go to the host through the ports.

murel_edit (ui-touch-argument AFTER [==[
                   const LV2UI_Resize* resizeFeatureIn,
]==] [==[
                   const LV2UI_Touch* touchFeatureIn, // Murel
]==])

murel_edit (ui-touch-init AFTER [==[
          resizeFeature (resizeFeatureIn),
]==] [==[
          touchFeature (touchFeatureIn), // Murel
]==])

murel_edit (ui-writes-changes AFTER [==[
    void idleCallback()
    {
       #if JUCE_LINUX || JUCE_BSD
        messageThread->processPendingEvents();
       #endif
]==] [==[

        KelLv2ParameterPorts::reportChanges (*plugin, touchFeature, [this] (uint32_t portIndex, float value) // Murel
        {
            write (portIndex, sizeof (value), 0, &value); // 0: a float
        });
]==])

murel_edit (ui-touch-member AFTER [==[
    const LV2UI_Resize* resizeFeature = nullptr;
]==] [==[
    const LV2UI_Touch* touchFeature = nullptr; // Murel
]==])

murel_edit (ui-touch-found AFTER [==[
            auto* resizeFeature = findMatchingFeatureData<const LV2UI_Resize*> (features, LV2_UI__resize);
]==] [==[
            auto* touchFeature = findMatchingFeatureData<const LV2UI_Touch*> (features, LV2_UI__touch); // Murel
]==])

murel_edit (ui-touch-passed AFTER [==[
                                       resizeFeature,
]==] [==[
                                       touchFeature, // Murel
]==])
